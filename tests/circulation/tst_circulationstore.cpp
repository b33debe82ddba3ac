/*
 * Runs the loan, sale, ledger and account stores one operation at a time and reads the tables back
 * with plain SQL, so a store's own queries are not the sole proof of its writes. Each test starts
 * at 10:00 on 20 May 2026 with a fresh database, and moves the clock where rows need different
 * times. AddMember, AddBook and Lend lay down the rows; ids count up from 1, and the filter tests
 * name their expected rows by those numbers. Faults come from a temporary trigger set by Fail,
 * which has to be dropped before the next one is set.
 */
#include "TestSupport.h"

#include "catalogue/BookStore.h"
#include "accounts/AccountStore.h"
#include "accounts/LedgerStore.h"
#include "circulation/LoanStore.h"
#include "circulation/SaleStore.h"
#include "common/Clock.h"
#include "common/TextRules.h"

#include <QTest>

#include <algorithm>

// Loans, sales and the ledger over a fresh SYS.mdb: what the tables hold after
// each operation, the counters on books and members, and the faults a failing
// step must not leave behind.
class TestCirculationStore : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void ledgerWritesOnlyEntriesThatMoveMoney_data();
    void ledgerWritesOnlyEntriesThatMoveMoney();
    void ledgerReadsBackNamesCardsAndKeyword();
    void loansMoveTheBookCountersAndCountOpenOnes();
    void latestLoanOfABookNeverBorrowedIsMinusOne();
    void secondReturnIsRefusedAndChangesNothing_data();
    void secondReturnIsRefusedAndChangesNothing();
    void refusedReturnInsideAnOuterTransactionLetsItGoOn();
    void renewalAddsOnePeriodToTheOldDueDate_data();
    void renewalAddsOnePeriodToTheOldDueDate();
    void queryLoansFilters_data();
    void queryLoansFilters();
    void saleOfThreeCopiesIsThreeRowsAndAReturnGivesBackOne();
    void querySalesFilters_data();
    void querySalesFilters();
    void failedStepLeavesNothingBehind_data();
    void failedStepLeavesNothingBehind();
    void memberCountersMove();
    void failuresCarryTheirTexts();

private:
    CDBLocal& Db() { return m_folder->Db(); }
    QString Scalar(const QString& sql, const QVariantList& values = {}) { return m_folder->Scalar(sql, values); }
    // Returns the id that InsertBook wrote into the record. A failed insert only logs a warning,
    // because QVERIFY cannot be used in a function that returns a value, so the test carries on
    // with whatever id the record holds.
    int AddBook(const QString& title, const QString& barcode, int copies = 5)
    {
        BookRecord b;
        b.name = title;
        b.tiaoma = barcode;
        b.num = copies;
        const DbStatus st = BookStore(Db()).InsertBook(b);
        if (!st)
            qWarning("book %s: %s", qPrintable(title), qPrintable(st.reason));
        return b.id;
    }
    // Gives each member a membership type of its own, so the loan period can differ between
    // members. The balance starts at 100 and the remaining loans at 10, the figures
    // memberCountersMove counts down from.
    int AddMember(const QString& card, const QString& name, const QString& pym, int period = 5)
    {
        Db().Execute(QStringLiteral("INSERT INTO membertype(mem_type_mc,mem_type_cssj) VALUES(?,?)"),
                     {QStringLiteral("type"), period});
        // Has to be read before the member is inserted, since that insert replaces the last id.
        const qint64 type = Db().LastInsertId();
        Db().Execute(QStringLiteral("INSERT INTO member(mem_cId,mem_xm,mem_srm,mem_type_id,mem_zhye,mem_leftTimes) "
                                    "VALUES(?,?,?,?,100,10)"),
                     {card, name, pym, type});
        return static_cast<int>(Db().LastInsertId());
    }
    // The borrow time comes from the test clock, so two loans made without advancing it carry the
    // same second. AddLoan fills in the id, and the returned record can then be handed to
    // ReturnLoan, ForceReturnLoan or RenewLoan.
    LoanInfo Lend(int member, int book, const QString& due = QStringLiteral("2026-06-20"))
    {
        LoanInfo l;
        l.memberId = member;
        l.bookId = book;
        l.borrowTime = NowText();
        l.dueDate = due;
        l.lendOperId = 1;
        const DbStatus st = LoanStore(Db()).AddLoan(l);
        if (!st)
            qWarning("loan: %s", qPrintable(st.reason));
        return l;
    }
    int Counter(const char* column, int book)
    {
        // A column name cannot be bound as a parameter, so it goes into the text and should be a
        // literal from the test; the book id is bound.
        return Scalar(QStringLiteral("select %1 from bookInfo where book_id=?").arg(QLatin1String(column)), {book})
            .toInt();
    }
    int Rows(const char* table)
    {
        return Scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).toInt();
    }
    // From here on, each such event on the table aborts with the text boom, which the stores pass
    // on in their reason. The trigger belongs to this connection alone. Its name is fixed, so a
    // second call fails unless DROP TRIGGER t has run in between.
    void Fail(const char* event, const char* table)
    {
        QCOMPARE(Db().Execute(QStringLiteral("CREATE TEMP TRIGGER t BEFORE %1 ON %2 BEGIN SELECT RAISE(ABORT,'boom'); END")
                                  .arg(QLatin1String(event), QLatin1String(table))),
                 0);
    }

    std::unique_ptr<TestDataFolder> m_folder;
};

void TestCirculationStore::init()
{
    Clock::SetNow(QDateTime(QDate(2026, 5, 20), QTime(10, 0, 0)));
    m_folder = std::make_unique<TestDataFolder>();
}

void TestCirculationStore::cleanup()
{
    m_folder.reset();
    Clock::Reset();
}

void TestCirculationStore::ledgerWritesOnlyEntriesThatMoveMoney_data()
{
    QTest::addColumn<QString>("cash");
    QTest::addColumn<QString>("account");
    QTest::addColumn<int>("coupon");
    QTest::addColumn<bool>("written");
    QTest::newRow("all zero") << "0" << "0" << 0 << false;
    // The rule is "not zero" rather than "above zero": a negative amount moves money too and must
    // be booked.
    QTest::newRow("deposit corrected downwards") << "-20.00" << "0" << 0 << true;
    QTest::newRow("account only") << "0" << "3.50" << 0 << true;
    QTest::newRow("coupon only") << "0" << "0" << 10 << true;
}

void TestCirculationStore::ledgerWritesOnlyEntriesThatMoveMoney()
{
    QFETCH(QString, cash);
    QFETCH(QString, account);
    QFETCH(int, coupon);
    QFETCH(bool, written);
    const int member = AddMember(QStringLiteral("C001"), QStringLiteral("张三"), QStringLiteral("zs"));
    LedgerEntry e;
    e.memberId = member;
    e.action = LedgerAction::kDeposit;
    e.cash = Money::FromText(cash);
    e.account = Money::FromText(account);
    e.coupon = Money::FromYuan(coupon);
    // The code is set in every data row, including the all-zero one, so a coupon code without an
    // amount is not enough to get an entry written.
    e.couponCode = QStringLiteral("Q1");
    e.operId = 1;
    e.memo = QStringLiteral("memo");
    // Skipping an all-zero entry counts as success. A caller that needs to know whether a row
    // exists has to look at e.id, which stays 0 when nothing was written.
    QVERIFY(LedgerStore(Db()).AppendLedger(e).Ok());
    QCOMPARE(Rows("liushui"), written ? 1 : 0);
    if (!written) {
        QCOMPARE(e.id, 0);
        return;
    }
    QVERIFY(e.id > 0);
    // Compared as Money because the column may give back 3.5 where the entry was built from 3.50.
    QCOMPARE(Money::FromText(Scalar(QStringLiteral("select xianjin from liushui where ls_ID=?"), {e.id})), e.cash);
    QCOMPARE(Money::FromText(Scalar(QStringLiteral("select zhanghu from liushui where ls_ID=?"), {e.id})), e.account);
    QCOMPARE(Scalar(QStringLiteral("select daijinquan from liushui where ls_ID=?"), {e.id}).toInt(), coupon);
    QCOMPARE(Scalar(QStringLiteral("select daiJinId from liushui where ls_ID=?"), {e.id}), QStringLiteral("Q1"));
    QCOMPARE(Scalar(QStringLiteral("select action from liushui where ls_ID=?"), {e.id}).toInt(),
             LedgerAction::kDeposit);
}

void TestCirculationStore::ledgerReadsBackNamesCardsAndKeyword()
{
    const int carded = AddMember(QStringLiteral("C042"), QStringLiteral("王五"), QStringLiteral("ww"));
    const int uncarded = AddMember(QString(), QStringLiteral("李四"), QStringLiteral("ls"));
    // A QVERIFY that fails in here leaves only the lambda; the test itself goes on and trips over
    // the row count below.
    const auto Append = [&](int member, const char* cash, const QString& memo) {
        LedgerEntry e;
        e.memberId = member;
        e.action = LedgerAction::kConsume;
        e.cash = Money::FromText(QString::fromLatin1(cash));
        e.operId = 1;
        e.memo = memo;
        QVERIFY(LedgerStore(Db()).AppendLedger(e).Ok());
    };
    // Member -1 stands for a customer who is not a member and is listed under a placeholder name.
    // The amount 12.345 comes back as 1235 cents, so the third decimal is rounded up and not cut
    // off, which would give 1234.
    Append(-1, "12.345", QStringLiteral("walk-in"));
    Append(carded, "5", QStringLiteral("carded"));
    Append(uncarded, "7", QStringLiteral("uncarded"));

    QList<LedgerEntry> all;
    QVERIFY(LedgerStore(Db()).QueryLedger(all, QStringLiteral("2000-01-01"), QStringLiteral("2100-01-01")).Ok());
    QCOMPARE(all.size(), 3);
    QCOMPARE(all[0].memName, QStringLiteral("<非会员>"));
    QCOMPARE(all[0].cash, Money::FromCents(1235));  // stored with two decimals
    QCOMPARE(all[0].operName, QStringLiteral("admin"));
    QCOMPARE(all[0].memo, QStringLiteral("walk-in"));
    QCOMPARE(all[1].memCardNo, QStringLiteral("C042"));
    QCOMPARE(all[1].memName, QStringLiteral("王五"));
    // A member without a card number is shown by id, padded with zeros to eight digits: id 2
    // becomes 00000002.
    QCOMPARE(all[2].memCardNo, QStringLiteral("%1").arg(uncarded, 8, 10, QLatin1Char('0')));
    QVERIFY(all[2].couponCode.isEmpty());

    QList<LedgerEntry> found;
    QVERIFY(LedgerStore(Db()).QueryLedger(found, QStringLiteral("2000-01-01"), QStringLiteral("2100-01-01"),
                                          QStringLiteral("w'"))
                .Ok());  // a quote in the keyword is just a character
    QVERIFY(found.isEmpty());
    // As patterns, the first two would match almost anything, and C_42 would match the card C042.
    // An empty result shows that they are compared literally.
    for (const char* wildcard : {"_", "%", "C_42"}) {
        QVERIFY(LedgerStore(Db()).QueryLedger(found, QStringLiteral("2000-01-01"), QStringLiteral("2100-01-01"),
                                              QString::fromLatin1(wildcard))
                    .Ok());  // typed wildcards are characters
        QVERIFY2(found.isEmpty(), wildcard);
    }
    // The keyword also searches the member's pinyin code: ww is 王五's mem_srm and appears in no
    // name, card number or memo here.
    QVERIFY(LedgerStore(Db()).QueryLedger(found, QStringLiteral("2000-01-01"), QStringLiteral("2100-01-01"),
                                          QStringLiteral("ww"))
                .Ok());
    QCOMPARE(found.size(), 1);
    QCOMPARE(found[0].memo, QStringLiteral("carded"));

    // both bounds included: a row written at the very second of either end is listed
    QCOMPARE(Db().Execute(QStringLiteral("update liushui set shijian='2024-03-06 00:00:00' where memo='walk-in'")), 0);
    QCOMPARE(Db().Execute(QStringLiteral("update liushui set shijian='2024-03-06 12:00:00' where memo='carded'")), 0);
    QCOMPARE(Db().Execute(QStringLiteral("update liushui set shijian='2024-03-06 23:59:59' where memo='uncarded'")), 0);
    QList<LedgerEntry> day;
    QVERIFY(LedgerStore(Db()).QueryLedger(day, QStringLiteral("2024-03-06 00:00:00"), QStringLiteral("2024-03-06 23:59:59"))
                .Ok());
    QCOMPARE(day.size(), 3);
    QList<LedgerEntry> after;
    // Moving each bound inwards by one second drops the rows at 00:00:00 and 23:59:59 and leaves
    // the one at noon.
    QVERIFY(LedgerStore(Db()).QueryLedger(after, QStringLiteral("2024-03-06 00:00:01"), QStringLiteral("2024-03-06 23:59:58"))
                .Ok());
    QCOMPARE(after.size(), 1);
    QCOMPARE(after[0].memo, QStringLiteral("carded"));
}

void TestCirculationStore::loansMoveTheBookCountersAndCountOpenOnes()
{
    const int member = AddMember(QStringLiteral("C1"), QStringLiteral("张三"), QStringLiteral("zs"));
    const int other = AddMember(QStringLiteral("C2"), QStringLiteral("李四"), QStringLiteral("ls"));
    const int book = AddBook(QStringLiteral("围城"), QStringLiteral("B1"));
    const int second = AddBook(QStringLiteral("活着"), QStringLiteral("B2"));
    // Four loans in all: three of the first book (a, c and the other member's) and one of the
    // second. The counters checked below are those of the first book, hence 3.
    LoanInfo a = Lend(member, book);
    LoanInfo b = Lend(member, second);
    LoanInfo c = Lend(member, book);
    Lend(other, book);
    QVERIFY(a.id > 0 && c.id > a.id);
    QCOMPARE(Counter("book_ijcs", book), 3);
    QCOMPARE(Counter("book_ijccs", book), 3);
    // A new loan starts its renewal record with a dash, and each renewal adds its text behind it.
    QCOMPARE(Scalar(QStringLiteral("select bookbor_xjczy from bookBrow where bookbor_lsh=?"), {a.id}),
             QStringLiteral("-"));
    QCOMPARE(Scalar(QStringLiteral("select bookbor_bookstau from bookBrow where bookbor_lsh=?"), {a.id}).toInt(), 2);

    LoanStore store(Db());
    // ReturnLoan takes the returning operator from the record, so this has to be set before the
    // call. It ends up in bookbor_ghczy.
    a.returnOperId = 1;
    QVERIFY(store.ReturnLoan(a).Ok());
    QVERIFY(store.RenewLoan(b, QStringLiteral("admin")).Ok());
    QCOMPARE(Counter("book_ijcs", book), 2);
    QCOMPARE(Counter("book_ijccs", book), 3);  // times lent never fall
    QCOMPARE(Scalar(QStringLiteral("select bookbor_dhsrq from bookBrow where bookbor_lsh=?"), {a.id}),
             QStringLiteral("2026-05-20 10:00:00"));
    QCOMPARE(Scalar(QStringLiteral("select bookbor_ghczy from bookBrow where bookbor_lsh=?"), {a.id}).toInt(), 1);

    int count = -1;
    QVERIFY(store.CountOpenLoans(member, count).Ok());
    QCOMPARE(count, 2);  // the renewed one and c; not the returned one
    // Member 0 lifts the member condition and the open condition together: three loans are still
    // open here, but the returned one is counted as well, which makes 4.
    QVERIFY(store.CountOpenLoans(0, count).Ok());
    QCOMPARE(count, 4);  // every loan ever made

    // the open loan of a book is status 2 only
    const auto open = store.FindOpenLoanOfBook(book);
    QVERIFY(open.has_value());
    // Two loans of this book are at status 2, c and the other member's, both made in the same
    // second. The one with the lower id is expected.
    QCOMPARE(open->id, c.id);
    QCOMPARE(open->title, QStringLiteral("围城"));
    QCOMPARE(open->barcode, QStringLiteral("B1"));
    QCOMPARE(open->memName, QStringLiteral("张三"));
    QCOMPARE(open->memCardNo, QStringLiteral("C1"));
    QCOMPARE(open->dueDate, QStringLiteral("2026-06-20"));
    QCOMPARE(open->lendOperId, 1);
    // An empty result can mean that no loan fits or that the query failed, and only the status
    // tells which. Here it is Ok: the loan of the second book exists, but its status is 3 after
    // the renewal.
    DbStatus st;
    QVERIFY(!store.FindOpenLoanOfBook(second, &st).has_value());  // renewed
    QVERIFY(st.Ok());
}

void TestCirculationStore::latestLoanOfABookNeverBorrowedIsMinusOne()
{
    const int member = AddMember(QStringLiteral("C1"), QStringLiteral("张三"), QStringLiteral("zs"));
    const int book = AddBook(QStringLiteral("围城"), QStringLiteral("B1"));
    LoanStore store(Db());
    // The starting values differ from anything the call should write. For a member and book
    // without a loan only the status is set, to -1, and the two texts keep what the caller had in
    // them, so the status must be checked before they are used.
    int status = 0;
    QString borrowed = QStringLiteral("kept");
    QString returned = QStringLiteral("kept");
    QVERIFY(store.GetLatestLoan(member, book, status, borrowed, returned).Ok());
    QCOMPARE(status, -1);
    QCOMPARE(borrowed, QStringLiteral("kept"));
    QCOMPARE(returned, QStringLiteral("kept"));

    LoanInfo first = Lend(member, book);
    first.returnOperId = 1;
    QVERIFY(store.ReturnLoan(first).Ok());
    // The hour between the loans gives them different borrow times, so the result shows which one
    // was picked: 11:00 is the second.
    Clock::Advance(3600);
    Lend(member, book);
    QVERIFY(store.GetLatestLoan(member, book, status, borrowed, returned).Ok());
    QCOMPARE(status, LoanStatus::kOnLoan);
    QCOMPARE(borrowed, QStringLiteral("2026-05-20 11:00:00"));
    // Once a loan is found the texts are overwritten even when there is nothing to show: an open
    // loan has no return time, so this becomes empty and does not stay at "kept".
    QCOMPARE(returned, QString());
}

void TestCirculationStore::secondReturnIsRefusedAndChangesNothing_data()
{
    QTest::addColumn<bool>("forcedFirst");
    QTest::addColumn<bool>("forcedSecond");
    QTest::addColumn<QString>("reason");
    // The refusal text depends on the second call alone, whatever the first one was: ReturnLoan
    // reports that the loan is already returned, ForceReturnLoan that the update failed.
    const QString returned = QStringLiteral("该借阅已经归还");
    const QString forced = QStringLiteral("更新借书记录失败");
    QTest::newRow("returned twice") << false << false << returned;
    QTest::newRow("forced return before") << true << false << returned;
    QTest::newRow("forced return after a return") << false << true << forced;
    QTest::newRow("forced twice") << true << true << forced;
}

void TestCirculationStore::secondReturnIsRefusedAndChangesNothing()
{
    QFETCH(bool, forcedFirst);
    QFETCH(bool, forcedSecond);
    QFETCH(QString, reason);
    const int member = AddMember(QStringLiteral("C1"), QStringLiteral("张三"), QStringLiteral("zs"));
    const int book = AddBook(QStringLiteral("围城"), QStringLiteral("B1"));
    LoanInfo loan = Lend(member, book);
    // With two copies out, the counter goes from 2 to 1 on the first return and must stay there. A
    // second decrement would show up as 0.
    Lend(member, book);  // another copy stays out
    loan.returnOperId = 1;
    LoanStore store(Db());
    if (forcedFirst)
        QVERIFY(store.ForceReturnLoan(loan).Ok());
    else
        QVERIFY(store.ReturnLoan(loan).Ok());
    QCOMPARE(Scalar(QStringLiteral("select bookbor_bookstau from bookBrow where bookbor_lsh=?"), {loan.id}).toInt(),
             LoanStatus::kReturned);
    // Kept as the reference for the refused call. It is empty after a forced return.
    const QString when = Scalar(QStringLiteral("select bookbor_dhsrq from bookBrow where bookbor_lsh=?"), {loan.id});
    QCOMPARE(Counter("book_ijcs", book), 1);

    // Both the time and the operator change before the second call, so if the refused return
    // overwrote either column, the checks below would see it.
    Clock::Advance(600);
    loan.returnOperId = 2;
    const DbStatus st = forcedSecond ? store.ForceReturnLoan(loan) : store.ReturnLoan(loan);
    QCOMPARE(st.code, DbStatus::kFailed);
    QCOMPARE(st.reason, reason);
    QCOMPARE(Counter("book_ijcs", book), 1);
    QCOMPARE(Scalar(QStringLiteral("select bookbor_dhsrq from bookBrow where bookbor_lsh=?"), {loan.id}), when);
    // a forced return writes neither a return time nor a returning operator
    QCOMPARE(when.isEmpty(), forcedFirst);
    // The 0 after a forced return is an empty column read as a number, not an operator with id 0.
    QCOMPARE(Scalar(QStringLiteral("select bookbor_ghczy from bookBrow where bookbor_lsh=?"), {loan.id}).toInt(),
             forcedFirst ? 0 : 1);
}

void TestCirculationStore::refusedReturnInsideAnOuterTransactionLetsItGoOn()
{
    const int member = AddMember(QStringLiteral("C1"), QStringLiteral("张三"), QStringLiteral("zs"));
    const int book = AddBook(QStringLiteral("围城"), QStringLiteral("B1"));
    LoanInfo loan = Lend(member, book);
    LoanStore store(Db());
    QVERIFY(store.ReturnLoan(loan).Ok());
    {
        // ReturnLoan may run inside a caller's transaction. Its refusal must undo no more than its
        // own work and leave the outer transaction usable, so that the loan made afterwards can
        // still be committed.
        DbTransaction outer(Db());
        QVERIFY(outer.Ok());
        QVERIFY(!store.ReturnLoan(loan).Ok());
        Lend(member, book);
        QCOMPARE(outer.Commit(), 0);
    }
    // The returned loan and the new one make two rows, and the counter goes 1, 0, 1. Had the
    // refusal rolled back the outer transaction, there would be one row and a counter of 0.
    QCOMPARE(Rows("bookBrow"), 2);
    QCOMPARE(Counter("book_ijcs", book), 1);
}

void TestCirculationStore::renewalAddsOnePeriodToTheOldDueDate_data()
{
    QTest::addColumn<QDateTime>("now");
    // Both cases expect the same new due date, since the day on which the loan is renewed plays no
    // part in it, even when the loan is already overdue.
    QTest::newRow("before the due date") << QDateTime(QDate(2024, 3, 28), QTime(9, 0, 0));
    QTest::newRow("overdue") << QDateTime(QDate(2024, 4, 10), QTime(9, 0, 0));
}

void TestCirculationStore::renewalAddsOnePeriodToTheOldDueDate()
{
    QFETCH(QDateTime, now);
    // The last argument is the period of the member's type, and it is the number of days a renewal
    // adds.
    const int member = AddMember(QStringLiteral("C1"), QStringLiteral("张三"), QStringLiteral("zs"), 5);
    const int book = AddBook(QStringLiteral("围城"), QStringLiteral("B1"));
    Clock::SetNow(QDateTime(QDate(2024, 3, 1), QTime(9, 0, 0)));
    LoanInfo loan = Lend(member, book, QStringLiteral("2024-03-30"));
    Clock::SetNow(now);
    LoanStore store(Db());
    QVERIFY(store.RenewLoan(loan, QStringLiteral("小王")).Ok());
    // 30 March plus 5 days is 4 April, as March has 31 days. RenewLoan updates the caller's record
    // along with the row, and the next renewal is made with that same record: 4 April plus 5 gives
    // 9 April.
    QCOMPARE(loan.dueDate, QStringLiteral("2024-04-04"));
    QCOMPARE(Scalar(QStringLiteral("select bookbor_dyhrq from bookBrow where bookbor_lsh=?"), {loan.id}),
             QStringLiteral("2024-04-04"));
    // Status 3 marks a renewed loan. It is still out, but searches for status 2 no longer find it.
    QCOMPARE(Scalar(QStringLiteral("select bookbor_bookstau from bookBrow where bookbor_lsh=?"), {loan.id}).toInt(), 3);
    QCOMPARE(Scalar(QStringLiteral("select bookbor_ixjcs from bookBrow where bookbor_lsh=?"), {loan.id}).toInt(), 1);
    const QString record = Scalar(QStringLiteral("select bookbor_xjczy from bookBrow where bookbor_lsh=?"), {loan.id});
    QVERIFY(record.startsWith(u'-'));
    // The record names the operator passed in and the time of the renewal, taken from the test
    // clock.
    QVERIFY2(record.contains(QStringLiteral("小王")) && record.contains(TimeText(now)), qPrintable(record));

    // a second renewal goes on from the new due date and keeps the first record
    QVERIFY(store.RenewLoan(loan, QStringLiteral("小李")).Ok());
    QCOMPARE(Scalar(QStringLiteral("select bookbor_dyhrq from bookBrow where bookbor_lsh=?"), {loan.id}),
             QStringLiteral("2024-04-09"));
    QCOMPARE(Scalar(QStringLiteral("select bookbor_ixjcs from bookBrow where bookbor_lsh=?"), {loan.id}).toInt(), 2);
    const QString both = Scalar(QStringLiteral("select bookbor_xjczy from bookBrow where bookbor_lsh=?"), {loan.id});
    QVERIFY2(both.startsWith(record) && both.contains(QStringLiteral("小李")), qPrintable(both));
    QCOMPARE(Counter("book_ijcs", book), 1);  // renewing moves no counter

    // a loan returned meanwhile is not reopened by a renewal
    QVERIFY(store.ReturnLoan(loan).Ok());
    const DbStatus st = store.RenewLoan(loan, QStringLiteral("小张"));
    QCOMPARE(st.reason, QStringLiteral("该借阅已经归还"));
    // All three values are those from before the refused call: status 1 for returned, two
    // renewals, and the due date set by the second of them.
    QCOMPARE(Scalar(QStringLiteral("select bookbor_bookstau||'|'||bookbor_ixjcs||'|'||bookbor_dyhrq from bookBrow "
                                   "where bookbor_lsh=?"),
                    {loan.id}),
             QStringLiteral("1|2|2024-04-09"));
}

void TestCirculationStore::queryLoansFilters_data()
{
    // loans: 1 张三/围城 (returned), 2 张三/活着 (renewed), 3 李四/围城 (open), 4 李四/O'Neil (open)
    QTest::addColumn<LoanFilter>("filter");
    // The ids are compared in the order in which QueryLoans lists them, so the order of the result
    // is tested too.
    QTest::addColumn<QList<int>>("loans");
    LoanFilter f;
    QTest::newRow("any") << f << QList<int>{1, 2, 3, 4};
    // f is shared by the rows below and keeps its fields from one to the next. Assigning a new
    // LoanFilter clears them; where that is not done, earlier conditions still apply, as in
    // "keyword and open".
    f = LoanFilter();
    f.barcode = QStringLiteral("B1");
    QTest::newRow("barcode") << f << QList<int>{1, 3};
    f.barcode = QStringLiteral("B1' or '1'='1");
    QTest::newRow("barcode is a value") << f << QList<int>{};
    f = LoanFilter();
    // kOpen is a filter value that takes in both status 2 and status 3, so the renewed loan 2 is
    // listed here but missing from "status 2".
    f.status = LoanFilter::kOpen;
    QTest::newRow("open") << f << QList<int>{2, 3, 4};
    f.status = LoanStatus::kOnLoan;
    QTest::newRow("status 2") << f << QList<int>{3, 4};
    f.status = LoanStatus::kReturned;
    QTest::newRow("returned") << f << QList<int>{1};
    f = LoanFilter();
    f.keyword = QStringLiteral("O'N");
    QTest::newRow("keyword with a quote") << f << QList<int>{4};
    f.keyword = QStringLiteral("zz-author");
    QTest::newRow("keyword author") << f << QList<int>{2};
    // Read as a wildcard, the underscore would match the dash in zz-author and return loan 2.
    f.keyword = QStringLiteral("zz_author");
    QTest::newRow("underscore is a character") << f << QList<int>{};
    f.keyword = QStringLiteral("%");
    QTest::newRow("percent is a character") << f << QList<int>{};
    f.keyword = QStringLiteral("城");
    f.status = LoanFilter::kOpen;
    QTest::newRow("keyword and open") << f << QList<int>{3};
    f = LoanFilter();
    f.from = QStringLiteral("2026-05-20 12:00:00");
    QTest::newRow("from inclusive") << f << QList<int>{3, 4};
    // With a from time alone, a loan made at that very second is listed. Once both ends are set,
    // both are exclusive: loan 3 at 12:00:00 and loan 4 at 14:00:00 lie exactly on the bounds and
    // drop out.
    f.to = QStringLiteral("2026-05-20 14:00:00");
    QTest::newRow("from and to exclusive") << f << QList<int>{};
    f.from = QStringLiteral("2026-05-20 10:00:00");
    // One second past loan 3's time lets it in, while loan 1 at 10:00:00 sits on the lower bound
    // and stays out.
    f.to = QStringLiteral("2026-05-20 12:00:01");
    QTest::newRow("within") << f << QList<int>{2, 3};
}

void TestCirculationStore::queryLoansFilters()
{
    QFETCH(LoanFilter, filter);
    QFETCH(QList<int>, loans);
    const int zs = AddMember(QStringLiteral("C1"), QStringLiteral("张三"), QStringLiteral("zs"));
    const int ls = AddMember(QStringLiteral("C2"), QStringLiteral("李四"), QStringLiteral("ls"));
    const int wc = AddBook(QStringLiteral("围城"), QStringLiteral("B1"));
    // Built by hand because AddBook has no argument for the author, which the keyword rows search
    // for.
    BookRecord huozhe;
    huozhe.name = QStringLiteral("活着");
    huozhe.tiaoma = QStringLiteral("B2");
    huozhe.zuozhe = QStringLiteral("zz-author");
    QVERIFY(BookStore(Db()).InsertBook(huozhe).Ok());
    const int oneil = AddBook(QStringLiteral("O'Neil"), QStringLiteral("B3"));
    LoanStore store(Db());
    // The order of the four Lend calls fixes the ids 1 to 4 used in the data rows, and the clock
    // steps between them fix the times. The return and the renewal come after them and leave the
    // borrow times alone.
    LoanInfo first = Lend(zs, wc);  // 10:00
    Clock::Advance(3600);
    LoanInfo second = Lend(zs, huozhe.id);  // 11:00
    Clock::Advance(3600);
    Lend(ls, wc);  // 12:00
    Clock::Advance(7200);
    Lend(ls, oneil);  // 14:00
    QVERIFY(store.ReturnLoan(first).Ok());
    QVERIFY(store.RenewLoan(second, QStringLiteral("admin")).Ok());

    QList<LoanInfo> out;
    QVERIFY(store.QueryLoans(out, filter).Ok());
    QList<int> ids;
    for (const LoanInfo& l : out)
        ids.append(l.id);
    QCOMPARE(ids, loans);

    // the member and book id filters on the same rows
    LoanFilter byMember;
    // 李四 has loans 3 and 4, and 围城 was lent in loans 1 and 3, so only loan 3 meets both
    // conditions.
    byMember.memberId = ls;
    byMember.bookId = wc;
    out.clear();
    QVERIFY(store.QueryLoans(out, byMember).Ok());
    QCOMPARE(out.size(), 1);
    QCOMPARE(out[0].id, 3);
}

void TestCirculationStore::saleOfThreeCopiesIsThreeRowsAndAReturnGivesBackOne()
{
    const int member = AddMember(QStringLiteral("C1"), QStringLiteral("张三"), QStringLiteral("zs"));
    const int book = AddBook(QStringLiteral("围城"), QStringLiteral("B1"), 10);
    SaleStore sales(Db());
    // one row per copy, each its share; the odd cent on the first
    QVERIFY(sales.AddSale(book, member, Money::FromText(QStringLiteral("10.00")), 3, 1).Ok());
    QCOMPARE(Counter("book_iscs", book), 3);
    QCOMPARE(Rows("booksale"), 3);
    // group_concat joins rows as they reach it, so the inner select puts them in id order first.
    QCOMPARE(Scalar(QStringLiteral("select group_concat(bs_sprice) from (select bs_sprice from booksale order by bs_id)")),
             QStringLiteral("3.34,3.33,3.33"));

    QList<SaleInfo> list;
    QVERIFY(sales.QuerySales(list, -1, QString(), QString(), QString(), QString()).Ok());
    QCOMPARE(list.size(), 3);
    // Sorted by id so that list[0] is the first copy, the one that carries the odd cent.
    std::sort(list.begin(), list.end(), [](const SaleInfo& a, const SaleInfo& b) { return a.id < b.id; });
    SaleInfo sale = list[0];
    QCOMPARE(sale.status, 0);
    QCOMPARE(sale.memName, QStringLiteral("张三"));
    QCOMPARE(sale.title, QStringLiteral("围城"));
    QCOMPARE(sale.barcode, QStringLiteral("B1"));
    QCOMPARE(sale.saleOperName, QStringLiteral("admin"));
    QCOMPARE(sale.amount, Money::FromCents(334));

    // The refund is booked as given and is not capped by the price: 20 yuan goes back here for a
    // copy sold at 3.34.
    sale.refund = Money::FromYuan(20);
    sale.returnTime = QStringLiteral("2026-05-20 10:05");
    sale.returnOperId = 1;
    sale.reason = QStringLiteral("破损");
    QVERIFY(sales.ReturnSale(sale).Ok());
    QCOMPARE(Counter("book_iscs", book), 2);
    // AddSale writes no ledger row itself, so the refund is the only row there and these selects
    // need no condition.
    QCOMPARE(Scalar(QStringLiteral("select action from liushui")).toInt(), LedgerAction::kRefund);
    QCOMPARE(Scalar(QStringLiteral("select xianjin from liushui")).toDouble(), 20.0);
    QCOMPARE(Scalar(QStringLiteral("select mem_id from liushui")).toInt(), member);
    QCOMPARE(Scalar(QStringLiteral("select memo from liushui")), QStringLiteral("退货 围城 图书"));
    // a sale is returned once: no second copy back, no second refund
    const DbStatus again = sales.ReturnSale(sale);
    QCOMPARE(again.code, DbStatus::kFailed);
    QCOMPARE(again.reason, QStringLiteral("该售书记录已经退货"));
    QCOMPARE(Counter("book_iscs", book), 2);
    QCOMPARE(Rows("liushui"), 1);

    list.clear();
    QVERIFY(sales.QuerySales(list, -1, QString(), QString(), QString(), QString()).Ok());
    std::sort(list.begin(), list.end(), [](const SaleInfo& a, const SaleInfo& b) { return a.id < b.id; });
    QCOMPARE(list[0].status, 1);
    QCOMPARE(list[0].refund, Money::FromYuan(20));
    QCOMPARE(list[0].returnTime, QStringLiteral("2026-05-20 10:05"));
    QCOMPARE(list[0].reason, QStringLiteral("破损"));
    QCOMPARE(list[0].returnOperName, QStringLiteral("admin"));
    // the other two copies stay sold
    QCOMPARE(list[1].status, 0);
    QCOMPARE(list[2].status, 0);
}

void TestCirculationStore::querySalesFilters_data()
{
    // sales: 1 张三/围城 (returned), 2 李四/活着, 3 non-member/围城
    QTest::addColumn<int>("hide");
    QTest::addColumn<QString>("member");
    QTest::addColumn<QString>("book");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QList<int>>("sales");
    const QString none;
    QTest::newRow("all") << -1 << none << none << none << none << QList<int>{1, 2, 3};
    QTest::newRow("hide returned") << 0 << none << none << none << none << QList<int>{2, 3};
    QTest::newRow("member pinyin") << -1 << QStringLiteral("zs") << none << none << none << QList<int>{1};
    QTest::newRow("book title") << -1 << none << QStringLiteral("围") << none << none << QList<int>{1, 3};
    QTest::newRow("quote is a value") << -1 << QStringLiteral("'") << none << none << none << QList<int>{};
    // typed wildcards are characters
    QTest::newRow("underscore is a character") << -1 << QStringLiteral("_") << QStringLiteral("_") << none << none
                                               << QList<int>{};
    QTest::newRow("percent is a character") << -1 << none << QStringLiteral("w%") << none << none << QList<int>{};
    // wc is the pinyin code of 围城, sold in sales 1 and 3. Sale 1 has been returned and is hidden,
    // which leaves 3.
    QTest::newRow("book and hidden") << 0 << none << QStringLiteral("wc") << none << none << QList<int>{3};
    // Sales 2 and 3 lie exactly on the two bounds and are both listed. This differs from the loan
    // filter, where both bounds are exclusive when both are set.
    QTest::newRow("dates inclusive") << -1 << none << none << QStringLiteral("2026-05-20 11:00:00")
                                     << QStringLiteral("2026-05-20 12:00:00") << QList<int>{2, 3};
}

void TestCirculationStore::querySalesFilters()
{
    QFETCH(int, hide);
    QFETCH(QString, member);
    QFETCH(QString, book);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QList<int>, sales);
    const int zs = AddMember(QStringLiteral("C1"), QStringLiteral("张三"), QStringLiteral("zs"));
    const int ls = AddMember(QStringLiteral("C2"), QStringLiteral("李四"), QStringLiteral("ls"));
    // Built by hand because AddBook does not set the pinyin code that the book filter is tested
    // with.
    BookRecord wc;
    wc.name = QStringLiteral("围城");
    wc.tiaoma = QStringLiteral("B1");
    wc.pym = QStringLiteral("wc");
    wc.num = 10;
    QVERIFY(BookStore(Db()).InsertBook(wc).Ok());
    const int hz = AddBook(QStringLiteral("活着"), QStringLiteral("B2"));
    SaleStore store(Db());
    QVERIFY(store.AddSale(wc.id, zs, Money::FromYuan(10), 1, 1).Ok());
    QVERIFY(store.AddSale(hz, ls, Money::FromYuan(10), 1, 1).Ok());
    // A sale to a non-member has no member row to join to, yet it must still appear in the list.
    QVERIFY(store.AddSale(wc.id, -1, Money::FromYuan(10), 1, 1).Ok());
    // sale times are the column default: set them for the date filter
    for (int id = 1; id <= 3; ++id)
        QCOMPARE(Db().Execute(QStringLiteral("update booksale set bs_sdate=? where bs_id=?"),
                              {QStringLiteral("2026-05-20 %1:00:00").arg(9 + id, 2, 10, QLatin1Char('0')), id}),
                 0);
    // ReturnSale does not need a record loaded by QuerySales; the ids, the refund and the operator
    // are enough.
    SaleInfo first;
    first.id = 1;
    first.bookId = wc.id;
    first.memberId = zs;
    first.refund = Money::FromYuan(5);
    first.returnOperId = 1;
    QVERIFY(store.ReturnSale(first).Ok());

    QList<SaleInfo> out;
    QVERIFY(store.QuerySales(out, hide, member, book, from, to).Ok());
    QList<int> ids;
    for (const SaleInfo& s : out)
        ids.append(s.id);
    QCOMPARE(ids, sales);
}

void TestCirculationStore::failedStepLeavesNothingBehind_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("reason");
    // The two add operations wrap the database's text in a sentence of their own, while the two
    // returns pass it on bare.
    QTest::newRow("add loan") << QStringLiteral("AddLoan") << QStringLiteral("更新图书借出册数时失败，原因：boom");
    QTest::newRow("return loan") << QStringLiteral("ReturnLoan") << QStringLiteral("boom");
    QTest::newRow("add sale") << QStringLiteral("AddSale") << QStringLiteral("记录图书卖出信息时出错：boom");
    QTest::newRow("return sale") << QStringLiteral("ReturnSale") << QStringLiteral("boom");
}

void TestCirculationStore::failedStepLeavesNothingBehind()
{
    QFETCH(QString, operation);
    QFETCH(QString, reason);
    const int member = AddMember(QStringLiteral("C1"), QStringLiteral("张三"), QStringLiteral("zs"));
    const int book = AddBook(QStringLiteral("围城"), QStringLiteral("B1"));
    // This loan and the sale below are made before the fault is set, so the two return operations
    // have something to work on.
    LoanInfo loan = Lend(member, book);
    SaleStore sales(Db());
    QVERIFY(sales.AddSale(book, member, Money::FromYuan(30), 2, 1).Ok());
    // Covers every table the four operations write to: the counts reveal stray rows, the joined
    // lists a changed status or return time, and the last line the book's counters. That line has
    // no condition because the test has a single book.
    const auto Snapshot = [&]() {
        return QStringList{Scalar(QStringLiteral("select count(*) from bookBrow")),
                           Scalar(QStringLiteral("select group_concat(bookbor_bookstau) from bookBrow")),
                           Scalar(QStringLiteral("select group_concat(bookbor_dhsrq) from bookBrow")),
                           Scalar(QStringLiteral("select count(*) from booksale")),
                           Scalar(QStringLiteral("select group_concat(bs_zht) from booksale")),
                           Scalar(QStringLiteral("select count(*) from liushui")),
                           Scalar(QStringLiteral("select book_ijcs||','||book_ijccs||','||book_iscs from bookInfo"))};
    };
    const QStringList before = Snapshot();
    // Each of the four operations changes a counter in bookInfo besides writing to its own table.
    // Failing that one update shows whether the other writes are undone with it.
    Fail("UPDATE", "bookInfo");

    DbStatus st;
    if (operation == QLatin1String("AddLoan")) {
        LoanInfo another;
        another.memberId = member;
        another.bookId = book;
        another.borrowTime = NowText();
        st = LoanStore(Db()).AddLoan(another);
        // A failed AddLoan must not leave the caller with the id of a row that was rolled back.
        QCOMPARE(another.id, 0);
    } else if (operation == QLatin1String("ReturnLoan")) {
        st = LoanStore(Db()).ReturnLoan(loan);
    } else if (operation == QLatin1String("AddSale")) {
        st = sales.AddSale(book, member, Money::FromYuan(30), 1, 1);
    } else {
        // The remaining case is ReturnSale, for the first of the two copies sold above. It would
        // also write a refund to the ledger, which the snapshot counts.
        SaleInfo sale;
        sale.id = 1;
        sale.bookId = book;
        sale.memberId = member;
        sale.refund = Money::FromYuan(15);
        sale.returnOperId = 1;
        st = sales.ReturnSale(sale);
    }
    QCOMPARE(st.code, DbStatus::kFailed);
    QCOMPARE(st.reason, reason);
    QCOMPARE(Snapshot(), before);

    // the same operation goes through once the fault is gone, the connection fit for it
    QCOMPARE(Db().Execute(QStringLiteral("DROP TRIGGER t")), 0);
    if (operation == QLatin1String("ReturnLoan")) {
        QVERIFY(LoanStore(Db()).ReturnLoan(loan).Ok());
        QCOMPARE(Counter("book_ijcs", book), 0);
    }
}

void TestCirculationStore::memberCountersMove()
{
    const int member = AddMember(QStringLiteral("C1"), QStringLiteral("张三"), QStringLiteral("zs"));
    const int other = AddMember(QStringLiteral("C2"), QStringLiteral("李四"), QStringLiteral("ls"));
    AccountStore store(Db());
    // Starting from 100 and 10, one deduction of 12.50 leaves 87.50, one used loan leaves 9, and
    // two calls to AddReadCount take that counter from 0 to 2.
    QVERIFY(store.DeductBalance(member, Money::FromText(QStringLiteral("12.5"))).Ok());
    QVERIFY(store.UseOneLoanCount(member).Ok());
    QVERIFY(store.AddReadCount(member).Ok());
    QVERIFY(store.AddReadCount(member).Ok());
    QCOMPARE(Scalar(QStringLiteral("select mem_zhye from member where mem_id=?"), {member}).toDouble(), 87.5);
    QCOMPARE(Scalar(QStringLiteral("select mem_leftTimes from member where mem_id=?"), {member}).toInt(), 9);
    QCOMPARE(Scalar(QStringLiteral("select mem_jycs from member where mem_id=?"), {member}).toInt(), 2);
    // The second member's row must be untouched, which shows that the updates are limited to the
    // given id. 100.0 is how SQLite turns a real number into text.
    QCOMPARE(Scalar(QStringLiteral("select mem_zhye||','||mem_leftTimes||','||mem_jycs from member where mem_id=?"),
                    {other}),
             QStringLiteral("100.0,10,0"));

    // a top-up adds to the balance as stored (another counter spent 0.10
    // meanwhile), books the payment and reads the result back
    QCOMPARE(Db().Execute(QStringLiteral("update member set mem_zhye=mem_zhye-0.1 where mem_id=?"), {member}), 0);
    Money balance;
    // 87.50 less the 0.10 is 87.40, and the top-up of 0.30 makes 87.70. The stored value is then
    // compared as text, so a floating-point tail such as 87.69999 would be noticed.
    QVERIFY(store.TopUp(member, Money::FromText(QStringLiteral("0.30")), Money(), 1, balance).Ok());
    QCOMPARE(balance, Money::FromText(QStringLiteral("87.70")));
    QCOMPARE(Scalar(QStringLiteral("select mem_zhye from member where mem_id=?"), {member}), QStringLiteral("87.7"));
    // No condition is needed, as the deduction and the counters above book nothing in the ledger;
    // the top-up is the only entry.
    QCOMPARE(Scalar(QStringLiteral("select action||'|'||xianjin||'|'||memo from liushui")), QStringLiteral("1|0.3|会员充值"));
}

void TestCirculationStore::failuresCarryTheirTexts()
{
    const int member = AddMember(QStringLiteral("C1"), QStringLiteral("张三"), QStringLiteral("zs"));
    const int book = AddBook(QStringLiteral("围城"), QStringLiteral("B1"));
    Fail("UPDATE", "member");
    DbStatus st = AccountStore(Db()).AddReadCount(member);
    QCOMPARE(st.code, DbStatus::kFailed);
    QCOMPARE(st.reason, QStringLiteral("修改借阅次数失败，原因：boom"));
    QCOMPARE(Db().Execute(QStringLiteral("DROP TRIGGER t")), 0);

    Fail("INSERT", "bookBrow");
    LoanInfo loan;
    loan.memberId = member;
    loan.bookId = book;
    st = LoanStore(Db()).AddLoan(loan);
    QCOMPARE(st.reason, QStringLiteral("插入借书记录时失败，原因：boom"));
    // The loan row could not be written, so the book must not count as lent either.
    QCOMPARE(Counter("book_ijcs", book), 0);
    QCOMPARE(Db().Execute(QStringLiteral("DROP TRIGGER t")), 0);

    Fail("INSERT", "liushui");
    LedgerEntry e;
    // The amount matters: an entry without money is skipped and reported as Ok, and would never
    // reach the trigger.
    e.cash = Money::FromYuan(1);
    QCOMPARE(LedgerStore(Db()).AppendLedger(e).reason, QStringLiteral("boom"));
    QCOMPARE(Db().Execute(QStringLiteral("DROP TRIGGER t")), 0);

    // a load that fails keeps the list and wraps the reason
    QCOMPARE(Db().Execute(QStringLiteral("DROP TABLE shujia")), 0);
    // One dummy element goes in, so the size check below can tell an untouched list from one that
    // was cleared before the query failed.
    QList<LoanInfo> out{LoanInfo()};
    st = LoanStore(Db()).QueryLoans(out, LoanFilter());
    QCOMPARE(st.code, DbStatus::kFailed);
    QVERIFY(st.reason.startsWith(QStringLiteral("借书信息获取失败,错误原因：\r\nno such table")));
    QCOMPARE(out.size(), 1);
    // The result is empty, just as for a book with no open loan; the reason in st is what marks
    // this as a failure.
    QVERIFY(!LoanStore(Db()).FindOpenLoanOfBook(book, &st).has_value());
    QVERIFY(st.reason.startsWith(QStringLiteral("借书信息获取失败,错误原因：\r\n")));
    // CountOpenLoans reads bookBrow, so this table has to go as well to make the count fail.
    QCOMPARE(Db().Execute(QStringLiteral("DROP TABLE bookBrow")), 0);
    int count = 0;
    st = LoanStore(Db()).CountOpenLoans(member, count);
    QVERIFY(st.reason.startsWith(QStringLiteral("失败,错误原因：\r\n")));
}

// Nothing here uses widgets, so the test runs on a QCoreApplication and needs no display.
QTEST_GUILESS_MAIN(TestCirculationStore)
#include "tst_circulationstore.moc"
