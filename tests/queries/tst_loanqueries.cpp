/*
 * Checks loan queries and rankings against six fixed loans, first through the rules alone and then
 * through the pages. Every test starts from a new CounterDesk whose database Fill has loaded, so
 * the expected ids, counts and sums can all be worked out from that data. The data-driven tests
 * compare whole lists, order included. The page tests run as one sequence of clicks and keys,
 * where each step builds on the filter left by the one before.
 */
#include "GridTestSupport.h"
#include "GuiTestSupport.h"
#include "TestSupport.h"
#include "../circulation/CounterDesk.h"

#include "circulation/CDlgBookBrow.h"
#include "circulation/CounterBooks.h"
#include "circulation/LoanStore.h"
#include "common/Clock.h"
#include "queries/CDlgFromTo.h"
#include "queries/CDlgQueryBrow.h"
#include "queries/CDlgQueryBrowRank.h"
#include "queries/CTimeRangeButton.h"
#include "membership/CMemberPicker.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QStackedWidget>

using Rules = LoanQueryRules;

namespace {

// 2024-03-11 10:00. Members 1 张三 (C001), 2 李四 (C002), 3 王五 (no card),
// 4 赵六 (cancelled). Books 1 围城 (B1, 20 yuan), 2 活着 (B2, 30 yuan),
// 3 边城 (never lent). Loans, by number:
//   1 张三 围城 2024-02-20 returned   2 张三 围城 2024-03-01 10:00 open
//   3 李四 活着 2024-03-04 10:00 open 4 李四 围城 2024-02-29 23:59:59 returned
//   5 (no member) 活着 2024-03-05     6 王五 活着 2024-03-02 00:00:00 open
const QDateTime kNow(QDate(2024, 3, 11), QTime(10, 0));

// Loans 2, 5 and 6 have a real NULL as return date while loan 3 has the text 'NULL'; both must
// read as not returned. Only book 2 gets a publisher and a shelf. Changing a price, date or status
// here changes the expected values throughout the tests.
void Fill(CDBLocal& db)
{
    const char* const statements[] = {
        "insert into member(mem_id,mem_cId,mem_xm,mem_srm,mem_lxdh,mem_zhuangtai,mem_dgqsj) values"
        "(1,'C001','张三','zs','138',0,'2099-01-01'),(2,'C002','李四','ls','139',0,'2099-01-01'),"
        "(3,'','王五','ww','137',0,'2099-01-01'),(4,'C004','赵六','zl','136',9,'2099-01-01')",
        "insert into bookInfo(book_id,book_tm,book_mc,book_zz,book_dj,book_izcs,book_ijccs,book_ddjrq) values"
        "(1,'B1','围城','钱钟书',20,3,3,'2024-01-01'),(2,'B2','活着','余华',30,3,3,'2024-01-02'),"
        "(3,'B3','边城','沈从文',15,2,0,'2024-01-03')",
        "insert into publisher(publish_id,publish_mc) values(901,'人民文学出版社')",
        "insert into shujia(shuJia_id,shuJia_name) values(901,'A架')",
        "update bookInfo set book_cbs=901, book_szsj=901 where book_id=2",
        "insert into bookbrow(bookbor_lsh,bookbor_dzid,bookbor_tsid,bookbor_djcrq,bookbor_dyhrq,bookbor_dhsrq,bookbor_bookstau) values"
        "(1,1,1,'2024-02-20 09:00:00','2024-03-20','2024-02-25 09:00:00',1),"
        "(2,1,1,'2024-03-01 10:00:00','2024-03-31',NULL,2),"
        "(3,2,2,'2024-03-04 10:00:00','2024-04-03','NULL',2),"
        "(4,2,1,'2024-02-29 23:59:59','2024-03-29','2024-03-05 08:00:00',1),"
        "(5,0,2,'2024-03-05 12:00:00','2024-04-04',NULL,2),"
        "(6,3,2,'2024-03-02 00:00:00','2024-04-01',NULL,3)",
    };
    // QCOMPARE returns from Fill at the first statement that fails, so later ones do not run on
    // half-filled tables.
    for (const char* sql : statements)
        QCOMPARE(db.Execute(QString::fromUtf8(sql)), 0);
}

// Keeps the order of the query, so comparing the result checks the sorting as well as the
// selection.
QList<int> Ids(const QList<LoanInfo>& loans)
{
    QList<int> ids;
    for (const LoanInfo& l : loans)
        ids << l.id;
    return ids;
}

} // namespace

// The loan query and the rankings: what each filter and range selects, and
// the two pages driven as the operator does.
class TestLoanQueries : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        m_desk = std::make_unique<CounterDesk>(kNow);
        Fill(m_desk->Db());
    }
    // Without this, init would construct the next desk before its assignment destroyed the old
    // one, and two would exist at once.
    void cleanup() { m_desk.reset(); }

    void filterSelects_data();
    void filterSelects();
    void aRowShowsWhatIsStored();
    void filterKeepsItsConditions();
    void rankings_data();
    void rankings();
    void queryPageFollowsItsControls();
    void holdersOfABookFromTheCounter();
    void rankingsPage();

private:
    CDBLocal& Db() { return m_desk->Db(); }
    std::unique_ptr<CounterDesk> m_desk;
};

void TestLoanQueries::filterSelects_data()
{
    QTest::addColumn<LoanFilter>("filter");
    QTest::addColumn<QList<int>>("ids");
    LoanFilter open;
    open.status = LoanFilter::kOpen;
    // Loan 6 has status 3 where the other open loans have 2, and still counts as open. Loan 5 is
    // listed although its member 0 does not exist.
    QTest::newRow("open loans") << open << QList<int>{2, 3, 5, 6};
    QTest::newRow("every loan") << LoanFilter() << QList<int>{1, 2, 3, 4, 5, 6};
    LoanFilter member;
    member.memberId = 1;
    QTest::newRow("a member's") << member << QList<int>{1, 2};
    LoanFilter book = open;
    book.bookId = 1;
    QTest::newRow("a book's open loans") << book << QList<int>{2};
    LoanFilter keyword;
    keyword.keyword = QStringLiteral("余");
    QTest::newRow("keyword in the author") << keyword << QList<int>{3, 5, 6};
    // from alone: at or after it
    LoanFilter week;
    // Seven days before kNow is 2024-03-04 10:00:00, the very second at which loan 3 was made. The
    // end of the range stays empty, which sets no upper limit.
    week.from = TimeRange::Recent(TimeRange::Choice::Week, kNow).from;
    QTest::newRow("last week, its first second included") << week << QList<int>{3, 5};
    // a one-day range: strictly inside its 00:00:00 and 23:59:59
    LoanFilter day;
    // Loan 4 was made one second before this day begins and loan 6 one second after its 23:59:59,
    // so only loan 2 at 10:00 remains.
    const TimeRange::Range r = TimeRange::Free(QDate(2024, 3, 1), QDate(2024, 3, 1));
    day.from = r.from;
    day.to = r.to;
    QTest::newRow("1 March") << day << QList<int>{2};
}

void TestLoanQueries::filterSelects()
{
    QFETCH(LoanFilter, filter);
    QFETCH(QList<int>, ids);
    const auto out = Rules(Db()).Query(filter);
    // Checked before the rows, so that a failed read is not taken for an empty result.
    QVERIFY(out.done);
    QCOMPARE(Ids(out.record), ids);
}

void TestLoanQueries::aRowShowsWhatIsStored()
{
    // An empty filter returns all six loans by number, so record[n] is loan n + 1.
    const auto out = Rules(Db()).Query(LoanFilter());
    QVERIFY(out.done);
    // a stored "NULL" shows empty, and the id stands in for a missing card number
    QCOMPARE(Rules::LoanRow(out.record[2]),
             (QStringList{"C002", "李四", "B2", "活着", "余华", "人民文学出版社", "A架", "2024-03-04 10:00:00",
                          "2024-04-03", QString()}));
    // Loan 6 belongs to member 3, whose card number is empty: the id is padded to eight digits.
    QCOMPARE(Rules::LoanRow(out.record[5]).first(), QStringLiteral("00000003"));
    QCOMPARE(Rules::LoanRow(out.record[0]).last(), QStringLiteral("2024-02-25 09:00:00"));

    // the loan reads join the tables themselves: the same rows and cells as the loan view
    QList<LoanInfo> viaView;
    // The explicit order is needed because the loop below compares the two lists row by row.
    QVERIFY(LoanStore(Db()).ListLoans(viaView, QStringLiteral("SELECT * from BookBrowView order by bookbor_lsh")));
    // Equal sizes also keep the loop from indexing past the end of out.record.
    QCOMPARE(viaView.size(), out.record.size());
    for (int i = 0; i < viaView.size(); ++i)
        QCOMPARE(Rules::LoanRow(out.record[i]), Rules::LoanRow(viaView[i]));

    // The query needs this table for the shelf name, so dropping it makes the read fail. That must
    // come back as not done with a message, not as an empty list. It comes last because the checks
    // above need the table.
    QCOMPARE(Db().Execute(QStringLiteral("drop table shujia")), 0);
    const auto failed = Rules(Db()).Query(LoanFilter());
    QVERIFY(!failed.done);
    QVERIFY(!failed.Message().text.isEmpty());
}

void TestLoanQueries::filterKeepsItsConditions()
{
    // Works on the conditions alone, without a database; a new query starts with open loans only.
    LoanQuery q;
    QCOMPARE(q.Filter().status, LoanFilter::kOpen);
    LoanFilter handed;
    handed.bookId = 7;
    handed.status = LoanFilter::kOpen;
    q.TakeOver(handed);
    q.PickMember(3);
    q.SetRange(QStringLiteral("a"), QStringLiteral("b"));
    // Leaving the picker with some text in it keeps the picked member; only blank text, as further
    // down, clears it.
    q.MemberTextLeft(QStringLiteral("C003"));
    QCOMPARE(q.Filter().memberId, 3);
    QCOMPARE(q.Filter().bookId, 7);
    // editing the book field lets the handed-over book go; an emptied picker the member
    q.BookFieldEdited();
    q.MemberTextLeft(QStringLiteral("  "));
    QCOMPARE(q.Filter().bookId, 0);
    QCOMPARE(q.Filter().memberId, 0);
    QCOMPARE(q.Filter().from, QStringLiteral("a"));
    // Showing returned loans means dropping the status condition, not asking for returned ones.
    q.HideReturned(false);
    QCOMPARE(q.Filter().status, LoanFilter::kAnyStatus);
}

void TestLoanQueries::rankings_data()
{
    // Held as an int and cast to Rules::Kind in the test: 0 ranks members, 1 ranks books, 2 lists
    // idle members, 3 lists books never lent.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    // The last cell of a member or book ranking adds up the book price once per loan: 李四 borrowed
    // at 30 and 20 yuan, which gives 50.
    QTest::addColumn<QList<QStringList>>("rows");
    using Rows = QList<QStringList>;
    // each loan counts, the same book twice too; 王五 has no card: his id stands in
    QTest::newRow("members, no range") << 0 << "" << ""
                                       << Rows{{"C001", "张三", "2", "40"}, {"C002", "李四", "2", "50"},
                                               {"00000003", "王五", "1", "30"}};
    // with a range, a loan of no member still does not rank
    QTest::newRow("members since 1 March") << 0 << "2024-03-01 00:00:00" << ""
                                           << Rows{{"00000003", "王五", "1", "30"}, {"C001", "张三", "1", "20"},
                                                   {"C002", "李四", "1", "30"}};
    // Loan 5 counts here although it has no member: 活着 has loans 3, 5 and 6, so 3 times 30 is 90.
    QTest::newRow("books") << 1 << "" << "" << Rows{{"B1", "围城", "3", "60"}, {"B2", "活着", "3", "90"}};
    // Loans 1 and 4 fall before the limit, the latter by one second, so 2 times 20 is 40.
    QTest::newRow("books before 1 March") << 1 << "" << "2024-03-01 00:00:00" << Rows{{"B1", "围城", "2", "40"}};
    // Since that day only loans 3 and 5 were made, so of the members only 李四 was active. 赵六 never
    // borrowed but is cancelled, and so is left out.
    QTest::newRow("idle members since 3 March") << 2 << "2024-03-03 00:00:00" << ""
                                                << Rows{{"C001", "张三", "138"}, {"00000003", "王五", "137"}};
    QTest::newRow("books never lent") << 3 << "" << "" << Rows{{"B3", "边城", "沈从文", "2024-01-03"}};
}

void TestLoanQueries::rankings()
{
    QFETCH(int, kind);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QList<QStringList>, rows);
    const auto out = Rules(Db()).Rank(Rules::Kind(kind), from, to);
    QVERIFY(out.done);
    QCOMPARE(out.record, rows);
    // Each heading needs its cell, so a column added to a ranking must be added to both.
    // rows.first() requires every data row to expect at least one result.
    QCOMPARE(Rules::RankingColumns(Rules::Kind(kind)).size(), rows.first().size());
}

void TestLoanQueries::queryPageFollowsItsControls()
{
    m_desk->ShowWindow();
    auto* page = m_desk->Open<CDlgQueryBrow>("borrowInfo", 810);
    QVERIFY(page);
    CFilterBarGridCtrl* grid = page->Grid();
    QCOMPARE(grid->RowCount(), 0);  // nothing until a command asks
    QCOMPARE(UnnamedControls(page), QStringList{});

    Click(page, "btnSearch");
    QCOMPARE(grid->RowCount(), 4);
    // The box starts ticked, so this click unticks it; the grid reloads without another press of
    // the search button.
    page->findChild<QCheckBox*>(QStringLiteral("hideReturned"))->click();
    QCOMPARE(grid->RowCount(), 6);
    QCOMPARE(grid->ItemText(0, 9), QStringLiteral("2024-02-25 09:00:00"));
    QCOMPARE(grid->ItemText(1, 9), QString());

    // a picked member, then the book field's text as the keyword
    page->Picker()->Edit()->setFocus();
    QTest::keyClicks(page->Picker()->Edit(), QStringLiteral("C002"));
    // Return picks the member and runs the query. Returned loans are still shown, so 李四 has two
    // rows, loans 3 and 4, and the focus moves on to the book field.
    QTest::keyClick(page->Picker()->Edit(), Qt::Key_Return);
    QCOMPARE(Cells(grid, 0).mid(0, 4), (QStringList{"C002", "李四", "B2", "活着"}));
    QCOMPARE(grid->RowCount(), 2);
    auto* book = page->findChild<QLineEdit*>(QStringLiteral("book"));
    QVERIFY(book->hasFocus());
    QTest::keyClicks(book, QStringLiteral("B1"));  // a barcode is a keyword too
    QTest::keyClick(book, Qt::Key_Return);
    // The member condition still holds: 围城 was lent three times, but only loan 4 was to 李四.
    QCOMPARE(grid->RowCount(), 1);
    QCOMPARE(grid->ItemText(0, 3), QStringLiteral("围城"));

    // a one-day range keeps the member and the keyword
    WhenModal<CDlgFromTo>([](CDlgFromTo* dlg) {
        dlg->findChild<QDateEdit*>(QStringLiteral("from"))->setDate(QDate(2024, 2, 29));
        dlg->findChild<QDateEdit*>(QStringLiteral("to"))->setDate(QDate(2024, 2, 29));
        dlg->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
    });
    // The handler above has to be in place first, because the modal dialog holds up this call
    // until its OK button is clicked.
    page->RangeButton()->Choose(TimeRange::Choice::Free);
    QCOMPARE(grid->RowCount(), 0);  // borrowed at 23:59:59: not strictly inside
    QVERIFY(m_desk->prompt.boxes.isEmpty());
}

void TestLoanQueries::holdersOfABookFromTheCounter()
{
    m_desk->ShowWindow();
    auto* counter = m_desk->Open<CDlgBookBrow>("bkBorrow", 801);
    QVERIFY(counter);
    CounterBooks* books = counter->findChild<CounterBooks*>();
    QVERIFY(books);
    // Stays -1 if the book is not in the counter's grid, which the checks below turn into a
    // failure before any row is selected.
    int row = -1;
    for (int r = 0; r < books->Grid()->RowCount(); ++r)
        if (Cells(books->Grid(), r).contains(QStringLiteral("活着")))
            row = r;
    QVERIFY2(row >= 0, qPrintable(QString::number(books->Grid()->RowCount())));
    QVERIFY(row >= 0);
    // ShowHolders works on the selected row, so the selection has to come first.
    books->Grid()->SelectRow(row);
    books->ShowHolders();
    // ShowHolders opens the query page in the main window, where it is found by the same number
    // that Open uses.
    auto* page = qobject_cast<CDlgQueryBrow*>(m_desk->window->Page(810));
    QVERIFY(page);
    QCOMPARE(page->Grid()->RowCount(), 3);  // its open loans, at once
    QCOMPARE(page->Query().Filter().bookId, 2);
    // typing in the book field lets that book go: now every open loan of 围城
    auto* book = page->findChild<QLineEdit*>(QStringLiteral("book"));
    book->setFocus();
    QTest::keyClicks(book, QStringLiteral("B1"));
    QTest::keyClick(book, Qt::Key_Return);
    // Only loan 2 of 围城 is still open. Had book 2 stayed in the filter, it and the keyword B1
    // would exclude each other and leave no rows.
    QCOMPARE(page->Grid()->RowCount(), 1);
    QCOMPARE(page->Grid()->ItemText(0, 3), QStringLiteral("围城"));
}

void TestLoanQueries::rankingsPage()
{
    // The page stands alone here, outside the main window, but its messages still arrive at the
    // desk's prompt.
    CDlgQueryBrowRank page;
    page.resize(900, 500);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QCOMPARE(UnnamedControls(&page), QStringList{});
    // There is no grid until a kind is chosen, which is why the export below answers with a
    // message.
    QCOMPARE(page.ShownGrid(), nullptr);
    Click(&page, "btnExport");
    QCOMPARE(m_desk->prompt.LastText(), QStringLiteral("请先查询借阅项目"));
    QCOMPARE(m_desk->prompt.LastTitle(), QStringLiteral("没有可导出的内容"));

    page.ChooseKind(Rules::kBookRanking);
    QCOMPARE(page.findChild<QPushButton*>(QStringLiteral("btnKind"))->text(), QStringLiteral("图书借阅排行"));
    QCOMPARE(page.ShownGrid(), page.Grid(Rules::kBookRanking));
    QCOMPARE(ColumnTitles(page.ShownGrid()), (QStringList{"图书编码", "图书名称", "借阅次数", "馆藏价值"}));
    // Choosing a kind runs its query at once; 边城 was never lent and does not rank.
    QCOMPARE(page.ShownGrid()->RowCount(), 2);

    page.ChooseKind(Rules::kMemberRanking);
    QCOMPARE(page.ShownGrid(), page.Grid(Rules::kMemberRanking));
    WhenModal<CDlgFromTo>([](CDlgFromTo* dlg) {
        dlg->findChild<QDateEdit*>(QStringLiteral("from"))->setDate(QDate(2024, 3, 4));
        dlg->findChild<QDateEdit*>(QStringLiteral("to"))->setDate(QDate(2024, 3, 4));
        dlg->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
    });
    // The range applies to the ranking on show. On 4 March only loan 3 was made, at 10:00, so 李四
    // is the one member left.
    page.RangeButton()->Choose(TimeRange::Choice::Free);
    QCOMPARE(Cells(page.ShownGrid(), 0), (QStringList{"C002", "李四", "1", "30"}));
    QCOMPARE(page.ShownGrid()->RowCount(), 1);
    // then no limit: both bounds gone
    page.RangeButton()->Choose(TimeRange::Choice::None);
    // The three members of the ranking without a range are back, so neither bound was kept from
    // the earlier choice.
    QCOMPARE(page.ShownGrid()->RowCount(), 3);

    page.ChooseKind(Rules::kNone);
    QCOMPARE(page.findChild<QPushButton*>(QStringLiteral("btnKind"))->text(), QStringLiteral("查询项目"));
}

QTEST_MAIN(TestLoanQueries)
#include "tst_loanqueries.moc"
