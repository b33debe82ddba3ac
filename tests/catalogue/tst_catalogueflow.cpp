/*
 * Drives the catalogue page and its editor dialog through real widgets against a temporary
 * database and a local HTTP server. Each step builds on the one before: the looked-up book is
 * stored as barcode 00000003, and that record is then searched, renamed and deleted, with results
 * checked both in the grid and in the database. Dialogs block the click that opens them, so their
 * handlers and prompt answers have to be set up before that click.
 */
#include "GuiTestSupport.h"
#include "ImageBytes.h"
#include "LocalHttpServer.h"
#include "TestSupport.h"

#include "catalogue/BookLookup.h"
#include "catalogue/BookStore.h"
#include "catalogue/CDlgBookInfoEdit.h"
#include "catalogue/CDlgFolioharbor.h"
#include "widgets/CFilterBarGridCtrl.h"

#include <QBuffer>
#include <QFileDialog>
#include <QImage>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>

namespace {

// A missing edit marks the test failed, but QVERIFY2 returns from this helper alone; the caller
// carries on with its next step.
void Type(QWidget* w, const char* name, const QString& text)
{
    auto* edit = w->findChild<QLineEdit*>(QString::fromLatin1(name));
    QVERIFY2(edit, name);
    edit->clear();
    edit->insert(text);  // as an input method would: keyClicks takes Latin-1 only
}

// Column 1 holds the title. A row too short to have it gives an empty string, because value() does
// not assert.
QStringList Titles(CFilterBarGridCtrl* grid)
{
    QStringList titles;
    for (const QStringList& row : grid->VisibleTable().rows)
        titles << row.value(1);
    return titles;
}

} // namespace

// One book through the catalogue as the operator handles it: looked up
// online, given a cover from a file, found again by its pinyin, changed and
// deleted from the book list.
class TestCatalogueFlow : public QObject {
    Q_OBJECT
private slots:
    // Runs once, before the test function. A proxy taken from the environment could catch the
    // requests meant for the local server.
    void initTestCase()
    {
        for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            qunsetenv(name);
        BookLookup::SetFetchTimeout(3000);
    }
    void aBookFromLookupToDelete();
};

void TestCatalogueFlow::aBookFromLookupToDelete()
{
    // Locals are destroyed in reverse order, so the page goes before the server, the store, the
    // folder and this prompt.
    Prompt::RecordingPrompt prompt;
    TestDataFolder folder;
    App::Operator() = CurrentOperator();
    App::Operator().id = 1;
    App::Operator().permission = 0xFFFFFFFFu;

    // two books already on the shelves
    BookStore store(folder.Db());
    // These two take the first barcodes, which makes the looked-up book 00000003. Their "CS" keeps
    // them out of the later search for "B".
    for (const QString& title : {QStringLiteral("丛书一"), QStringLiteral("丛书二")}) {
        BookRecord b;
        b.name = title;
        b.pym = QStringLiteral("CS");
        QVERIFY(store.InsertBook(b));
    }

    LocalHttpServer server;
    QVERIFY(server.IsListening());
    // Both stores point at one server and are told apart by path. The addresses are written before
    // the page exists.
    App::Cfg().Write(Cfg::LookupStore1, server.BaseUrl());
    App::Cfg().Write(Cfg::LookupStore1Img, server.BaseUrl() + QStringLiteral("/img"));
    App::Cfg().Write(Cfg::LookupStore2, server.BaseUrl());
    const QJsonObject hit{{"name", "<span class='word-red'>边城</span>"}, {"authorName", "沈从文"},
                          {"pressName", "人民文学出版社"}, {"publishedDate", "2009/7"},
                          {"isbn", "9787020002207"}, {"price", 20.5}, {"imgUrl", "bc.jpg"}};
    server.Serve("/search/ajax?categoryType=1&keywords=",
                 {200, "application/json",
                  QJsonDocument(QJsonObject{{"dataCount", 1}, {"books", QJsonArray{hit}}}).toJson(QJsonDocument::Compact)});
    // The second store has nothing to offer, so the fields checked below come from the first
    // store's reply.
    server.Serve("/product_result/?key=", {404, "text/plain", "", 300});
    server.Serve("/img/s/bc.jpg", {200, "image/jpeg", ImageBytes(Qt::green)});
    // Blue here and green on the server: the colour of the saved cover tells which picture was
    // used.
    const QString photo = folder.File(QStringLiteral("scan.jpg"));
    QVERIFY(QImage::fromData(ImageBytes(Qt::blue)).save(photo, "JPG"));

    CDlgFolioharbor page;
    page.resize(900, 600);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));

    // add: the lookup fills the editor, the operator's own photo becomes the cover
    const ModalWatch editor = WhenModal<CDlgBookInfoEdit>([&](CDlgBookInfoEdit* dlg) {
        Type(dlg, "searchText", QStringLiteral("9787020002207"));
        QTest::keyClick(dlg->findChild<QLineEdit*>(QStringLiteral("searchText")), Qt::Key_Return);
        // The reply arrives through the event loop, so the title is polled for; once it is there,
        // the fields below are compared directly.
        QTRY_COMPARE(dlg->findChild<QLineEdit*>(QStringLiteral("title"))->text(), QStringLiteral("边城"));
        QCOMPARE(dlg->findChild<QLineEdit*>(QStringLiteral("author"))->text(), QStringLiteral("沈从文"));
        // The store sent "2009/7"; the editor shows the slash as a hyphen.
        QCOMPARE(dlg->findChild<QLineEdit*>(QStringLiteral("pubDate"))->text(), QStringLiteral("2009-7"));
        QTRY_VERIFY(dlg->findChild<QPushButton*>(QStringLiteral("btnSave"))->isEnabled());
        // A second watch inside the first, again armed before the click that opens the chooser.
        const ModalWatch chooser = WhenModal<QFileDialog>([&](QFileDialog* files) { ChooseFile(files, photo); });
        QTest::mouseClick(dlg->findChild<QAbstractButton*>(QStringLiteral("cover")), Qt::LeftButton);
        QVERIFY(chooser.Ran());
        Click(dlg, "btnSave");  // "保存后关闭" is ticked
    });
    Click(&page, "btnAdd");
    QVERIFY(editor.Ran());
    QVERIFY2(prompt.boxes.isEmpty(), qPrintable(prompt.LastText()));

    // The barcode set here is the search key; the other fields are filled in by the find.
    BookRecord added;
    added.tiaoma = QStringLiteral("00000003");
    QVERIFY(store.FindBookByBarcode(added));
    QCOMPARE(added.name, QStringLiteral("边城"));
    QCOMPARE(added.isbn, QStringLiteral("9787020002207"));
    QCOMPARE(added.pubname, QStringLiteral("人民文学出版社"));
    // The reply carries no pinyin, so "BC" has to be derived from the title 边城.
    QCOMPARE(added.pym, QStringLiteral("BC"));
    QCOMPARE(added.dingjia, Money::FromText(QStringLiteral("20.5")));
    const QImage cover(folder.Folder() + QStringLiteral("pic/00000003A.jpg"));
    QVERIFY(!cover.isNull());
    // JPEG is lossy, hence a threshold and not an exact 255.
    QVERIFY(qBlue(cover.pixel(5, 5)) > 200);  // the file, not the store's green picture

    // found again by a pinyin prefix
    CFilterBarGridCtrl* grid = page.Grid();
    page.findChild<QLineEdit*>(QStringLiteral("keyword"))->setText(QStringLiteral("B"));
    Click(&page, "btnSearch");
    QCOMPARE(Titles(grid), QStringList{QStringLiteral("边城")});

    // changed through a double-click on its row
    const ModalWatch modify = WhenModal<CDlgBookInfoEdit>([&](CDlgBookInfoEdit* dlg) {
        QCOMPARE(dlg->windowTitle(), QStringLiteral("修改图书信息"));
        Type(dlg, "title", QStringLiteral("边城（插图本）"));
        Click(dlg, "btnSave");
    });
    const QModelIndex row = grid->model()->index(0, 1);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(row).center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(row).center());
    QVERIFY2(modify.Ran(), qPrintable(prompt.LastText()));
    QCOMPARE(Titles(grid), QStringList{QStringLiteral("边城（插图本）")});
    // Read from the table under the old barcode: the edit changed the record in place.
    QCOMPARE(folder.Scalar(QStringLiteral("select book_mc from bookInfo where book_tm='00000003'")),
             QStringLiteral("边城（插图本）"));

    // and deleted
    prompt.Clear();
    // The answer has to be waiting before the click, as the question is asked during it. Clearing
    // first makes the count of one box mean this question alone.
    prompt.Reply(true);
    Click(&page, "btnDelete");
    QCOMPARE(prompt.boxes.size(), 1);
    QCOMPARE(prompt.LastText(), QStringLiteral("确认要删除 '边城（插图本）' 这本书么?"));
    QVERIFY(Titles(grid).isEmpty());
    // The two books from the start are left.
    QCOMPARE(folder.Scalar(QStringLiteral("select count(*) from bookInfo")), QStringLiteral("2"));
}

QTEST_MAIN(TestCatalogueFlow)
#include "tst_catalogueflow.moc"
