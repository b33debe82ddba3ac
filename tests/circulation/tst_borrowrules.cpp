/*
 * Checks the rules that decide whether a member may borrow, how many books, and which book may go
 * into the cart. The checks on member, cart and holiday limit are static calls fed with carts
 * built in memory, while those on history, stored counters and forced return go through a
 * BorrowRules object bound to the test database. Each test starts from a fresh data folder holding
 * one member row, so books and loans are inserted through the stores and then bent into the wanted
 * state with plain SQL. The expected results are exact notice texts, so rewording a message breaks
 * the tests.
 */
#include "TestSupport.h"

#include "catalogue/BookStore.h"
#include "circulation/BorrowRules.h"
#include "circulation/LoanStore.h"

#include <QTest>

namespace {

// Builds a cart whose id and name match the member row that init() inserts, so the same cart works
// for database checks too. The type takes part in the holiday rule by default, and holidayLimit()
// overrides that flag for each row.
MemberCart Member(int status, const QString& expiry, int feeMode = MemTypeInfo::kMonthly, int leftTimes = 0)
{
    MemberCart c;
    c.member.id = 1;
    c.member.name = QStringLiteral("张三");
    c.member.status = status;
    c.member.expiry = expiry;
    c.member.leftTimes = leftTimes;
    c.type.feeMode = feeMode;
    c.type.holiday = 1;
    return c;
}

} // namespace

// Who may borrow, how many, and which book may go into his cart.
class TestBorrowRules : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs init() and cleanup() around each data row as well as each plain test, so no row
    // sees the database changes of another.
    void init();
    void cleanup() { m_folder.reset(); }

    void memberCheck_data();
    void memberCheck();
    void holidayLimit_data();
    void holidayLimit();
    void cartAllowanceCountsEveryKind();
    void historyOfTheBook();
    void storedCountersDecide();
    void forcedReturn();

private:
    CDBLocal& Db() { return m_folder->Db(); }
    QString Q(const QString& sql) { return m_folder->Scalar(sql); }
    // Returns the record after the insert because callers need the id that InsertBook puts into
    // it. QVERIFY leaves its function with a bare return on failure, which a function returning a
    // value does not accept, hence the void lambda.
    BookRecord Book(const QString& title, int copies)
    {
        BookRecord b;
        b.name = title;
        b.num = copies;
        [&] { QVERIFY(BookStore(Db()).InsertBook(b)); }();
        return b;
    }
    // Lends one copy to member 1 with fixed times, which historyOfTheBook() expects word for word
    // in its question. The stored lent counter of the book goes up, but a BookRecord already held
    // by the caller stays as it was until it is read again.
    LoanInfo Lend(int bookId)
    {
        LoanInfo l;
        l.memberId = 1;
        l.bookId = bookId;
        l.borrowTime = QStringLiteral("2024-03-01 09:00:00");
        l.dueDate = QStringLiteral("2024-03-15");
        [&] { QVERIFY(LoanStore(Db()).AddLoan(l)); }();
        return l;
    }
    std::unique_ptr<TestDataFolder> m_folder;
};

void TestBorrowRules::init()
{
    m_folder = std::make_unique<TestDataFolder>();
    QCOMPARE(Db().Execute(QStringLiteral("insert into member(mem_id,mem_cId,mem_xm) values(1,'A','张三')")), 0);
}

void TestBorrowRules::memberCheck_data()
{
    // The day of the check is fixed at 2024-03-15 in memberCheck(), and an empty refusal means the
    // member may borrow.
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("expiry");
    QTest::addColumn<int>("feeMode");
    QTest::addColumn<int>("left");
    QTest::addColumn<QString>("refusal");
    const int monthly = MemTypeInfo::kMonthly, card = MemTypeInfo::kCountCard;
    // The expiry day itself still counts as valid, and a monthly member is not stopped by having 0
    // times left.
    QTest::newRow("expires today") << 0 << "2024-03-15" << monthly << 0 << "";
    // Both reasons apply here, and the expiry text must win, so the date is checked before the
    // status.
    QTest::newRow("expired yesterday, lost too") << 1 << "2024-03-14" << monthly << 0 << "该账户 超过会员期限 不能借书";
    QTest::newRow("lost") << 1 << "2025-01-01" << monthly << 0 << "该账户 已挂失 不能借书";
    QTest::newRow("no deposit") << 4 << "2025-01-01" << monthly << 0 << "该账户 未缴纳押金 不能借书";
    // Status 5 is refused with the status error text although the date lies in the future: the
    // stored status is not recomputed from the expiry.
    QTest::newRow("derived expired") << 5 << "2025-01-01" << monthly << 0 << "该账户 状态出错 不能借书";
    // Only the fee mode separates this row from an accepted monthly member with 0 left; the next
    // row shows that one remaining time is enough.
    QTest::newRow("count card used up") << 0 << "2025-01-01" << card << 0 << "该账户 借阅次数已经用完，请续费后再借";
    QTest::newRow("count card with one left") << 0 << "2025-01-01" << card << 1 << "";
}

void TestBorrowRules::memberCheck()
{
    QFETCH(int, status);
    QFETCH(QString, expiry);
    QFETCH(int, feeMode);
    QFETCH(int, left);
    QFETCH(QString, refusal);
    QCOMPARE(BorrowRules::CheckMember(Member(status, expiry, feeMode, left), QStringLiteral("2024-03-15")).text, refusal);
}

void TestBorrowRules::holidayLimit_data()
{
    QTest::addColumn<int>("use");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("typeTakesPart");
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("shown");
    // With mode 0 the limit grows by half and the fraction is dropped: 3 gives 4.5 and so 4, 5
    // gives 7.5 and so 7, and 6 gives exactly 9. Empty dates put no bound on the period.
    QTest::newRow("3 raised by half") << 1 << 0 << "" << "" << true << 3 << 4;
    QTest::newRow("flag off") << 1 << 0 << "" << "" << false << 3 << 3;
    QTest::newRow("not in use") << 0 << 0 << "" << "" << true << 3 << 3;
    QTest::newRow("5 becomes 7") << 1 << 0 << "" << "" << true << 5 << 7;
    QTest::newRow("6 becomes 9") << 1 << 0 << "" << "" << true << 6 << 9;
    // With mode 1 the result is still 5, because what is added does not amount to a whole book
    // after truncation.
    QTest::newRow("added, truncated") << 1 << 1 << "" << "" << true << 5 << 5;
    // The last day of the period is included, since the check runs on 2024-03-15. The next row
    // ends a day earlier and leaves 6 unchanged.
    QTest::newRow("inside the period") << 1 << 0 << "2024-03-01" << "2024-03-15" << true << 6 << 9;
    QTest::newRow("after the period") << 1 << 0 << "2024-03-01" << "2024-03-14" << true << 6 << 6;
    QTest::newRow("from alone: that day only") << 1 << 0 << "2024-03-14" << "" << true << 6 << 6;
}

void TestBorrowRules::holidayLimit()
{
    QFETCH(int, use);
    QFETCH(int, mode);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, typeTakesPart);
    QFETCH(int, limit);
    QFETCH(int, shown);
    HolidaySettings h;
    h.use = use;
    h.mode = mode;
    h.from = from;
    h.to = to;
    MemberCart cart = Member(0, QStringLiteral("2025-01-01"));
    cart.type.holiday = typeTakesPart ? 1 : 0;
    QCOMPARE(BorrowRules::HolidayLoanLimit(limit, &cart, h, QStringLiteral("2024-03-15")), shown);
    // Without a cart there is no member type to consult, so the limit comes back unchanged
    // whatever the settings of the row say.
    QCOMPARE(BorrowRules::HolidayLoanLimit(limit, nullptr, h, QStringLiteral("2024-03-15")), limit);
}

void TestBorrowRules::cartAllowanceCountsEveryKind()
{
    BookRecord book;
    book.id = 9;
    book.num = 2;
    MemberCart cart = Member(0, QStringLiteral("2025-01-01"));
    QVERIFY(BorrowRules::CheckCanAdd(&cart, book, 2).Empty());
    // A return and a borrowing together fill the allowance of 2, so entries that take no book out
    // count as well.
    cart.entries << CartEntry::Return(LoanInfo()) << CartEntry::Borrow(BookRecord());
    QCOMPARE(BorrowRules::CheckCanAdd(&cart, book, 2).title, QStringLiteral("数量超限"));
    QCOMPARE(BorrowRules::CheckCanAdd(nullptr, book, 2).text, QStringLiteral("请选择要借书的会员"));
    MemberCart walkIn;
    // The id -1 marks a buyer without membership. He has a cart, yet gets a different refusal from
    // the one for no cart at all.
    walkIn.member.id = -1;
    QCOMPARE(BorrowRules::CheckCanAdd(&walkIn, book, 2).title, QStringLiteral("必须先选择会员"));
    book.borwnum = 1;
    book.selnum = 1;
    // Emptying the cart takes the allowance out of play, so the refusal can only come from the
    // stock: 2 copies less 1 lent and 1 sold leaves none.
    cart.entries.clear();
    QCOMPARE(BorrowRules::CheckCanAdd(&cart, book, 2).text, QStringLiteral("你选择的图书当前全部被借出（售出），请下次再借"));
    // the same book twice in one cart
    cart.entries << CartEntry::Borrow(book);
    QCOMPARE(BorrowRules::CheckNotInCart(cart, 9).text, QStringLiteral("图书已经加入当前会员的小推车，不能重复添加"));
    QVERIFY(BorrowRules::CheckNotInCart(cart, 10).Empty());
}

void TestBorrowRules::historyOfTheBook()
{
    const BookRecord never = Book(QStringLiteral("新书"), 1);
    BookRecord out = Book(QStringLiteral("边城"), 2);
    BookRecord back = Book(QStringLiteral("围城"), 2);
    Lend(out.id);
    const LoanInfo earlier = Lend(back.id);
    // Turns the second loan into a returned one by setting state 1 and a return time directly,
    // which gives the question below a known time to show.
    QCOMPARE(Db().Execute(QStringLiteral("update bookbrow set bookbor_bookstau=1, bookbor_dhsrq='2024-03-05 10:00:00' "
                                         "where bookbor_lsh=?"),
                          {earlier.id}),
             0);
    const MemberCart cart = Member(0, QStringLiteral("2025-01-01"));
    BorrowRules rules(Db());
    QVERIFY(rules.CheckHistory(cart, never).Empty());
    // One of the two copies is still free, so this refusal rests on the member's own open loan and
    // not on stock. An open loan gives a warning, a returned one merely a question.
    const Notice refused = rules.CheckHistory(cart, out);
    QCOMPARE(refused.text, QStringLiteral("当前会员张三已经借过该书,且未归还，不可再借该书"));
    QCOMPARE(refused.kind, Notice::Kind::Warning);
    const Notice again = rules.CheckHistory(cart, back);
    QCOMPARE(again.kind, Notice::Kind::Question);
    QCOMPARE(again.text, QStringLiteral("尊敬的会员张三：\r\n 您已经借过《围城》这本书,\r\n借书日期:【2024-03-01 09:00:00】\r\n"
                                        "归还日期时间:【2024-03-05 10:00:00】，\r\n确认还需要借吗？"));
}

void TestBorrowRules::storedCountersDecide()
{
    BookRecord row = Book(QStringLiteral("边城"), 1);
    BorrowRules rules(Db());
    QVERIFY(rules.CheckStillAvailable(row).Empty());
    // the last copy went out elsewhere: the row learns the stored counters
    QCOMPARE(Db().Execute(QStringLiteral("update bookInfo set book_ijcs=1 where book_id=?"), {row.id}), 0);
    QCOMPARE(rules.CheckStillAvailable(row).text, QStringLiteral("你选择的图书当前全部被借出（售出），请下次再借"));
    // CheckStillAvailable writes into the record it is given: borwnum was 0 before the SQL update
    // and is now the stored 1, which uses up the single copy.
    QCOMPARE(row.borwnum, 1);
}

void TestBorrowRules::forcedReturn()
{
    BookRecord two = Book(QStringLiteral("两本"), 2);
    Lend(two.id);
    // Reads the record again so that it carries the counter raised by Lend(). With 1 of 2 copies
    // out, a forced return is refused.
    QVERIFY(BookStore(Db()).FindBookById(two));
    QCOMPARE(BorrowRules::CheckForcedReturn(&two).text, QStringLiteral("本书没有全部被借出，无需强制归还！"));
    QCOMPARE(BorrowRules::CheckForcedReturn(nullptr).text, QStringLiteral("请先选中图书"));

    BookRecord one = Book(QStringLiteral("孤本"), 1);
    const LoanInfo loan = Lend(one.id);
    QVERIFY(BookStore(Db()).FindBookById(one));
    QVERIFY(BorrowRules::CheckForcedReturn(&one).Empty());
    BorrowRules rules(Db());
    Notice failure;
    // The loan comes back as an optional, and the notice passed by reference carries the reason
    // when there is none.
    const std::optional<LoanInfo> open = rules.OpenLoanOf(one, failure);
    QVERIFY(open);
    QVERIFY(BorrowRules::ForcedReturnQuestion(*open).text.contains(QStringLiteral("借阅图书：孤本")));

    // a failing second step leaves the loan open
    QCOMPARE(Db().Execute(QStringLiteral("CREATE TEMP TRIGGER boom BEFORE UPDATE ON bookInfo BEGIN SELECT RAISE(ABORT,'x'); END;")), 0);
    // RAISE(ABORT) undoes just the failing statement and keeps a surrounding transaction open, so
    // the loan can stay in state 2 only if ForceReturn rolls back its first update itself. The
    // record in memory must keep its counter of 1 as well.
    const Outcome<> failed = rules.ForceReturn(*open, one);
    QVERIFY(!failed.done);
    QCOMPARE(failed.Message().text, QStringLiteral("更新图书状态"));
    QCOMPARE(Q(QStringLiteral("select bookbor_bookstau from bookbrow where bookbor_lsh=%1").arg(loan.id)), QStringLiteral("2"));
    QCOMPARE(one.borwnum, 1);
    QCOMPARE(Db().Execute(QStringLiteral("DROP TRIGGER boom")), 0);

    const Outcome<> done = rules.ForceReturn(*open, one);
    QVERIFY(done.done);
    QCOMPARE(done.Message().text, QStringLiteral("强制归还成功"));
    // The loan ends in state 1 with no return time, unlike the returned loan in
    // historyOfTheBook(). The counter drops to 0 both in the table and in the record, and no row
    // is written to liushui.
    QCOMPARE(Q(QStringLiteral("select bookbor_bookstau||'|'||ifnull(bookbor_dhsrq,'') from bookbrow where bookbor_lsh=%1")
                   .arg(loan.id)),
             QStringLiteral("1|"));
    QCOMPARE(Q(QStringLiteral("select book_ijcs from bookInfo where book_id=%1").arg(one.id)), QStringLiteral("0"));
    QCOMPARE(one.borwnum, 0);
    QCOMPARE(Q(QStringLiteral("select count(*) from liushui")), QStringLiteral("0"));

    // a renewed loan is not found
    const LoanInfo renewed = Lend(one.id);
    // The book now has one loan in state 1 and one in state 3. Neither is taken as open, so the
    // lookup fails and fills the notice.
    QCOMPARE(Db().Execute(QStringLiteral("update bookbrow set bookbor_bookstau=3 where bookbor_lsh=?"), {renewed.id}), 0);
    QVERIFY(!rules.OpenLoanOf(one, failure));
    QCOMPARE(failure.text, QStringLiteral("获取借书信息失败"));
}

// Runs the tests without a GUI application. The moc output is included after the class because
// Q_OBJECT is used in a source file, not a header.
QTEST_GUILESS_MAIN(TestBorrowRules)
#include "tst_borrowrules.moc"
