/*
 * Drives the book editor dialog as an operator would and checks the outcome in three places: the
 * controls, the recorded message boxes and the rows or picture files it leaves behind. Controls
 * are reached by object name through Find, typed into with Type and pressed with real click
 * events, after which SQL read through Scalar shows what was stored. The fixture renews the prompt
 * recorder and the data folder around every test, so barcodes start again at 00000001. Lookups run
 * against a local HTTP server set up by ServeStores, and work that finishes later is awaited with
 * the QTRY macros.
 */
#include "GuiTestSupport.h"
#include "ImageBytes.h"
#include "LocalHttpServer.h"
#include "TestSupport.h"

#include "catalogue/BookLookup.h"
#include "catalogue/BookStore.h"
#include "catalogue/CDlgBaseParam.h"
#include "catalogue/CDlgBookInfoEdit.h"
#include "catalogue/ReferenceStore.h"
#include "widgets/CComboBoxTree.h"
#include "widgets/CCstmComboBox.h"
#include "widgets/CFilterBarGridCtrl.h"

#include <QBuffer>
#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>

namespace {

// Searches all descendants of the dialog by object name and type, so a control nested in a group
// box or tab is found too. A name that exists on another widget class counts as missing; asking
// for plain QWidget accepts any class, which suits checks that need no more than the widget's
// address.
template <class T>
T* Find(QWidget* dlg, const char* name)
{
    T* w = dlg->findChild<T*>(QString::fromLatin1(name));
    // Callers use the pointer straight away, so the warning puts the missing name in the log ahead
    // of whatever follows from the null.
    if (!w)
        qWarning("no control %s", name);
    return w;
}

QLineEdit* Edit(QWidget* dlg, const char* name) { return Find<QLineEdit>(dlg, name); }

// Replaces the whole content of a line edit. It works on the widget directly and needs no focus.
void Type(QWidget* dlg, const char* name, const QString& text)
{
    // keyClicks takes Latin-1 only: insert as an input method would
    QLineEdit* e = Edit(dlg, name);
    // insert adds at the cursor, so without the clear a second Type on the same field would join
    // both texts.
    e->clear();
    e->insert(text);
}

// Finds the label by going backwards from the field: a QLabel knows its buddy, but a field does
// not know its label. A field without one gives an empty string, which then fails the comparison
// with the expected caption.
QString LabelOf(QWidget* dlg, QWidget* field)
{
    for (QLabel* label : dlg->findChildren<QLabel*>())
        if (label->buddy() == field)
            return label->text();
    return {};
}

// The dialog's lists have arrived once the loader's last notice was handled:
// the shelf tree is filled last.
bool ListsLoaded(QWidget* dlg)
{
    // Polled through QTRY_VERIFY, which keeps the event loop turning so the lists can arrive.
    // Tests that read or change list selections wait for this first, because the filling could
    // otherwise come after their own change.
    auto* shelf = Find<CComboBoxTree>(dlg, "shelf");
    return shelf && shelf->Tree() && shelf->Tree()->topLevelItemCount() > 0 &&
           Find<QComboBox>(dlg, "publisher")->count() > 0;
}

// Writes a small picture of one colour. The colour is the picture's identity: tests read a pixel
// of the stored cover to tell which source it came from. JPEG is lossy, so they compare a channel
// with a threshold, for example red above 200, rather than with 255.
bool WriteJpeg(const QString& file, QColor colour)
{
    QImage img(40, 60, QImage::Format_RGB32);
    img.fill(colour);
    return img.save(file, "JPG");
}

// Both paths stop where the search term would follow, so tests that search for an ISBN and tests
// that search for a title register the same two entries.
const QByteArray kFirstPath = "/search/ajax?categoryType=1&keywords=";
const QByteArray kSecondPath = "/product_result/?key=";

// Hits of the first store: title, author, price each; the first one has a picture.
QByteArray FirstReply(const QList<std::tuple<QString, QString, double>>& books)
{
    QJsonArray list;
    bool first = true;
    for (const auto& [name, author, price] : books) {
        QJsonObject o{{"name", name},
                      {"authorName", author},
                      {"pressName", "重庆出版社"},
                      {"publishedDate", "2008年1月"},
                      {"desc", "简介&lt;br&gt;文字"},
                      {"isbn", "9787536692930"},
                      {"price", price}};
        // The picture name is relative. The lookup completes it with the configured image base and
        // an s folder, which is why ServeStores offers /img/s/cover.jpg. Hits after the first have
        // no picture, so the number of picture requests can be checked exactly.
        if (first)
            o.insert("imgUrl", "cover.jpg");
        first = false;
        list.append(o);
    }
    return QJsonDocument(QJsonObject{{"dataCount", int(books.size())}, {"books", list}}).toJson(QJsonDocument::Compact);
}

} // namespace

// The book editor driven as the operator does, offscreen.
class TestBookEditor : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs initTestCase once, and init and cleanup around each test function and each data
    // row. The remaining slots are the tests; one ending in _data supplies the rows for the test
    // of the same name.
    void initTestCase();
    void init();
    void cleanup();
    void layoutAndNames();
    void addWithEverySwitchOff();
    void twoSavesGetConsecutiveBarcodes();
    void autoBoxIsWrittenAndFreesTheBarcode();
    void requiredSwitchRefuses_data();
    void requiredSwitchRefuses();
    void isbnRefusedAndTakenFromSearchText();
    void duplicateBarcodeIsNamed();
    void typedPublisherIsAdded();
    void modifyUpdatesCallersRecord();
    void modifyLeavesTheCountersToLoans();
    void modifyOpensWithBarcodeAsIsbn();
    void viewModeCannotSave();
    void listsFillAndSelectTheBooksEntries();
    void closingWhileListsLoad();
    void coverFromFileEndsUnderTheBarcode();
    void coverLeftByACancelledEntryIsNotTaken();
    void coverInModifyModeGoesToItsFinalName();
    void summaryDoubleClickEmptiesIt();
    void plusOpensThePublisherPage();
    void cameraWithoutCamera();
    void lookupFillsTheEditor();
    void lookupInModifyModeFillsOnlyEmptyFields();
    void lookupWithoutHits();

private:
    // Must run before a search is started, since it redirects both stores to the given server. The
    // server has to outlive the lookup.
    void ServeStores(LocalHttpServer& server, const QByteArray& firstReply);
    // Reads one value as text from the test's own database, so a whole row can be compared as a
    // single string when the SQL joins its columns.
    QString Scalar(const QString& sql, const QVariantList& values = {}) { return m_folder->Scalar(sql, values); }
    // Puts a book into the table without going through the dialog and returns its id, or 0 if the
    // insert failed.
    int StoredBook(const QString& barcode, const QString& title, const QString& isbn = QString());

    // Receives the message boxes the dialogs raise. An empty boxes list therefore means the action
    // passed without complaint, and LastText and LastTitle show the latest message.
    std::unique_ptr<Prompt::RecordingPrompt> m_prompt;
    // Owns the database, the settings and the pic folder of the running test.
    std::unique_ptr<TestDataFolder> m_folder;
};

void TestBookEditor::initTestCase()
{
    // the lookups go to 127.0.0.1; a proxy of the machine's own would only get in the way
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(name);
    // Puts a limit on a fetch that gets no answer, so a lookup ends by itself instead of holding
    // up the run.
    BookLookup::SetFetchTimeout(3000);
}

// The prompt is created before the folder and, in cleanup, released after it, so it is in place
// during the folder's whole life.
void TestBookEditor::init()
{
    m_prompt = std::make_unique<Prompt::RecordingPrompt>();
    m_folder = std::make_unique<TestDataFolder>();
    // The operator's id is written into new rows; addWithEverySwitchOff expects this 1 in
    // book_lrczyid.
    App::Operator().id = 1;
}

void TestBookEditor::cleanup()
{
    m_folder.reset();
    m_prompt.reset();
}

int TestBookEditor::StoredBook(const QString& barcode, const QString& title, const QString& isbn)
{
    BookRecord b;
    b.tiaoma = barcode;
    b.name = title;
    b.isbn = isbn;
    // InsertBook fills in the id of the record it is given, which is what gets returned. The first
    // insert of a test yields 1.
    if (!BookStore(m_folder->Db()).InsertBook(b))
        return 0;
    return b.id;
}

// Pins the wording, defaults and limits the operator sees, and the object names on which the other
// tests depend. Labels are checked through the buddy link, so a caption that stands beside the
// right field but is tied to another one fails.
void TestBookEditor::layoutAndNames()
{
    CDlgBookInfoEdit dlg;
    dlg.show();
    QCOMPARE(dlg.windowTitle(), QStringLiteral("录入图书信息"));
    const QList<std::pair<const char*, QString>> labels = {
        {"barcode", "自编条码:"}, {"isbn", "ISBN:"},          {"series", "丛编名:"},      {"title", "图书名称:"},
        {"author", "作者:"},      {"pubDate", "出版日期:"},  {"keywords", "关键词:"},     {"readAge", "适读年龄:"},
        {"cn", "国内CN:"},        {"issn", "国际ISSN:"},     {"sponsor", "主办单位:"},    {"remark", "备注:"},
        {"searchText", "ISBN或书名:"}};
    for (const auto& [name, label] : labels)
        QCOMPARE(LabelOf(&dlg, Edit(&dlg, name)), label);
    QCOMPARE(LabelOf(&dlg, Find<QDoubleSpinBox>(&dlg, "price")), QStringLiteral("定价:"));
    QCOMPARE(LabelOf(&dlg, Find<QSpinBox>(&dlg, "copies")), QStringLiteral("总册数:"));
    QCOMPARE(LabelOf(&dlg, Find<QWidget>(&dlg, "category")), QStringLiteral("分类:"));
    QCOMPARE(LabelOf(&dlg, Find<QWidget>(&dlg, "shelf")), QStringLiteral("书架:"));
    QCOMPARE(LabelOf(&dlg, Find<QWidget>(&dlg, "publisher")), QStringLiteral("出版社:"));
    QCOMPARE(LabelOf(&dlg, Find<QWidget>(&dlg, "summary")), QStringLiteral("简介:"));
    const QList<std::pair<const char*, QString>> lists = {{"language", "书刊语言:"},   {"edition", "出版版次:"},
                                                          {"collectionType", "馆藏类型:"}, {"attachment", "附件:"},
                                                          {"carrier", "载体形态:"},    {"period", "出版周期:"}};
    for (const auto& [name, label] : lists)
        QCOMPARE(LabelOf(&dlg, Find<QComboBox>(&dlg, name)), label);
    QStringList groups;
    for (QGroupBox* g : dlg.findChildren<QGroupBox*>())
        groups << g->title();
    QVERIFY(groups.contains(QStringLiteral("主要参数:")));
    QVERIFY(groups.contains(QStringLiteral("扩展参数:")));
    QVERIFY(groups.contains(QStringLiteral("扫描ISBN条码，或输入书名、回车，自动搜索图书信息")));
    QCOMPARE(Edit(&dlg, "searchText")->placeholderText(), QStringLiteral("ISBN 书名"));
    // As the default button it is triggered by Return in the search field; lookupFillsTheEditor
    // starts its search that way.
    QVERIFY(Find<QPushButton>(&dlg, "btnSearch")->isDefault());
    // Checked by default, so in the other tests a successful save closes the dialog unless they
    // clear this box first.
    QVERIFY(Find<QCheckBox>(&dlg, "closeAfterSave")->isChecked());
    QVERIFY(!Find<QPushButton>(&dlg, "btnCameraFormat")->isEnabled());
    QVERIFY(!Find<QPushButton>(&dlg, "btnCameraGrab")->isEnabled());
    auto* copies = Find<QSpinBox>(&dlg, "copies");
    // The lower limit is also what an untouched form stores: a new book has one copy in book_izcs.
    QCOMPARE(copies->minimum(), 1);
    QCOMPARE(copies->maximum(), 1000);
    auto* grid = Find<CFilterBarGridCtrl>(&dlg, "results");
    QStringList titles;
    for (int c = 0; c < grid->ColumnCount(); ++c)
        titles << grid->ColumnTitle(c);
    QCOMPARE(titles, (QStringList{"序号", "ISBN", "图书名称", "作者", "定价", "出版社", "简介"}));
    QTRY_VERIFY(ListsLoaded(&dlg));
    // The helper returns the names or descriptions of controls lacking an object name; the list
    // has to be empty. Waiting for the lists first means the filled dialog is examined, not the
    // half-built one.
    QCOMPARE(UnnamedControls(&dlg), QStringList());

    // no two visible controls of a group overlap at the default size
    for (QGroupBox* g : dlg.findChildren<QGroupBox*>()) {
        QList<QWidget*> kids;
        // Direct children share one parent, so their geometries use the same coordinates and can
        // be compared. Going deeper would pair a container with its own contents and report an
        // overlap that is none. isVisible is true only because the dialog has been shown.
        for (QWidget* w : g->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w->isVisible())
                kids << w;
        for (int i = 0; i < kids.size(); ++i)
            for (int j = i + 1; j < kids.size(); ++j)
                QVERIFY2(!kids[i]->geometry().intersects(kids[j]->geometry()),
                         qPrintable(kids[i]->objectName() + u'/' + kids[j]->objectName() + u' ' + g->title()));
    }
}

// Saves with none of the required-field switches set: title and ISBN are enough, and everything
// else takes its default.
void TestBookEditor::addWithEverySwitchOff()
{
    CDlgBookInfoEdit dlg;
    // A spy counts from its construction on, so it has to exist before the save is clicked.
    QSignalSpy added(&dlg, &CDlgBookInfoEdit::bookAdded);
    dlg.show();
    QVERIFY(Find<QCheckBox>(&dlg, "autoBarcode")->isChecked());
    QCOMPARE(Edit(&dlg, "barcode")->text(), QStringLiteral("00000001"));
    QVERIFY(!Edit(&dlg, "barcode")->isEnabled());
    Type(&dlg, "title", QStringLiteral("中国历史"));
    // The hyphens are dropped on the way to the table: 978-7-101-00000-1 is stored as
    // 9787101000001, thirteen digits.
    Type(&dlg, "isbn", QStringLiteral("978-7-101-00000-1"));
    Click(&dlg, "btnSave");
    QVERIFY2(m_prompt->boxes.isEmpty(), qPrintable(m_prompt->LastText()));
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QVERIFY(!dlg.isVisible());
    QCOMPARE(added.count(), 1);
    // In SQL a NULL in a chain of || makes the whole result NULL, so this comparison also proves
    // that none of these columns is NULL. The expected text reads: initials ZGLS derived from the
    // title, shelf 0, empty category, publisher 0, operator 1, one copy.
    QCOMPARE(Scalar(QStringLiteral("select book_mc||'|'||book_isbn||'|'||book_pym||'|'||book_szsj||'|'||book_fl||'|'||"
                                   "book_cbs||'|'||book_lrczyid||'|'||book_izcs from bookInfo where book_tm='00000001'")),
             QStringLiteral("中国历史|9787101000001|ZGLS|0||0|1|1"));
}

// Two entries from one open dialog. The author is typed once and must be gone after the first
// save, whereas the series, also typed once, must still be there after the second.
void TestBookEditor::twoSavesGetConsecutiveBarcodes()
{
    CDlgBookInfoEdit dlg;
    dlg.show();
    // Without this the first save would close the dialog and the second round would work on a
    // hidden window.
    Find<QCheckBox>(&dlg, "closeAfterSave")->setChecked(false);
    Type(&dlg, "author", QStringLiteral("某人"));
    Type(&dlg, "series", QStringLiteral("丛书"));
    for (const QString& title : {QStringLiteral("第一册"), QStringLiteral("第二册")}) {
        Type(&dlg, "title", title);
        Type(&dlg, "isbn", QStringLiteral("9787101000001"));
        Click(&dlg, "btnSave");
        QVERIFY2(m_prompt->boxes.isEmpty(), qPrintable(m_prompt->LastText()));
        QVERIFY(dlg.isVisible());
        // cleared for the next entry; the series stays
        QVERIFY(Edit(&dlg, "title")->text().isEmpty());
        QVERIFY(Edit(&dlg, "isbn")->text().isEmpty());
        QVERIFY(Edit(&dlg, "author")->text().isEmpty());
        QCOMPARE(Edit(&dlg, "series")->text(), QStringLiteral("丛书"));
    }
    QCOMPARE(Scalar(QStringLiteral("select group_concat(book_tm||'='||book_mc, ',') from bookInfo")),
             QStringLiteral("00000001=第一册,00000002=第二册"));
    // The barcode field already offers the number after the two that were saved.
    QCOMPARE(Edit(&dlg, "barcode")->text(), QStringLiteral("00000003"));
}

// The offered number follows the stored rows, not their barcodes. One row without a barcode leads
// to 00000002; after the second book is saved as MY-7, the next number is 00000003.
void TestBookEditor::autoBoxIsWrittenAndFreesTheBarcode()
{
    StoredBook(QString(), QStringLiteral("旧书"));  // id 1
    CDlgBookInfoEdit dlg;
    dlg.show();
    QCOMPARE(Edit(&dlg, "barcode")->text(), QStringLiteral("00000002"));
    auto* autoBox = Find<QCheckBox>(&dlg, "autoBarcode");
    // The click changes the setting at once, with no save needed, and unlocks the barcode field.
    autoBox->click();
    QCOMPARE(App::Cfg().Text(Cfg::SysAutoBookId), QStringLiteral("0"));
    QVERIFY(Edit(&dlg, "barcode")->isEnabled());
    // The surrounding blanks are trimmed before storing, which the query for exactly 'MY-7' shows.
    Type(&dlg, "barcode", QStringLiteral("  MY-7 "));
    Type(&dlg, "title", QStringLiteral("自编"));
    Type(&dlg, "isbn", QStringLiteral("9787101000001"));
    Click(&dlg, "btnSave");
    QCOMPARE(Scalar(QStringLiteral("select book_mc from bookInfo where book_tm='MY-7'")), QStringLiteral("自编"));

    // the next dialog opens with the box as it was left; checking it refills
    CDlgBookInfoEdit next;
    next.show();
    QVERIFY(!Find<QCheckBox>(&next, "autoBarcode")->isChecked());
    Find<QCheckBox>(&next, "autoBarcode")->click();
    QCOMPARE(App::Cfg().Text(Cfg::SysAutoBookId), QStringLiteral("1"));
    QCOMPARE(Edit(&next, "barcode")->text(), QStringLiteral("00000003"));
    QVERIFY(!Edit(&next, "barcode")->isEnabled());
}

// One row per switch: the key in the bookedit section of the settings, then the text and title of
// the message expected when the field is left empty. The price row has a title of its own.
void TestBookEditor::requiredSwitchRefuses_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::newRow("price") << "price" << "亲，图书定价不能为0 哦，请耐心填写！" << "严肃点";
    QTest::newRow("author") << "author" << "作者必须填写哦" << "提示";
    QTest::newRow("shelf") << "shujia" << "为方便大家工作，请耐心【选择】书架信息哦" << "提示";
    QTest::newRow("category") << "bkCls" << "必须【选择】图书分类" << "提示";
    QTest::newRow("publisher") << "press" << "必须【选择】/【填写】 出版社" << "提示";
}

void TestBookEditor::requiredSwitchRefuses()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(QString, title);
    // A single switch is on in each row, since init gives every row new settings. It is written
    // before the dialog exists, so it applies whether it is read on opening or on saving.
    App::Cfg().Write("bookedit", key, QStringLiteral("1"));
    CDlgBookInfoEdit dlg;
    dlg.show();
    Type(&dlg, "title", QStringLiteral("书"));
    Type(&dlg, "isbn", QStringLiteral("9787101000001"));
    Click(&dlg, "btnSave");
    QCOMPARE(m_prompt->LastText(), text);
    QCOMPARE(m_prompt->LastTitle(), title);
    // A refused entry keeps the dialog open even though closeAfterSave is checked. That differs
    // from a save the database rejects, which does close it; see duplicateBarcodeIsNamed.
    QVERIFY(dlg.isVisible());
    QCOMPARE(Edit(&dlg, "title")->text(), QStringLiteral("书"));
    QCOMPARE(Scalar(QStringLiteral("select count(*) from bookInfo")), QStringLiteral("0"));
}

// Covers both sources of the ISBN. One of the wrong length is refused, and an empty ISBN field
// falls back on the ISBN in the search field.
void TestBookEditor::isbnRefusedAndTakenFromSearchText()
{
    CDlgBookInfoEdit dlg;
    dlg.show();
    Type(&dlg, "title", QStringLiteral("书"));
    Type(&dlg, "isbn", QStringLiteral("978710100000"));  // 12 characters
    Click(&dlg, "btnSave");
    QCOMPARE(m_prompt->LastTitle(), QStringLiteral("ISBN条码格式错误："));
    QCOMPARE(Scalar(QStringLiteral("select count(*) from bookInfo")), QStringLiteral("0"));

    Edit(&dlg, "isbn")->clear();
    Type(&dlg, "searchText", QStringLiteral("9787101000001"));
    // The refusal above is still recorded; without clearing it, the check for no boxes would fail
    // on the old message.
    m_prompt->Clear();
    Click(&dlg, "btnSave");
    QVERIFY2(m_prompt->boxes.isEmpty(), qPrintable(m_prompt->LastText()));
    QCOMPARE(Scalar(QStringLiteral("select book_isbn from bookInfo")), QStringLiteral("9787101000001"));
}

void TestBookEditor::duplicateBarcodeIsNamed()
{
    StoredBook(QStringLiteral("A1"), QStringLiteral("原书"));
    CDlgBookInfoEdit dlg;
    dlg.show();
    // While the automatic numbering is on, the barcode field is locked and the dialog supplies the
    // number, so no duplicate could be entered.
    Find<QCheckBox>(&dlg, "autoBarcode")->click();
    Type(&dlg, "barcode", QStringLiteral("A1"));
    Type(&dlg, "title", QStringLiteral("新书"));
    Type(&dlg, "isbn", QStringLiteral("9787101000001"));
    Find<QCheckBox>(&dlg, "closeAfterSave")->setChecked(false);
    Click(&dlg, "btnSave");
    QCOMPARE(m_prompt->LastText(), QStringLiteral("自编条码【A1】已经存在"));
    QCOMPARE(m_prompt->LastTitle(), QStringLiteral("添加图书失败"));
    QCOMPARE(Scalar(QStringLiteral("select group_concat(book_mc) from bookInfo")), QStringLiteral("原书"));
    // the typed values stay
    QVERIFY(dlg.isVisible());
    QCOMPARE(Edit(&dlg, "title")->text(), QStringLiteral("新书"));

    // with "保存后关闭" the dialog closes after the message
    Find<QCheckBox>(&dlg, "closeAfterSave")->setChecked(true);
    // The values are unchanged, so the same duplicate is refused again. The dialog now closes, but
    // as Rejected, so a caller can tell that nothing was added.
    Click(&dlg, "btnSave");
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
}

void TestBookEditor::typedPublisherIsAdded()
{
    CDlgBookInfoEdit dlg;
    dlg.show();
    QTRY_VERIFY(ListsLoaded(&dlg));
    Type(&dlg, "title", QStringLiteral("书"));
    Type(&dlg, "isbn", QStringLiteral("9787101000001"));
    auto* publisher = Find<QComboBox>(&dlg, "publisher");
    // Drops the current entry and its text, so the insert gives exactly the new name instead of
    // adding to an existing one.
    publisher->setCurrentIndex(-1);
    publisher->lineEdit()->insert(QStringLiteral("新开出版社"));
    Click(&dlg, "btnSave");
    QVERIFY2(m_prompt->boxes.isEmpty(), qPrintable(m_prompt->LastText()));
    // The book row must carry the id of the newly created publisher row, not its name.
    const QString id = Scalar(QStringLiteral("select publish_id from publisher where publish_mc=?"), {QStringLiteral("新开出版社")});
    QVERIFY(id.toInt() > 0);
    QCOMPARE(Scalar(QStringLiteral("select book_cbs from bookInfo")), id);

    // a publisher that cannot be stored stops the save with the reason
    QCOMPARE(m_folder->Db().Execute(QStringLiteral("CREATE TEMP TRIGGER no_pub BEFORE INSERT ON publisher "
                                                   "BEGIN SELECT RAISE(ABORT,'no publisher'); END")),
             0);
    CDlgBookInfoEdit second;
    second.show();
    QTRY_VERIFY(ListsLoaded(&second));
    Type(&second, "title", QStringLiteral("第二本"));
    Type(&second, "isbn", QStringLiteral("9787101000001"));
    Find<QComboBox>(&second, "publisher")->lineEdit()->insert(QStringLiteral("存不下出版社"));
    Click(&second, "btnSave");
    QVERIFY(m_prompt->LastText().contains(QStringLiteral("no publisher")));
    QVERIFY(second.isVisible());
    // The publisher is stored before the book, so its failure leaves just the book from the first
    // dialog.
    QCOMPARE(Scalar(QStringLiteral("select count(*) from bookInfo")), QStringLiteral("1"));
}

// In this mode the dialog works on a record owned by the caller, who must keep it alive as long as
// the dialog. After a successful save the same object holds the new values and the id is
// unchanged; after a failed one it is untouched.
void TestBookEditor::modifyUpdatesCallersRecord()
{
    const int id = StoredBook(QStringLiteral("B-9"), QStringLiteral("旧名"), QStringLiteral("9787101000001"));
    BookRecord book;
    book.id = id;
    // Only the id is set beforehand; the store fills in the other fields from the row.
    QVERIFY(BookStore(m_folder->Db()).FindBookById(book));
    CDlgBookInfoEdit dlg(&book, CDlgBookInfoEdit::Mode::Modify);
    QSignalSpy changed(&dlg, &CDlgBookInfoEdit::bookChanged);
    dlg.show();
    QCOMPARE(dlg.windowTitle(), QStringLiteral("修改图书信息"));
    QVERIFY(!Find<QCheckBox>(&dlg, "autoBarcode")->isVisible());
    QCOMPARE(Edit(&dlg, "barcode")->text(), QStringLiteral("B-9"));
    // The search field is prefilled with the book's ISBN, so a lookup can be started without
    // typing.
    QCOMPARE(Edit(&dlg, "searchText")->text(), QStringLiteral("9787101000001"));
    QTRY_VERIFY(ListsLoaded(&dlg));
    QCOMPARE(Edit(&dlg, "title")->text(), QStringLiteral("旧名"));
    Type(&dlg, "title", QStringLiteral("新名"));
    Find<QSpinBox>(&dlg, "copies")->setValue(3);
    Click(&dlg, "btnSave");
    QVERIFY2(m_prompt->boxes.isEmpty(), qPrintable(m_prompt->LastText()));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(book.name, QStringLiteral("新名"));
    QCOMPARE(book.num, 3);
    QCOMPARE(book.id, id);
    QCOMPARE(Scalar(QStringLiteral("select book_mc||'|'||book_izcs||'|'||book_tm from bookInfo where book_id=?"), {id}),
             QStringLiteral("新名|3|B-9"));

    // a failed update leaves record and row as they were
    StoredBook(QStringLiteral("C-1"), QStringLiteral("别的"));
    CDlgBookInfoEdit again(&book, CDlgBookInfoEdit::Mode::Modify);
    again.show();
    // Barcodes are unique in the table, and C-1 belongs to the other book, so the update fails in
    // the database. Its own error text is shown, under an empty title.
    Type(&again, "barcode", QStringLiteral("C-1"));
    Type(&again, "title", QStringLiteral("不该存"));
    Click(&again, "btnSave");
    QVERIFY(m_prompt->LastText().contains(QStringLiteral("UNIQUE")));
    QVERIFY(m_prompt->LastTitle().isEmpty());
    // This holds because the caller's record is changed only once the row has been written.
    QCOMPARE(book.name, QStringLiteral("新名"));
    QCOMPARE(Scalar(QStringLiteral("select book_mc from bookInfo where book_id=?"), {id}), QStringLiteral("新名"));
}

// The editor read the row while the three counters were 0. If saving wrote back everything it had
// read, the loan and sale made meanwhile would be lost; the row must end as 4 copies with each
// counter at 1.
void TestBookEditor::modifyLeavesTheCountersToLoans()
{
    const int id = StoredBook(QStringLiteral("K-1"), QStringLiteral("借出中"), QStringLiteral("9787101000001"));
    BookRecord book;
    book.id = id;
    QVERIFY(BookStore(m_folder->Db()).FindBookById(book));
    CDlgBookInfoEdit dlg(&book, CDlgBookInfoEdit::Mode::Modify);
    dlg.show();
    QTRY_VERIFY(ListsLoaded(&dlg));
    // a loan and a sale settled while the editor is open
    QCOMPARE(m_folder->Db().Execute(QStringLiteral("update bookInfo set book_ijcs=book_ijcs+1,book_iscs=book_iscs+1,"
                                                   "book_ijccs=book_ijccs+1 where book_id=?"),
                                    {id}),
             0);
    Type(&dlg, "title", QStringLiteral("改了书名"));
    Find<QSpinBox>(&dlg, "copies")->setValue(4);
    Click(&dlg, "btnSave");
    QVERIFY2(m_prompt->boxes.isEmpty(), qPrintable(m_prompt->LastText()));
    QCOMPARE(Scalar(QStringLiteral("select book_mc||'|'||book_izcs||'|'||book_ijcs||'|'||book_iscs||'|'||book_ijccs "
                                   "from bookInfo where book_id=?"),
                    {id}),
             QStringLiteral("改了书名|4|1|1|1"));
}

// A book whose barcode is itself an ISBN and whose ISBN is empty gets the barcode as ISBN on
// opening. The caller's record receives it too, before anything is saved.
void TestBookEditor::modifyOpensWithBarcodeAsIsbn()
{
    const int id = StoredBook(QStringLiteral("9787536692930"), QStringLiteral("三体"));
    BookRecord book;
    book.id = id;
    QVERIFY(BookStore(m_folder->Db()).FindBookById(book));
    CDlgBookInfoEdit dlg(&book, CDlgBookInfoEdit::Mode::Modify);
    dlg.show();
    QCOMPARE(Edit(&dlg, "isbn")->text(), QStringLiteral("9787536692930"));
    QCOMPARE(book.isbn, QStringLiteral("9787536692930"));
}

void TestBookEditor::viewModeCannotSave()
{
    const int id = StoredBook(QStringLiteral("V-1"), QStringLiteral("只看"), QStringLiteral("9787101000001"));
    BookRecord book;
    book.id = id;
    QVERIFY(BookStore(m_folder->Db()).FindBookById(book));
    CDlgBookInfoEdit dlg(&book, CDlgBookInfoEdit::Mode::View);
    dlg.show();
    QCOMPARE(dlg.windowTitle(), QStringLiteral("查看图书信息"));
    QVERIFY(!Find<QPushButton>(&dlg, "btnSave")->isEnabled());
    QTRY_VERIFY(ListsLoaded(&dlg));
    // Checked a second time because the end of loading must not enable the button in this mode.
    QVERIFY(!Find<QPushButton>(&dlg, "btnSave")->isEnabled());
    QCOMPARE(Edit(&dlg, "title")->text(), QStringLiteral("只看"));
}

// Adds one entry of its own to the lists, links a book to them and follows the ids in both
// directions: from the row into the selections, and from the selections back into the row.
void TestBookEditor::listsFillAndSelectTheBooksEntries()
{
    ReferenceStore refs(m_folder->Db());
    // The last value decides which list an entry belongs to: the one with 2 has to appear under
    // language, the one with 5 under edition. The leading 0 is replaced by the real id when the
    // entry is added.
    Variant language{0, QStringLiteral("世界语"), 2};
    QVERIFY(refs.AddVariant(language));
    Variant edition{0, QStringLiteral("第九版"), 5};
    QVERIFY(refs.AddVariant(edition));
    Publisher pub;
    pub.name = QStringLiteral("测试出版社");
    QVERIFY(refs.FindOrAddPublisher(pub));
    BookCls cls;
    cls.name = QStringLiteral("测试分类");
    // Parent 1 is the root entry, so the new category must appear directly below the first
    // top-level item of the tree.
    cls.parentId = 1;
    QVERIFY(refs.AddBookCls(cls));
    ShuJia shelf;
    shelf.name = QStringLiteral("测试书架");
    shelf.parentId = 1;
    QVERIFY(refs.AddShuJia(shelf));
    ShuJia orphan;
    orphan.name = QStringLiteral("无父书架");
    // No shelf has the id 999, so this entry has no place in the tree.
    orphan.parentId = 999;
    QVERIFY(refs.AddShuJia(orphan));

    const int id = StoredBook(QStringLiteral("L-1"), QStringLiteral("列表"), QStringLiteral("9787101000001"));
    BookRecord book;
    book.id = id;
    QVERIFY(BookStore(m_folder->Db()).FindBookById(book));
    book.yyId = language.id;
    book.banCiId = edition.id;
    book.pubid = pub.id;
    book.pubname = pub.name;
    // The category id is kept as text in the record, unlike the numeric ids of shelf and
    // publisher.
    book.flid = QString::number(cls.id);
    book.fenlei = cls.name;
    book.shujiaid = shelf.id;
    book.shuja = shelf.name;
    QVERIFY(BookStore(m_folder->Db()).UpdateBook(book));

    CDlgBookInfoEdit dlg(&book, CDlgBookInfoEdit::Mode::Modify);
    dlg.show();
    QTRY_VERIFY(ListsLoaded(&dlg));
    QCOMPARE(Find<QComboBox>(&dlg, "language")->currentText(), language.name);
    QCOMPARE(Find<QComboBox>(&dlg, "edition")->currentText(), edition.name);
    // This field was never set, so its value is 0. The expected position is found through the item
    // data and does not depend on the order of the list.
    QCOMPARE(Find<QComboBox>(&dlg, "collectionType")->currentIndex(), Find<QComboBox>(&dlg, "collectionType")->findData(0));
    QCOMPARE(Find<QComboBox>(&dlg, "publisher")->currentText(), pub.name);
    auto* category = Find<CCstmComboBox>(&dlg, "category");
    // Chosen gives a pointer that is null when nothing is selected, so it is tested before the id
    // is read.
    QVERIFY(category->Chosen<BookCls>());
    QCOMPARE(category->Chosen<BookCls>()->id, cls.id);
    QCOMPARE(category->GetText(), cls.name);
    auto* shelves = Find<CComboBoxTree>(&dlg, "shelf");
    QVERIFY(shelves->Chosen<ShuJia>());
    QCOMPARE(shelves->Chosen<ShuJia>()->id, shelf.id);
    QCOMPARE(shelves->GetText(), shelf.name);
    // the new shelf sits under the root; the orphan is left out
    QTreeWidget* shelfTree = shelves->Tree();
    QCOMPARE(shelfTree->topLevelItemCount(), 1);
    QVERIFY(shelfTree->topLevelItem(0)->isExpanded());
    QVERIFY(shelfTree->findItems(shelf.name, Qt::MatchExactly | Qt::MatchRecursive).value(0));
    QVERIFY(shelfTree->findItems(orphan.name, Qt::MatchExactly | Qt::MatchRecursive).isEmpty());
    QTreeWidget* clsTree = category->Tree();
    const QTreeWidgetItem* clsItem = clsTree->findItems(cls.name, Qt::MatchExactly | Qt::MatchRecursive).value(0);
    QVERIFY(clsItem && clsItem->parent() == clsTree->topLevelItem(0));
    // the publishers are sorted
    auto* publishers = Find<QComboBox>(&dlg, "publisher");
    QStringList names;
    for (int i = 0; i < publishers->count(); ++i)
        names << publishers->itemText(i);
    // A list with fewer than two names would count as sorted whatever the order.
    QVERIFY(names.size() > 1);
    QStringList sorted = names;
    // Comparing QStrings this way orders them by character code, so the list must follow that
    // order and not a language's dictionary order.
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(names, sorted);

    // saving keeps every chosen entry
    Click(&dlg, "btnSave");
    QVERIFY2(m_prompt->boxes.isEmpty(), qPrintable(m_prompt->LastText()));
    // Nothing was touched before the save, so the ids come from what the lists had selected. A
    // list that failed to select its entry would show here as a changed or empty part.
    QCOMPARE(Scalar(QStringLiteral("select book_skyyID||'|'||book_cbbc||'|'||book_cbs||'|'||book_fl||'|'||book_szsj "
                                   "from bookInfo where book_id=?"),
                    {id}),
             QStringLiteral("%1|%2|%3|%4|%5").arg(language.id).arg(edition.id).arg(pub.id).arg(cls.id).arg(shelf.id));
}

// The waits lie on both sides of the loader's start, from closing at once to 20 ms after it. The
// test passes if no late delivery reaches a deleted dialog and no message appears.
void TestBookEditor::closingWhileListsLoad()
{
    // the loader starts 80 ms after opening; a window closed at once, or just
    // as the loader runs, must never receive its lists
    for (int wait : {0, 80, 85, 90, 100}) {
        auto* dlg = new CDlgBookInfoEdit;
        dlg->show();
        QTest::qWait(wait);
        delete dlg;
    }
    // Gives notices still queued after the last deletion time to be delivered while the test is
    // still running.
    QTest::qWait(50);
    QVERIFY(m_prompt->boxes.isEmpty());
}

// A new book's barcode is settled only when it is saved, so the chosen picture first waits in the
// pic folder under a temporary name. Saving moves it to the barcode plus A.jpg, here
// 00000001A.jpg, and the temporary file is gone.
void TestBookEditor::coverFromFileEndsUnderTheBarcode()
{
    const QString source = m_folder->File(QStringLiteral("photo.JPG"));
    QVERIFY(WriteJpeg(source, Qt::red));
    CDlgBookInfoEdit dlg;
    dlg.show();
    // The watch has to be in place before the click: the file chooser is modal, so the click does
    // not return until the callback has dealt with it.
    const ModalWatch watch = WhenModal<QFileDialog>([&](QFileDialog* chooser) {
        QCOMPARE(chooser->windowTitle(), QStringLiteral("加载封面图片"));
        // The source has an upper-case extension, which a case-sensitive filter would hide unless
        // it is listed.
        QVERIFY(chooser->nameFilters().join(u';').contains(QStringLiteral("*.JPG")));
        ChooseFile(chooser, source);
    });
    QTest::mouseClick(Find<QAbstractButton>(&dlg, "cover"), Qt::LeftButton);
    // The checks inside the callback count for nothing if the chooser never opened; this makes
    // sure it did.
    QVERIFY(watch.Ran());
    const QString pic = m_folder->Folder() + QStringLiteral("pic/");
    QVERIFY(QFile::exists(pic + QStringLiteral("TMP_PIC.JPG")));
    Type(&dlg, "title", QStringLiteral("有封面"));
    Type(&dlg, "isbn", QStringLiteral("9787101000001"));
    Click(&dlg, "btnSave");
    QVERIFY2(m_prompt->boxes.isEmpty(), qPrintable(m_prompt->LastText()));
    QVERIFY(QFile::exists(pic + QStringLiteral("00000001A.jpg")));
    QVERIFY(!QFile::exists(pic + QStringLiteral("TMP_PIC.JPG")));
    const QImage stored(pic + QStringLiteral("00000001A.jpg"));
    QVERIFY(!stored.isNull());
    QVERIFY(qRed(stored.pixel(10, 10)) > 200);
}

// A picture found under the temporary name belongs to the entry being saved only if it was loaded
// in this dialog. The leftover is red and the later cover blue, so the stored colour reveals which
// one was used.
void TestBookEditor::coverLeftByACancelledEntryIsNotTaken()
{
    // the temporary cover of an entry that loaded one and was cancelled
    const QString pic = m_folder->Folder() + QStringLiteral("pic/");
    QVERIFY(QDir().mkpath(pic));
    QVERIFY(WriteJpeg(pic + QStringLiteral("TMP_PIC.JPG"), Qt::red));
    CDlgBookInfoEdit dlg;
    dlg.show();
    Find<QCheckBox>(&dlg, "closeAfterSave")->setChecked(false);
    Type(&dlg, "title", QStringLiteral("无封面"));
    Type(&dlg, "isbn", QStringLiteral("9787101000001"));
    Click(&dlg, "btnSave");
    QVERIFY2(m_prompt->boxes.isEmpty(), qPrintable(m_prompt->LastText()));
    QCOMPARE(Scalar(QStringLiteral("select book_mc from bookInfo where book_tm='00000001'")), QStringLiteral("无封面"));
    // The first book was saved without choosing a cover, so the leftover must not become its
    // picture.
    QVERIFY(!QFile::exists(pic + QStringLiteral("00000001A.jpg")));

    // a cover loaded in this dialog goes with the next book
    const QString source = m_folder->File(QStringLiteral("photo.jpg"));
    QVERIFY(WriteJpeg(source, Qt::blue));
    const ModalWatch watch = WhenModal<QFileDialog>([&](QFileDialog* chooser) { ChooseFile(chooser, source); });
    QTest::mouseClick(Find<QAbstractButton>(&dlg, "cover"), Qt::LeftButton);
    QVERIFY(watch.Ran());
    Type(&dlg, "title", QStringLiteral("有封面"));
    Type(&dlg, "isbn", QStringLiteral("9787101000001"));
    Click(&dlg, "btnSave");
    QVERIFY2(m_prompt->boxes.isEmpty(), qPrintable(m_prompt->LastText()));
    const QImage stored(pic + QStringLiteral("00000002A.jpg"));
    QVERIFY(!stored.isNull());
    QVERIFY(qBlue(stored.pixel(10, 10)) > 200);
    // The second save must not hand the new cover to the first book as well.
    QVERIFY(!QFile::exists(pic + QStringLiteral("00000001A.jpg")));
}

void TestBookEditor::coverInModifyModeGoesToItsFinalName()
{
    const int id = StoredBook(QStringLiteral("../../evil"), QStringLiteral("危险条码"), QStringLiteral("9787101000001"));
    BookRecord book;
    book.id = id;
    QVERIFY(BookStore(m_folder->Db()).FindBookById(book));
    const QString source = m_folder->File(QStringLiteral("photo.jpg"));
    QVERIFY(WriteJpeg(source, Qt::blue));
    CDlgBookInfoEdit dlg(&book, CDlgBookInfoEdit::Mode::Modify);
    dlg.show();
    const ModalWatch watch = WhenModal<QFileDialog>([&](QFileDialog* chooser) { ChooseFile(chooser, source); });
    QTest::mouseClick(Find<QAbstractButton>(&dlg, "cover"), Qt::LeftButton);
    QVERIFY(watch.Ran());
    // the separators of the barcode never lead out of the picture folder
    const QString pic = m_folder->Folder() + QStringLiteral("pic/");
    QVERIFY(QFile::exists(pic + QStringLiteral(".._.._evilA.jpg")));
    // entryList does not descend into subfolders, so the file in pic is not matched; a hit here
    // would be a copy written outside it.
    QCOMPARE(QDir(m_folder->Folder()).entryList(QStringList{QStringLiteral("*evil*")}, QDir::Files), QStringList());
}

void TestBookEditor::summaryDoubleClickEmptiesIt()
{
    CDlgBookInfoEdit dlg;
    dlg.show();
    auto* summary = Find<QPlainTextEdit>(&dlg, "summary");
    summary->setPlainText(QStringLiteral("很长的简介"));
    // A text edit gets its mouse events through the viewport, so the double click has to be sent
    // there and not to the widget itself.
    QTest::mouseDClick(summary->viewport(), Qt::LeftButton);
    QVERIFY(summary->toPlainText().isEmpty());
}

void TestBookEditor::plusOpensThePublisherPage()
{
    CDlgBookInfoEdit dlg;
    dlg.show();
    int page = -1;
    const ModalWatch watch = WhenModal<CDlgBaseParam>([&](CDlgBaseParam* base) {
        page = base->Tabs()->currentIndex();
        QCOMPARE(base->Tabs()->tabText(page), QStringLiteral("出版单位"));
        // The page is modal, so it must be closed here or the click on the plus button would not
        // return.
        base->reject();
    });
    Click(&dlg, "btnAddPublisher");
    QVERIFY(watch.Ran());
    QCOMPARE(page, 2);
}

// Relies on the machine having no camera. The attempt ends with a message, and the buttons stay as
// they were before it.
void TestBookEditor::cameraWithoutCamera()
{
    CDlgBookInfoEdit dlg;
    dlg.show();
    Click(&dlg, "btnCamera");
    QCOMPARE(m_prompt->LastText(), QStringLiteral("没有找到摄像头"));
    QCOMPARE(m_prompt->LastTitle(), QStringLiteral("提示"));
    QCOMPARE(Find<QPushButton>(&dlg, "btnCamera")->text(), QStringLiteral("开"));
    QVERIFY(!Find<QPushButton>(&dlg, "btnCameraFormat")->isEnabled());
    QVERIFY(!Find<QPushButton>(&dlg, "btnCameraGrab")->isEnabled());
}

// Both stores share one server and are told apart by path. The settings are changed first, so
// searches started afterwards go to this server and not to the real shops.
void TestBookEditor::ServeStores(LocalHttpServer& server, const QByteArray& firstReply)
{
    const CfgIni cfg = App::Cfg();
    cfg.Write(Cfg::LookupStore1, server.BaseUrl());
    cfg.Write(Cfg::LookupStore1Img, server.BaseUrl() + QStringLiteral("/img"));
    cfg.Write(Cfg::LookupStore2, server.BaseUrl());
    server.Serve(kFirstPath, {200, "application/json", firstReply});
    // the second store answers late with nothing usable
    server.Serve(kSecondPath, {404, "text/plain", "", 200});
    // A cover that can be downloaded, for the one hit in FirstReply that names a picture.
    server.Serve("/img/s/cover.jpg", {200, "image/jpeg", ImageBytes(Qt::green)});
}

// Follows one lookup from start to stored book: controls locked, rows filled in, first hit
// applied, another row chosen, and finally the save with the downloaded cover.
void TestBookEditor::lookupFillsTheEditor()
{
    LocalHttpServer server;
    QVERIFY(server.IsListening());
    ServeStores(server, FirstReply({{QStringLiteral("三体"), QStringLiteral("刘慈欣"), 23.0},
                                    {QStringLiteral("三体II"), QStringLiteral("刘慈欣2"), 32.0}}));
    CDlgBookInfoEdit dlg;
    dlg.show();
    Type(&dlg, "title", QStringLiteral("旧书名"));
    Type(&dlg, "searchText", QStringLiteral("9787536692930"));
    auto* search = Find<QPushButton>(&dlg, "btnSearch");
    QTest::keyClick(Edit(&dlg, "searchText"), Qt::Key_Return);  // the default button
    // The search runs in the background and the event loop has not been entered again yet, so the
    // locked state can be checked right after the key. Saving and closing are blocked along with a
    // second search.
    QCOMPARE(search->text(), QStringLiteral("正在搜索…"));
    QVERIFY(!search->isEnabled());
    QVERIFY(!Find<QPushButton>(&dlg, "btnSave")->isEnabled());
    QVERIFY(!Find<QPushButton>(&dlg, "btnCancel")->isEnabled());

    auto* grid = Find<CFilterBarGridCtrl>(&dlg, "results");
    QTRY_COMPARE(grid->RowCount(), 2);
    // Rows from the first store may show while the second one is still to answer. The button gets
    // its caption back when the whole search is over, so the checks of the unlocked controls wait
    // for that.
    QTRY_COMPARE(search->text(), QStringLiteral("搜索"));
    QVERIFY(search->isEnabled());
    QVERIFY(Find<QPushButton>(&dlg, "btnSave")->isEnabled());
    QCOMPARE(grid->ItemText(0, 0), QStringLiteral("1"));
    QCOMPARE(grid->ItemText(1, 2), QStringLiteral("三体II"));
    QCOMPARE(grid->ItemText(1, 4), QStringLiteral("32.00"));
    // the first hit alone was applied, replacing what was typed
    QCOMPARE(Edit(&dlg, "title")->text(), QStringLiteral("三体"));
    QCOMPARE(Edit(&dlg, "author")->text(), QStringLiteral("刘慈欣"));
    QCOMPARE(Edit(&dlg, "isbn")->text(), QStringLiteral("9787536692930"));
    // The year and month signs of 2008年1月 are each replaced by a hyphen; with no day following,
    // the last one remains.
    QCOMPARE(Edit(&dlg, "pubDate")->text(), QStringLiteral("2008-1-"));
    QCOMPARE(Find<QComboBox>(&dlg, "publisher")->currentText(), QStringLiteral("重庆出版社"));
    QCOMPARE(Find<QDoubleSpinBox>(&dlg, "price")->value(), 23.0);
    // its picture was fetched when applied and is the cover
    QCOMPARE(server.RequestsTo("/img/s/cover.jpg").size(), 1);
    QCOMPARE(QDir(m_folder->Folder() + QStringLiteral("pic/tmp")).entryList(QDir::Files).size(), 1);
    QVERIFY(m_prompt->boxes.isEmpty());

    // choosing the second row applies it
    auto* view = static_cast<QAbstractItemView*>(grid);
    // visualRect gives viewport coordinates, so its centre can be used directly as the click
    // position. Column 2 is the title.
    const QRect second = view->visualRect(view->model()->index(1, 2));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, second.center());
    QCOMPARE(Edit(&dlg, "title")->text(), QStringLiteral("三体II"));
    QCOMPARE(Find<QDoubleSpinBox>(&dlg, "price")->value(), 32.0);

    // saving takes the downloaded cover along under the barcode
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(0, 2)).center());
    Click(&dlg, "btnSave");
    QVERIFY2(m_prompt->boxes.isEmpty(), qPrintable(m_prompt->LastText()));
    QCOMPARE(Scalar(QStringLiteral("select book_mc||'|'||book_zz||'|'||book_isbn from bookInfo")),
             QStringLiteral("三体|刘慈欣|9787536692930"));
    QVERIFY(QFile::exists(m_folder->Folder() + QStringLiteral("pic/00000001A.jpg")));
    // The download was moved to its final name, not copied, so the folder for downloads is empty
    // again.
    QCOMPARE(QDir(m_folder->Folder() + QStringLiteral("pic/tmp")).entryList(QDir::Files).size(), 0);
}

// With the box checked, an existing book keeps what it has. Title and ISBN stay although the hit
// differs in both, the empty author is filled in, and a price of 0 counts as empty and becomes 23.
void TestBookEditor::lookupInModifyModeFillsOnlyEmptyFields()
{
    LocalHttpServer server;
    ServeStores(server, FirstReply({{QStringLiteral("三体"), QStringLiteral("刘慈欣"), 23.0}}));
    App::Cfg().Write(Cfg::EditChkBlank, QStringLiteral("1"));
    const int id = StoredBook(QStringLiteral("M-1"), QStringLiteral("我的书名"), QStringLiteral("9787101000001"));
    BookRecord book;
    book.id = id;
    QVERIFY(BookStore(m_folder->Db()).FindBookById(book));
    CDlgBookInfoEdit dlg(&book, CDlgBookInfoEdit::Mode::Modify);
    dlg.show();
    QTRY_VERIFY(ListsLoaded(&dlg));
    QVERIFY(Find<QCheckBox>(&dlg, "onlyEmpty")->isChecked());
    // Nothing is typed into the search field; the ISBN placed there on opening is the search term.
    Click(&dlg, "btnSearch");
    QTRY_COMPARE(Find<CFilterBarGridCtrl>(&dlg, "results")->RowCount(), 1);
    QCOMPARE(Edit(&dlg, "title")->text(), QStringLiteral("我的书名"));
    QCOMPARE(Edit(&dlg, "isbn")->text(), QStringLiteral("9787101000001"));
    QCOMPARE(Edit(&dlg, "author")->text(), QStringLiteral("刘慈欣"));
    QCOMPARE(Find<QDoubleSpinBox>(&dlg, "price")->value(), 23.0);
    // the box is read, never written
    Find<QCheckBox>(&dlg, "onlyEmpty")->setChecked(false);
    QCOMPARE(App::Cfg().Text(Cfg::EditChkBlank), QStringLiteral("1"));

    // in add mode the same box replaces everything
    CDlgBookInfoEdit add;
    add.show();
    QVERIFY(Find<QCheckBox>(&add, "onlyEmpty")->isChecked());
    Type(&add, "title", QStringLiteral("我的书名"));
    Type(&add, "searchText", QStringLiteral("三体"));
    Click(&add, "btnSearch");
    QTRY_COMPARE(Find<CFilterBarGridCtrl>(&add, "results")->RowCount(), 1);
    QCOMPARE(Edit(&add, "title")->text(), QStringLiteral("三体"));
}

void TestBookEditor::lookupWithoutHits()
{
    LocalHttpServer server;
    ServeStores(server, QByteArray(R"({"dataCount":0,"books":[]})"));
    CDlgBookInfoEdit dlg;
    dlg.show();
    Type(&dlg, "searchText", QStringLiteral("没有这本书"));
    Click(&dlg, "btnSearch");
    // Exactly one message for the whole lookup, although two stores were asked: an empty list from
    // the first and a failed request to the second together count as not found.
    QTRY_COMPARE(m_prompt->boxes.size(), 1);
    QCOMPARE(m_prompt->LastText(), QStringLiteral("没找到该图书，请手动录入"));
    QCOMPARE(m_prompt->LastTitle(), QStringLiteral("提示"));
    // A search without a result must release the controls too, otherwise the book could not be
    // entered by hand as the message suggests.
    QCOMPARE(Find<QPushButton>(&dlg, "btnSearch")->text(), QStringLiteral("搜索"));
    QVERIFY(Find<QPushButton>(&dlg, "btnSave")->isEnabled());
    QCOMPARE(Find<CFilterBarGridCtrl>(&dlg, "results")->RowCount(), 0);
}

// Supplies main with the application object that widgets need. The moc file is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestBookEditor)
#include "tst_bookeditor.moc"
