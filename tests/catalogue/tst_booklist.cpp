/*
 * Operates the book list page through its own widgets and compares what the operator sees with
 * what the database, the audit log and the configuration hold afterwards. A typical test seeds
 * numbered books, opens the page, searches, because the grid is empty until then, and then clicks,
 * types or double-clicks. Message boxes go to a recording prompt whose answer is set before the
 * click, and the modal editor is handled by a watch set up before the click that opens it. Every
 * test starts with a new data folder, a fixed clock and an operator holding all permission bits,
 * so a test about refusals takes bits away itself.
 */
#include "GuiTestSupport.h"
#include "TestSupport.h"

#include "app/Modules.h"
#include "audit/AuditLog.h"
#include "circulation/CartState.h"
#include "catalogue/BookStore.h"
#include "catalogue/CDlgBookInfoEdit.h"
#include "catalogue/CDlgFolioharbor.h"
#include "common/Clock.h"
#include "shell/CQVTabCtrl.h"
#include "shell/CVellumstackDlg.h"
#include "widgets/CFilterBarGridCtrl.h"

#include <QComboBox>
#include <QFontInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <sqlite3.h>

namespace {

// Shared by the refusals on the page's buttons and by the refusal to open the page at all.
const QString kNoRight = QStringLiteral("你没有权限进行此操作");

// The statements a connection runs, with their values, while it lives.
class StatementLog {
public:
    // SQLite keeps one trace callback per connection, so two logs on the same connection would
    // displace each other. The address of this object is registered with it, so the object has to
    // stay where it was built.
    explicit StatementLog(sqlite3* db) : m_db(db) { sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT, &Trace, this); }
    // Without this, the next statement on the connection would call Trace with a pointer to a dead
    // object. The log must therefore end before the connection is closed.
    ~StatementLog() { sqlite3_trace_v2(m_db, 0, nullptr, nullptr); }
    QStringList Starting(const QString& prefix) const
    {
        QStringList found;
        for (const QString& s : m_statements)
            if (s.startsWith(prefix, Qt::CaseInsensitive))
                found << s;
        return found;
    }

private:
    // SQLite calls this as a statement begins to run and passes the prepared statement as the
    // third argument.
    static int Trace(unsigned, void* self, void* stmt, void*)
    {
        // The expanded text has the bound values filled in, so ids can be checked whether they
        // were bound or written into the SQL. SQLite allocates the string; QString takes its copy
        // before it is freed.
        char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(stmt));
        static_cast<StatementLog*>(self)->m_statements << QString::fromUtf8(sql);
        sqlite3_free(sql);
        return 0;
    }
    sqlite3* m_db;
    QStringList m_statements;
};

} // namespace

// The book list page driven as the operator drives it, over a seeded SYS.mdb.
class TestBookList : public QObject {
    Q_OBJECT
public:
    // a laptop's screen, on which the book editor is taller than the room
    // the screen has at its default size
    static void initMain() { UseOffscreenScreen(1280, 720); }

private slots:
    void init();
    void cleanup();
    void pagingOverAHundredAndTwentyBooks();
    void pageSizeZeroIsUsedAs25AndWrittenAs0();
    void keywordFindsInAnySearchedColumn_data();
    void keywordFindsInAnySearchedColumn();
    void enterSearchesAndEscapeKeepsThePage();
    void deleteOneAsksWithItsTitle();
    void deleteSeveralRunsOneStatement();
    void deleteRefusedWhileACopyIsOut();
    void deleteWithoutSelection();
    void refusedWithoutThePermission_data();
    void refusedWithoutThePermission();
    void modifyWithoutSelectionShowsTheComposedText();
    void addedBookAppearsAfterTheReload();
    void doubleClickModifiesAndRedrawsTheRow();
    void statusLineAndLayout();
    void commandOpensThePage();
    void editorOpensCentredOnTheMainWindow();
    void everyControlHasAName();

private:
    // Books 1 … n titled "丛书001" …; every seventh by "鲁迅" (ids 7, 14, …).
    void Seed(int n)
    {
        BookStore store(m_folder->Db());
        for (int i = 1; i <= n; ++i) {
            BookRecord b;
            // Three digits keep the titles equal in length and in step with the ids of an empty
            // table: book 7 is 丛书007. Titles() builds the same form, so the two must change
            // together.
            b.name = QStringLiteral("丛书%1").arg(i, 3, 10, QLatin1Char('0'));
            b.pym = QStringLiteral("CS");
            b.zuozhe = i % 7 == 0 ? QStringLiteral("鲁迅") : QStringLiteral("佚名");
            // Quarter steps, which a double holds exactly: book 1 costs 10.25, book 4 costs 11.00.
            b.dingjia = Money::FromStored(10 + i / 4.0);
            b.num = i % 5 + 1;
            if (const DbStatus st = store.InsertBook(b); !st)
                QFAIL(qPrintable(st.reason));
        }
    }
    std::unique_ptr<CDlgFolioharbor> OpenPage()
    {
        auto page = std::make_unique<CDlgFolioharbor>();
        page->resize(900, 600);
        // The page is really shown because focus, key presses, mouse positions and geometry are
        // tested on it.
        page->show();
        // A warning instead of QVERIFY, since that macro returns without a value and this function
        // has to return the page.
        if (!QTest::qWaitForWindowExposed(page.get()))
            qWarning("page not shown");
        return page;
    }
    template <class T> static T* Child(QWidget* w, const char* name)
    {
        T* found = w->findChild<T*>(QString::fromLatin1(name));
        // Names the missing widget in the test output; callers use the pointer straight away, so
        // this line is what explains a crash after a widget was renamed.
        if (!found)
            qWarning("no %s", name);
        return found;
    }
    static QString Number(QWidget* page, const char* name) { return Child<QLabel>(page, name)->text(); }
    // Barcodes as the operator sees them, top to bottom.
    static QStringList ShownColumn(CFilterBarGridCtrl* grid, int column)
    {
        QStringList texts;
        // Reads the table as displayed, after sorting and filtering, not the records behind it.
        // The tests pass column 1, the title; value() gives an empty string if a row is too short.
        for (const QStringList& row : grid->VisibleTable().rows)
            texts << row.value(column);
        return texts;
    }
    static QStringList Titles(int from, int to)  // from → to, either way
    {
        QStringList t;
        // The comparison of from and to decides both the end test and the step: 1 to 3 gives 001,
        // 002, 003, and 3 to 1 gives the reverse. Both ends are included.
        for (int i = from; from <= to ? i <= to : i >= to; i += from <= to ? 1 : -1)
            t << QStringLiteral("丛书%1").arg(i, 3, 10, QLatin1Char('0'));
        return t;
    }
    static void Search(CDlgFolioharbor* page, const QString& keyword)
    {
        // Replaces the whole keyword; an empty one lists all books.
        Child<QLineEdit>(page, "keyword")->setText(keyword);
        Click(page, "btnSearch");
    }
    // Selects the grid rows showing these titles.
    static void SelectTitles(CFilterBarGridCtrl* grid, const QStringList& titles)
    {
        grid->clearSelection();
        for (int shown = 0; shown < grid->model()->rowCount(); ++shown) {
            const QModelIndex index = grid->model()->index(shown, 1);
            // Matches by displayed title, so the helper works in whatever order the rows stand.
            // Rows are added to the selection one by one; a title that is not shown is passed over
            // silently.
            if (titles.contains(index.data().toString()))
                grid->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        const QModelIndexList rows = grid->selectionModel()->selectedRows();
        // A click by hand would also make a row current, so this does the same. NoUpdate leaves
        // the selection as it is; a selecting flag could reduce several chosen rows to one.
        if (!rows.isEmpty())
            grid->selectionModel()->setCurrentIndex(rows.first(), QItemSelectionModel::NoUpdate);
    }
    // Counts the stored books with exactly this title, to tell a change in the database from one
    // in the grid alone.
    int Stored(const QString& title)
    {
        return m_folder->Scalar(QStringLiteral("select count(*) from bookInfo where book_mc=?"), {title}).toInt();
    }

    std::unique_ptr<Prompt::RecordingPrompt> m_prompt;
    std::unique_ptr<TestDataFolder> m_folder;
};

void TestBookList::init()
{
    // Seeded books get their registration date from this clock.
    Clock::SetNow(QDateTime(QDate(2026, 5, 20), QTime(10, 0, 0)));
    m_prompt = std::make_unique<Prompt::RecordingPrompt>();
    m_folder = std::make_unique<TestDataFolder>();
    App::Cfg().Write(Cfg::DbAutoBk, QStringLiteral("0"));
    // Starts from a fresh object, because the operator is global and a former test may have taken
    // permission bits away.
    App::Operator() = CurrentOperator();
    // Id and name come back in the audit rows that deleteOneAsksWithItsTitle checks.
    App::Operator().id = 1;
    App::Operator().name = QStringLiteral("admin");
    App::Operator().roleId = 1;
    App::Operator().permission = 0xFFFFFFFFu;
}

void TestBookList::cleanup()
{
    // The page is a local of the test and is gone by now, so nothing still works on the folder's
    // database when it goes.
    m_folder.reset();
    m_prompt.reset();
    Clock::Reset();
}

void TestBookList::pagingOverAHundredAndTwentyBooks()
{
    Seed(120);
    // Written before the page is opened, which is when the page reads it.
    QVERIFY(App::Cfg().Write(Cfg::SearchPageSize, QStringLiteral("50")));
    auto page = OpenPage();
    CFilterBarGridCtrl* grid = page->Grid();
    QCOMPARE(grid->RowCount(), 0);  // empty until the first "查"
    auto* pages = Child<QComboBox>(page.get(), "pages");

    Search(page.get(), QString());
    QCOMPARE(Number(page.get(), "total"), QStringLiteral("120"));
    // 120 books at 50 to a page make pages of 50, 50 and 20.
    QCOMPARE(Number(page.get(), "pageCount"), QStringLiteral("3"));
    QCOMPARE(Number(page.get(), "shown"), QStringLiteral("50"));
    QCOMPARE(pages->count(), 3);
    QCOMPARE(pages->itemText(2), QStringLiteral("第3页"));
    QCOMPARE(pages->currentIndex(), 0);
    // newest fifty, each put on top as loaded: the oldest of them first
    QCOMPARE(ShownColumn(grid, 1), Titles(71, 120));

    // the operator steps the chooser to the third page
    pages->setFocus();
    // Down steps a closed combo box by one entry and reports the change as a user's choice would.
    // Page 3 then holds the oldest twenty books, 1 to 20.
    QTest::keyClick(pages, Qt::Key_Down);
    QTest::keyClick(pages, Qt::Key_Down);
    QCOMPARE(pages->currentIndex(), 2);
    QCOMPARE(Number(page.get(), "shown"), QStringLiteral("20"));
    QCOMPARE(ShownColumn(grid, 1), Titles(1, 20));

    // a narrower keyword while on page 3 goes back to the first page
    Search(page.get(), QStringLiteral("鲁迅"));
    // Every seventh of 120 books is by 鲁迅: 7, 14, up to 119, which makes 17 and fits on one page.
    // Had the chooser stayed on page 3, the grid would be empty.
    QCOMPARE(Number(page.get(), "total"), QStringLiteral("17"));
    QCOMPARE(Number(page.get(), "pageCount"), QStringLiteral("1"));
    QCOMPARE(pages->count(), 1);
    QCOMPARE(pages->currentIndex(), 0);
    QCOMPARE(Number(page.get(), "shown"), QStringLiteral("17"));
    // matches in table order, each put on top: the newest first
    QStringList lu;
    // Runs from 119 down to 7. The order is the reverse of the list without a keyword, where the
    // newest book stands at the bottom.
    for (int id = 119; id >= 7; id -= 7)
        lu << QStringLiteral("丛书%1").arg(id, 3, 10, QLatin1Char('0'));
    QCOMPARE(ShownColumn(grid, 1), lu);
    QVERIFY(m_prompt->boxes.isEmpty());
}

void TestBookList::pageSizeZeroIsUsedAs25AndWrittenAs0()
{
    Seed(60);
    QVERIFY(App::Cfg().Write(Cfg::SearchPageSize, QStringLiteral("0")));
    auto page = OpenPage();
    auto* size = Child<QLineEdit>(page.get(), "pageSize");
    QCOMPARE(size->text(), QStringLiteral("0"));  // as read at opening
    Search(page.get(), QString());
    QCOMPARE(size->text(), QStringLiteral("25"));
    // The reload stores what the field held when the search began and puts the 25 into the field
    // afterwards, so the configuration keeps the 0 until the next search.
    QCOMPARE(App::Cfg().Text(Cfg::SearchPageSize), QStringLiteral("0"));
    // 60 books at 25 make three pages, the last with 10.
    QCOMPARE(Number(page.get(), "pageCount"), QStringLiteral("3"));
    QCOMPARE(page->Grid()->RowCount(), 25);
    // the next reload writes what the field now shows
    size->setText(QStringLiteral("40"));
    Search(page.get(), QString());
    QCOMPARE(App::Cfg().Text(Cfg::SearchPageSize), QStringLiteral("40"));
    // The new size is in force for the same search: 60 books at 40 make two pages.
    QCOMPARE(Number(page.get(), "pageCount"), QStringLiteral("2"));
    QCOMPARE(page->Grid()->RowCount(), 40);
}

void TestBookList::keywordFindsInAnySearchedColumn_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QStringList>("titles");  // as shown, top to bottom
    // The small letter has to match the capitals of LX and LYXJ. 论语新解 was inserted later than 论学
    // and so stands above it.
    QTest::newRow("pinyin prefix") << QStringLiteral("l") << QStringList{QStringLiteral("论语新解"), QStringLiteral("论学")};
    // Matches days 2 and 28 of that month. April 1 of the same year and March 5 of the year before
    // are seeded to show that year and month count together.
    QTest::newRow("part of a registration date")
        << QStringLiteral("2025-03") << QStringList{QStringLiteral("诗经"), QStringLiteral("论学")};
    // The record holds a publisher number, and the next row's record a category code, yet the
    // operator searches by name; both names have to be looked up for the match.
    QTest::newRow("publisher name") << QStringLiteral("清华") << QStringList{QStringLiteral("诗经")};
    QTest::newRow("category name") << QStringLiteral("文学理论") << QStringList{QStringLiteral("论语新解")};
}

void TestBookList::keywordFindsInAnySearchedColumn()
{
    QFETCH(QString, keyword);
    QFETCH(QStringList, titles);
    BookStore store(m_folder->Db());
    struct Seeded { const char* title; const char* pym; const char* cls; int pub; QDate day; };
    const Seeded books[] = {
        {"论学", "LX", "", 0, QDate(2025, 3, 2)},
        {"诗经", "SJ", "", 2, QDate(2025, 3, 28)},  // 清华大学出版社
        {"论语新解", "LYXJ", "112", 0, QDate(2025, 4, 1)},  // I0-文学理论
        {"说文解字", "SWJZ", "", 0, QDate(2024, 3, 5)},
    };
    for (const Seeded& s : books) {
        // The record is given no date below, so its registration day comes from the clock at the
        // moment of the insert. The clock must be moved before each InsertBook.
        Clock::SetNow(QDateTime(s.day, QTime(9, 0, 0)));
        BookRecord b;
        b.name = QString::fromUtf8(s.title);
        b.pym = QString::fromLatin1(s.pym);
        b.flid = QString::fromLatin1(s.cls);
        b.pubid = s.pub;
        QVERIFY(store.InsertBook(b).Ok());
    }
    auto page = OpenPage();
    Search(page.get(), keyword);
    QCOMPARE(ShownColumn(page->Grid(), 1), titles);
    // The total counts the matches, not the four books stored.
    QCOMPARE(Number(page.get(), "total"), QString::number(titles.size()));
}

void TestBookList::enterSearchesAndEscapeKeepsThePage()
{
    Seed(3);
    auto page = OpenPage();
    auto* keyword = Child<QLineEdit>(page.get(), "keyword");
    keyword->setFocus();
    // setText leaves the cursor at the end, so the digits typed next complete the title 丛书002.
    keyword->setText(QStringLiteral("丛书"));
    QTest::keyClicks(keyword, QStringLiteral("002"));
    QTest::keyClick(keyword, Qt::Key_Return);
    QCOMPARE(ShownColumn(page->Grid(), 1), QStringList{QStringLiteral("丛书002")});
    // A QDialog rejects itself on Escape; a page that lives in a tab has to stay.
    QTest::keyClick(page.get(), Qt::Key_Escape);
    QVERIFY(page->isVisible());
}

void TestBookList::deleteOneAsksWithItsTitle()
{
    Seed(4);
    auto page = OpenPage();
    Search(page.get(), QString());
    CFilterBarGridCtrl* grid = page->Grid();

    SelectTitles(grid, {QStringLiteral("丛书002")});
    // The answer is laid down before the click, because the question is asked and answered inside
    // it.
    m_prompt->Reply(false);
    Click(page.get(), "btnDelete");
    QCOMPARE(m_prompt->boxes.size(), 1);
    QVERIFY(m_prompt->boxes.first().question);
    QCOMPARE(m_prompt->LastTitle(), QStringLiteral("删除后将不能恢复"));
    QCOMPARE(m_prompt->LastText(), QStringLiteral("确认要删除 '丛书002' 这本书么?"));
    QCOMPARE(grid->RowCount(), 4);
    QCOMPARE(Stored(QStringLiteral("丛书002")), 1);
    QVERIFY(LoggedActions().isEmpty());  // "No": nothing done, nothing logged

    // The row is still selected after the "No", so the second click asks about the same book.
    m_prompt->Reply(true);
    Click(page.get(), "btnDelete");
    QCOMPARE(m_prompt->boxes.size(), 2);  // the question only
    QCOMPARE(ShownColumn(grid, 1), (QStringList{QStringLiteral("丛书001"), QStringLiteral("丛书003"),
                                                QStringLiteral("丛书004")}));
    QCOMPARE(Stored(QStringLiteral("丛书002")), 0);
    QCOMPARE(m_folder->Scalar(QStringLiteral("select count(*) from bookInfo")), QStringLiteral("3"));
    const QList<AuditEntry> logged = LoggedActions();
    QCOMPARE(logged.size(), 1);
    QCOMPARE(logged[0].operId, 1);
    QCOMPARE(logged[0].operName, QStringLiteral("admin"));
    QCOMPARE(logged[0].action, QStringLiteral("删除图书"));
    // The record is the book's id as text: 丛书002 was the second insert.
    QCOMPARE(logged[0].record, QStringLiteral("2"));
    // Entry 1 of the changes is the title; for a deletion the old value is kept and the new one is
    // empty.
    QCOMPARE(logged[0].changes.value(1), (AuditChange{QStringLiteral("书名"), QStringLiteral("丛书002"), QString()}));
    // counts wait for the next reload
    QCOMPARE(Number(page.get(), "total"), QStringLiteral("4"));
}

void TestBookList::deleteSeveralRunsOneStatement()
{
    Seed(6);
    auto page = OpenPage();
    Search(page.get(), QString());
    CFilterBarGridCtrl* grid = page->Grid();
    const QStringList chosen{QStringLiteral("丛书002"), QStringLiteral("丛书003"), QStringLiteral("丛书005")};
    SelectTitles(grid, chosen);
    QCOMPARE(grid->selectionModel()->selectedRows().size(), 3);

    m_prompt->Reply(true);
    // Starts after the search, so the page's loading statements are not in it. It hears this
    // connection alone, which means the page must delete through the same one.
    StatementLog log(m_folder->Db().Handle());
    Click(page.get(), "btnDelete");
    QCOMPARE(m_prompt->boxes.size(), 1);
    QCOMPARE(m_prompt->LastTitle(), QStringLiteral("删除后将不能恢复"));
    QCOMPARE(m_prompt->LastText(), QStringLiteral("你选择了多本图书，要删除所有选定的图书吗？"));
    const QStringList deletes = log.Starting(QStringLiteral("delete from bookInfo"));
    QCOMPARE(deletes.size(), 1);
    // The order of the ids follows the selection and is not promised, so both directions are
    // accepted.
    QVERIFY2(deletes.first().contains(QStringLiteral("in(5,3,2)")) || deletes.first().contains(QStringLiteral("in(2,3,5)")),
             qPrintable(deletes.first()));
    // The undivided check: of books 1 to 6, exactly the three not chosen are left.
    QCOMPARE(m_folder->Scalar(QStringLiteral("select group_concat(book_id) from bookInfo")), QStringLiteral("1,4,6"));
    QStringList logged;  // a row per book
    // Action, id and old title are joined into one string for each book, such as 删除图书2丛书002, and
    // sorted, so the order of the log rows does not matter.
    for (const AuditEntry& e : LoggedActions())
        logged << e.action + e.record + e.changes.value(1).before;
    logged.sort();
    QCOMPARE(logged, (QStringList{QStringLiteral("删除图书2丛书002"), QStringLiteral("删除图书3丛书003"),
                                  QStringLiteral("删除图书5丛书005")}));
    QCOMPARE(ShownColumn(grid, 1), (QStringList{QStringLiteral("丛书001"), QStringLiteral("丛书004"),
                                                QStringLiteral("丛书006")}));
}

void TestBookList::deleteRefusedWhileACopyIsOut()
{
    Seed(5);
    // One bookBrow row for book 4 in state 2 is enough to make the book count as out. Execute
    // returns 0 on success.
    QCOMPARE(m_folder->Db().Execute(
                 QStringLiteral("insert into bookBrow(bookbor_dzid,bookbor_tsid,bookbor_bookstau) values(1,4,2)")),
             0);
    auto page = OpenPage();
    Search(page.get(), QString());
    CFilterBarGridCtrl* grid = page->Grid();
    const QStringList before = ShownColumn(grid, 1);

    // 丛书002 could be deleted by itself, but one book that is out stops the whole selection: both
    // stay stored and shown.
    SelectTitles(grid, {QStringLiteral("丛书002"), QStringLiteral("丛书004")});
    m_prompt->Reply(true);
    Click(page.get(), "btnDelete");
    // The question comes first and is answered with yes; the refusal follows as the second box.
    QCOMPARE(m_prompt->boxes.size(), 2);
    QCOMPARE(m_prompt->LastTitle(), QStringLiteral("删除失败"));
    QCOMPARE(m_prompt->LastText(), QStringLiteral("《丛书004》还有未归还的借阅，不能删除"));
    QCOMPARE(ShownColumn(grid, 1), before);
    QCOMPARE(m_folder->Scalar(QStringLiteral("select count(*) from bookInfo")), QStringLiteral("5"));

    // the book alone: the same refusal
    SelectTitles(grid, {QStringLiteral("丛书004")});
    m_prompt->Reply(true);
    Click(page.get(), "btnDelete");
    QCOMPARE(m_prompt->LastTitle(), QStringLiteral("删除失败"));
    QCOMPARE(m_prompt->LastText(), QStringLiteral("《丛书004》还有未归还的借阅，不能删除"));
    QCOMPARE(Stored(QStringLiteral("丛书004")), 1);
    QCOMPARE(grid->RowCount(), 5);
    // Covers both attempts: a refused deletion leaves no trace in the audit log.
    QVERIFY(LoggedActions().isEmpty());
}

void TestBookList::deleteWithoutSelection()
{
    Seed(2);
    auto page = OpenPage();
    Search(page.get(), QString());
    // Takes away whatever the search may have left selected, as the test is about having no row.
    page->Grid()->clearSelection();
    Click(page.get(), "btnDelete");
    // The notice is the single box: no question is asked when there is nothing to delete.
    QCOMPARE(m_prompt->boxes.size(), 1);
    QCOMPARE(m_prompt->LastTitle(), QStringLiteral("粗错了"));
    QCOMPARE(m_prompt->LastText(),
             QStringLiteral("亲，咱不激动哈，你得先让我知道要干掉谁吧！！\r\n\r\n下次咱先选中要删除的行，好吧！\r\n\r\n"));
    QCOMPARE(m_folder->Scalar(QStringLiteral("select count(*) from bookInfo")), QStringLiteral("2"));
}

void TestBookList::refusedWithoutThePermission_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<quint32>("lacking");
    QTest::newRow("添加 without 1") << QStringLiteral("btnAdd") << quint32(1);
    QTest::newRow("修改 without 4") << QStringLiteral("btnModify") << quint32(4);
    // Not a button's name: the test recognises this word and double-clicks the row. It shares bit
    // 4 with 修改, since both open the editor on an existing book.
    QTest::newRow("double-click without 4") << QStringLiteral("dblclick") << quint32(4);
    QTest::newRow("删除 without 2") << QStringLiteral("btnDelete") << quint32(2);
}

void TestBookList::refusedWithoutThePermission()
{
    QFETCH(QString, button);
    QFETCH(quint32, lacking);
    Seed(3);
    auto page = OpenPage();
    Search(page.get(), QString());
    CFilterBarGridCtrl* grid = page->Grid();
    // Otherwise the notice about a missing selection could come up and hide whether the permission
    // was checked.
    SelectTitles(grid, {QStringLiteral("丛书002")});  // a row is selected all the same
    // Clears a single bit and leaves the rest: lacking 4 gives 0xFFFFFFFB. This happens after the
    // page was opened and searched with full rights, so the page must check the permission when
    // the action is asked for.
    App::Operator().permission = 0xFFFFFFFFu & ~lacking;
    m_prompt->Reply(true);  // a question would be answered: none must come
    // a refusal opens no editor; one that opened anyway is closed and fails the test
    const ModalWatch editor = WhenModal<CDlgBookInfoEdit>([](CDlgBookInfoEdit* dlg) {
        dlg->reject();
        QFAIL("the editor opened");
    }, 300);
    if (button == QLatin1String("dblclick")) {
        const QModelIndex index = grid->selectionModel()->selectedRows(1).first();
        // visualRect is in the viewport's coordinates, so the double-click has to go to the
        // viewport and not to the grid itself.
        const QPoint at = grid->visualRect(index).center();
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    } else {
        Click(page.get(), button.toLatin1().constData());
    }
    QVERIFY(!editor.Ran());
    // Exactly one box, the refusal: neither a question before it nor a second message after it.
    QCOMPARE(m_prompt->boxes.size(), 1);
    QCOMPARE(m_prompt->LastText(), kNoRight);
    QCOMPARE(m_prompt->LastTitle(), QStringLiteral("权限不足"));
    QCOMPARE(m_folder->Scalar(QStringLiteral("select count(*) from bookInfo")), QStringLiteral("3"));
    QCOMPARE(grid->RowCount(), 3);
}

void TestBookList::modifyWithoutSelectionShowsTheComposedText()
{
    Seed(2);
    auto page = OpenPage();
    Search(page.get(), QString());
    page->Grid()->clearSelection();
    Click(page.get(), "btnModify");
    QCOMPARE(m_prompt->boxes.size(), 1);
    QCOMPARE(m_prompt->LastTitle(), QStringLiteral("粗错了"));
    // The text differs from the one for deletion and ends with the hint that a double-click on the
    // row also opens the editor.
    QCOMPARE(m_prompt->LastText(),
             QStringLiteral("亲，咱不激动哈，你得先让我知道要修理谁吧！！\r\n\r\n下次咱先选中要修改的行，好吧！\r\n\r\n"
                            "告诉你个小秘密，你也可以对准你要修改的行，猛地双击^_^"));
}

void TestBookList::addedBookAppearsAfterTheReload()
{
    Seed(3);
    auto page = OpenPage();
    // Narrowed to one row, so it shows below that the reload after saving drops the keyword.
    Search(page.get(), QStringLiteral("丛书002"));
    QCOMPARE(page->Grid()->RowCount(), 1);
    // Set up before the click: the editor is modal, and the click on btnAdd does not return until
    // it is closed.
    const ModalWatch editor = WhenModal<CDlgBookInfoEdit>([](CDlgBookInfoEdit* dlg) {
        auto* title = dlg->findChild<QLineEdit*>(QStringLiteral("title"));
        QVERIFY(title);
        title->setText(QStringLiteral("新书"));
        // A number whose ISBN-13 check digit is right: the weighted sum of the first twelve digits
        // is 73, so the last must be 7.
        dlg->findChild<QLineEdit*>(QStringLiteral("isbn"))->setText(QStringLiteral("9787020002207"));
        // A barcode already proposed by the editor is kept; one is typed only into an empty field.
        if (auto* barcode = dlg->findChild<QLineEdit*>(QStringLiteral("barcode")); barcode->text().isEmpty())
            barcode->setText(QStringLiteral("NEW-1"));
        Click(dlg, "btnSave");
    });
    Click(page.get(), "btnAdd");
    QVERIFY(editor.Ran());
    QCOMPARE(Stored(QStringLiteral("新书")), 1);
    // reloaded without the keyword: the newest book ends at the bottom
    QCOMPARE(ShownColumn(page->Grid(), 1),
             (QStringList{QStringLiteral("丛书001"), QStringLiteral("丛书002"), QStringLiteral("丛书003"),
                          QStringLiteral("新书")}));
    QCOMPARE(Number(page.get(), "total"), QStringLiteral("4"));
}

void TestBookList::doubleClickModifiesAndRedrawsTheRow()
{
    Seed(3);
    auto page = OpenPage();
    Search(page.get(), QString());
    CFilterBarGridCtrl* grid = page->Grid();
    SelectTitles(grid, {QStringLiteral("丛书002")});
    // Filled from inside the editor's watch and compared afterwards. It is declared before the
    // watch, which refers to it, and so outlives it.
    QString shownTitle;
    const ModalWatch editor = WhenModal<CDlgBookInfoEdit>([&shownTitle](CDlgBookInfoEdit* dlg) {
        auto* title = dlg->findChild<QLineEdit*>(QStringLiteral("title"));
        QVERIFY(title);
        shownTitle = title->text();
        title->setText(QStringLiteral("丛书二（修订）"));
        // Seed gives the books no ISBN, so one is entered before saving.
        dlg->findChild<QLineEdit*>(QStringLiteral("isbn"))->setText(QStringLiteral("9787020002207"));
        Click(dlg, "btnSave");
    });
    // Column 1 of the selected row, so the double-click lands in the middle of its title cell.
    const QModelIndex index = grid->selectionModel()->selectedRows(1).first();
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
    QVERIFY(editor.Ran());
    QCOMPARE(shownTitle, QStringLiteral("丛书002"));  // opened on the row's record
    QCOMPARE(Stored(QStringLiteral("丛书二（修订）")), 1);
    // The old title is gone as well, so the record was changed and not added a second time.
    QCOMPARE(Stored(QStringLiteral("丛书002")), 0);
    // the row redrawn in place, nothing reloaded
    QCOMPARE(ShownColumn(grid, 1), (QStringList{QStringLiteral("丛书001"), QStringLiteral("丛书二（修订）"),
                                                QStringLiteral("丛书003")}));
    // the row's own record was edited
    QCOMPARE(grid->Record<BookRecord>(1)->name, QStringLiteral("丛书二（修订）"));
}

void TestBookList::statusLineAndLayout()
{
    // Opened without books or a search, so the layout is checked on an empty grid.
    auto page = OpenPage();
    QCOMPARE(page->minimumSize(), QSize(640, 480));
    QCOMPARE(page->palette().color(QPalette::Window), QColor(135, 206, 235));
    for (const char* name : {"total", "pageCount", "shown"}) {
        QLabel* number = Child<QLabel>(page.get(), name);
        QCOMPARE(number->font().pointSize(), 15);
        // Compares the family asked for, not the one found, so the test also passes where that
        // font is not installed.
        QCOMPARE(number->font().families().value(0), QStringLiteral("宋体"));
        QCOMPARE(number->palette().color(QPalette::WindowText), QColor(Qt::red));
        // whatever face stands in for 宋体 here has the digits
        QVERIFY2(QFontMetrics(number->font()).inFont(u'7'), qPrintable(QFontInfo(number->font()).family()));
    }
    CFilterBarGridCtrl* grid = page->Grid();
    // Columns count from 0, which makes 13 the last of the 14.
    QCOMPARE(grid->ColumnCount(), 14);
    QCOMPARE(grid->ColumnTitle(13), QStringLiteral("录入日期"));
    QCOMPARE(grid->RowHeaderWidth(), 50);
    QVERIFY(grid->FilterBarEnabled());
    QCOMPARE(grid->FilterEdit(0)->placeholderText(), QStringLiteral("<全部>"));
    QVERIFY(grid->isSortingEnabled());
    // the status line stays under the grid, the button row above it
    const QRect g = grid->geometry();
    // geometry() is relative to the parent, so these comparisons need the labels, buttons and grid
    // to sit directly in the same one.
    QVERIFY(Child<QLabel>(page.get(), "shown")->geometry().top() >= g.bottom());
    QVERIFY(Child<QPushButton>(page.get(), "btnSearch")->geometry().bottom() <= g.top());
    // the row after 删除: 导入, 导出
    QCOMPARE(Child<QPushButton>(page.get(), "btnImport")->text(), QStringLiteral("导入"));
    QCOMPARE(Child<QPushButton>(page.get(), "btnExport")->text(), QStringLiteral("导出"));
    QVERIFY(Child<QPushButton>(page.get(), "btnImport")->geometry().left() > Child<QPushButton>(page.get(), "btnDelete")->geometry().left());
}

void TestBookList::commandOpensThePage()
{
    // Declared before the window, which holds a pointer to it, so the carts are destroyed after
    // the window.
    CartState carts;
    CVellumstackDlg w(ProgramModules(carts), &carts);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.OnCommand(800);
    QCOMPARE(w.Tabs()->count(), 1);
    QCOMPARE(w.Tabs()->tabText(0), QStringLiteral("图书信息管理"));
    QVERIFY(qobject_cast<CDlgFolioharbor*>(w.Tabs()->currentWidget()));
    // Asking for an open page again must return to its tab and not add a second one.
    w.OnCommand(800);
    QCOMPARE(w.Tabs()->count(), 1);
    // without bit 1 the page does not open
    App::Operator().permission = 0xFFFFFFFFu & ~1u;
    // A second window with carts of its own, so the tab already open in the first cannot affect
    // the result. It is never shown: the command is refused without that.
    CartState otherCarts;
    CVellumstackDlg other(ProgramModules(otherCarts), &otherCarts);
    other.OnCommand(800);
    QCOMPARE(other.Tabs()->count(), 0);
    QCOMPARE(m_prompt->LastText(), kNoRight);
}

void TestBookList::editorOpensCentredOnTheMainWindow()
{
    // Everything below is worked out for this screen, so a wrong size should fail here and not as
    // a puzzling position later.
    QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry().size(), QSize(1280, 720));
    CartState carts;
    CVellumstackDlg w(ProgramModules(carts), &carts);
    // Puts the window's middle near (650, 340), while the screen's is near (640, 360). An editor
    // centred on the screen would be about 30 off by the measure used below, well over the 6
    // allowed.
    w.setGeometry(60, 20, 1180, 640);  // off the screen's centre
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.OnCommand(800);
    auto* page = qobject_cast<CDlgFolioharbor*>(w.Page(800));
    QVERIFY(page);
    QRect placed;
    const ModalWatch editor = WhenModal<CDlgBookInfoEdit>([&placed](CDlgBookInfoEdit* dlg) {
        // Taken while the editor is up, frame included, and before reject() closes it.
        placed = dlg->frameGeometry();
        dlg->reject();
    });
    Click(page, "btnAdd");
    QVERIFY(editor.Ran());
    const QPoint centre = w.frameGeometry().center();
    // manhattanLength adds the horizontal and vertical distances; the few pixels allowed cover
    // rounding and frames.
    QVERIFY2((placed.center() - centre).manhattanLength() <= 6,
             qPrintable(QStringLiteral("editor at %1,%2 %3x%4; the window's centre %5,%6")
                            .arg(placed.x())
                            .arg(placed.y())
                            .arg(placed.width())
                            .arg(placed.height())
                            .arg(centre.x())
                            .arg(centre.y())));
    // Centring alone is not enough: the editor is tall for this screen, and no edge of it may end
    // up outside.
    QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().contains(placed));
}

void TestBookList::everyControlHasAName()
{
    Seed(2);
    auto page = OpenPage();
    // Searched first, so the check sees the page in use, with rows in the grid.
    Search(page.get(), QString());
    const QStringList unnamed = UnnamedControls(page.get());
    // The names are joined one to a line, so a failure lists all unnamed controls at once.
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u'\n')));
}

QTEST_MAIN(TestBookList)
#include "tst_booklist.moc"
