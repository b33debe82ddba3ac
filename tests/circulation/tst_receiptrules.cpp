/*
 * Runs carts through a real settlement on a throwaway data folder and compares the receipt with
 * the tables and with the copy read back from the receipt store. Each test fills a MemberCart,
 * builds a PayState for the bill and hands both to Settle(), which books the cart and then has
 * ReceiptRules build and keep the receipt from what was booked. The tests share the folder, the
 * fixed clock and the serving operator that init() sets up anew. Rows and carts must be ready
 * before Settle(), since the expected dates and balances come from the file at that moment.
 */
#include "TestSupport.h"

#include "audit/AuditDb.h"
#include "audit/AuditLog.h"
#include "catalogue/BookStore.h"
#include "circulation/LoanStore.h"
#include "circulation/PayState.h"
#include "circulation/ReceiptRules.h"
#include "common/Clock.h"
#include "membership/MemberStore.h"
#include "session/SysParmStore.h"

#include <QDir>
#include <QTest>

// The receipt made from a real settlement: what it says against what the
// tables hold afterwards, and where it is kept.
class TestReceiptRules : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every test function and cleanup() after it, also when the test
    // failed, so no test sees another's rows.
    void init();
    void cleanup()
    {
        Clock::Reset();
        // The notice belongs to the process, and one test installs a lambda that refers to its own
        // local list. It has to be gone before another test can trigger it.
        Audit::SetFailureNotice({});
        m_folder.reset();
    }

    void aMembersCartAsSettled();
    void aWalkInBuyer();
    void loansOnlyHaveNoLedgerRow();
    void aReturnThatFailedIsNotOnTheReceipt();
    void aReceiptThatCannotBeKeptIsToldAndStillPrinted();

private:
    CDBLocal& Db() { return m_folder->Db(); }
    QString Q(const QString& sql) { return m_folder->Scalar(sql); }
    // The record is returned after the insert because callers need its id, for the loan, the cart
    // and the expected texts.
    BookRecord Book(const QString& title, const QString& barcode = QString())
    {
        BookRecord b;
        b.name = title;
        b.tiaoma = barcode;
        b.num = 3;
        // QVERIFY leaves the function with a bare return, which a function with a result can't
        // contain, so it sits in a lambda. A failure is recorded, but the helper itself runs on.
        [&] { QVERIFY(BookStore(Db()).InsertBook(b)); }();
        return b;
    }
    // Puts a loan of member 1 straight into the file, with the due date as given rather than
    // worked out from the member type.
    LoanInfo OpenLoan(const QString& title, const QString& due)
    {
        LoanInfo loan;
        loan.memberId = 1;
        loan.bookId = Book(title, QStringLiteral("T-") + title).id;
        loan.dueDate = due;
        loan.title = title;
        loan.barcode = QStringLiteral("T-") + title;
        [&] { QVERIFY(LoanStore(Db()).AddLoan(loan)); }();
        return loan;
    }
    // Reads member 1 from the file at the moment of the call, so rows the cart should reflect must
    // be written first.
    MemberCart Member()
    {
        MemberCart cart;
        [&] { QVERIFY(MemberStore(Db()).LoadMemberCartById(1, cart)); }();
        return cart;
    }
    // Settles as the dialog does, from its payment state, and keeps the receipt.
    std::optional<Receipt> Settle(MemberCart& cart, PayState& state)
    {
        const Outcome<Settlement::Taken> out =
            Settlement(Db()).Settle(cart, state.Settled(), m_serving.id, m_serving.name);
        // A refused settlement gives no receipt; callers test the optional before they read
        // through it.
        if (!out.done)
            return std::nullopt;
        // The lines come from the settlement's record, not from the cart, so an entry that could
        // not be booked stays off the receipt.
        return ReceiptRules(Db()).Keep(cart.member, out.record, ReceiptPayment::Of(state), m_serving);
    }
    static Money M(const char* text) { return Money::FromText(QString::fromLatin1(text)); }

    std::unique_ptr<TestDataFolder> m_folder;
    CurrentOperator m_serving;
};

void TestReceiptRules::init()
{
    m_folder = std::make_unique<TestDataFolder>();
    // The failure notice is told once per run, and the tests share one process, so its state is
    // put back before each test.
    Audit::ResetFailureNotice();
    Clock::SetNow(QDateTime(QDate(2024, 3, 1), QTime(10, 0, 7)));
    m_serving.id = 2;
    m_serving.name = QStringLiteral("小李");
    // The 5 in the member type is the loan period in days that the due dates below rest on: lent
    // on 2024-03-01, due 2024-03-06. The member starts with 5 in his account.
    QCOMPARE(Db().Execute(QStringLiteral(
                 "insert into membertype(mem_type_id,mem_type_mc,mem_type_sfmoshi,mem_type_cssj) values(1,'月卡',0,5);"
                 "insert into member(mem_id,mem_cId,mem_xm,mem_type_id,mem_zhuangtai,mem_dgqsj,mem_zhye) "
                 "values(1,'A01','张三',1,0,'2025-01-01',5);")),
             0);
    QVERIFY(SysParmStore(Db()).WriteRows({{SysParmStore::kLibraryName, QStringLiteral("书香小馆")},
                                          {SysParmStore::kAddress, QStringLiteral("东城路8号")},
                                          {SysParmStore::kContact, QStringLiteral("王")},
                                          {SysParmStore::kPhone, QStringLiteral("010-1234")}}));
}

// One entry of each kind, borrow, renew, return and buy, so that every form of receipt line is
// seen beside the full payment.
void TestReceiptRules::aMembersCartAsSettled()
{
    const BookRecord lent = Book(QStringLiteral("边城"), QStringLiteral("978711"));
    const BookRecord sold = Book(QStringLiteral("围城"));  // no barcode typed
    const LoanInfo renewed = OpenLoan(QStringLiteral("家"), QStringLiteral("2024-03-04"));
    // Due the day before the leap day, so already late on 2024-03-01. The fee is set by hand on
    // the next line.
    LoanInfo back = OpenLoan(QStringLiteral("呐喊"), QStringLiteral("2024-02-28"));
    back.fee = M("0.80");
    MemberCart cart = Member();
    cart.member.balance = M("99");  // stale: the balance left is read after the commit
    cart.entries << CartEntry::Borrow(lent) << CartEntry::Renew(renewed) << CartEntry::Return(back)
                 << CartEntry::Buy(sold, 2, M("24"));
    // 24.80: 0.80 rounded off, 5 from the account, 20 handed over for 19
    PayState state(M("24.80"), M("5"), {});
    state.CashEdited(M("20"));
    const std::optional<Receipt> r = Settle(cart, state);
    QVERIFY(r);

    QCOMPARE(r->time, QStringLiteral("2024-03-01 10:00:07"));
    QCOMPARE(r->libraryName + r->address + r->phone, QStringLiteral("书香小馆东城路8号010-1234"));
    QCOMPARE(r->operId, 2);
    QCOMPARE(r->operName, QStringLiteral("小李"));
    QCOMPARE(r->memberId, 1);
    QCOMPARE(r->cardNo + r->memberName, QStringLiteral("A01张三"));
    QCOMPARE(r->lines.size(), 4);
    // Flattens a line to kind, title, barcode, due date, amount and quantity. A line without a
    // charge shows "-", which keeps it apart from a charge of 0.00.
    const auto line = [&r](int i) {
        const ReceiptLine& l = r->lines[i];
        return QStringLiteral("%1|%2|%3|%4|%5|%6").arg(l.kind, l.title, l.barcode, l.due,
                                                       l.charged ? l.amount.Text() : QStringLiteral("-"))
            .arg(l.quantity);
    };
    // due dates as the settlement stored them
    QCOMPARE(Q(QStringLiteral("select bookbor_dyhrq from bookbrow where bookbor_tsid=%1").arg(lent.id)),
             QStringLiteral("2024-03-06"));
    // A renewal counts from the old due date, not from today: 2024-03-04 plus 5 days is
    // 2024-03-09.
    QCOMPARE(Q(QStringLiteral("select bookbor_dyhrq from bookbrow where bookbor_lsh=%1").arg(renewed.id)),
             QStringLiteral("2024-03-09"));
    QCOMPARE(line(0), QStringLiteral("借书|边城|978711|2024-03-06|-|0"));
    QCOMPARE(line(1), QStringLiteral("续借|家|T-家|2024-03-09|-|0"));
    QCOMPARE(line(2), QStringLiteral("还书|呐喊|T-呐喊||0.80|0"));
    // A book without a barcode shows its id instead, padded with zeros to eight digits: id 7 would
    // read 00000007.
    QCOMPARE(line(3), QStringLiteral("买书|围城|%1||24.00|2").arg(sold.id, 8, 10, QLatin1Char('0')));
    QCOMPARE(r->total, M("24.80"));
    QCOMPARE(r->rounding, M("0.80"));
    QCOMPARE(r->payable, M("24"));
    QCOMPARE(r->account, M("5"));
    QCOMPARE(r->cash, M("20"));
    QCOMPARE(r->change, M("1"));
    // 5 in the file less the 5 taken from the account, whatever the stale 99 in the cart says.
    QCOMPARE(r->balance, Money());
    QCOMPARE(r->ledgerId, Q(QStringLiteral("select ls_ID from liushui")).toInt());
    QVERIFY(r->ledgerId > 0);

    // kept as built
    std::optional<Receipt> kept;
    // A second store reads the audit file afresh, so this compares what was written and not an
    // object still in memory.
    QVERIFY(ReceiptStore(AuditDb::PathIn(m_folder->Folder())).FindByLedger(r->ledgerId, kept));
    QVERIFY(kept);
    QVERIFY(r->id > 0);
    QCOMPARE(*kept, *r);
}

void TestReceiptRules::aWalkInBuyer()
{
    MemberCart cart = MemberCart::WalkIn(1);
    cart.entries << CartEntry::Buy(Book(QStringLiteral("子夜")), 1, M("12.50"));
    PayState state(M("12.50"), Money(), {});
    const std::optional<Receipt> r = Settle(cart, state);
    QVERIFY(r);
    QVERIFY(r->WalkIn());
    QCOMPARE(r->memberName, QStringLiteral("非会员"));
    QCOMPARE(r->cardNo, QString());
    QCOMPARE(r->account, Money());
    // Payable in whole yuan: 12.50 loses its 0.50, and with no account to draw on the remaining 12
    // is cash.
    QCOMPARE(r->cash, M("12"));
    QCOMPARE(r->balance, Money());
    QCOMPARE(r->lines.size(), 1);
    Receipt kept;
    QVERIFY(ReceiptStore(AuditDb::PathIn(m_folder->Folder())).Load(r->id, kept));
    // A walk-in is stored under member id -1.
    QCOMPARE(kept.memberId, -1);
}

// With nothing to charge no ledger row is written and ledgerId stays 0, so the receipt is looked
// up by its day here instead of by ledger.
void TestReceiptRules::loansOnlyHaveNoLedgerRow()
{
    MemberCart cart = Member();
    cart.entries << CartEntry::Borrow(Book(QStringLiteral("春"))) << CartEntry::Borrow(Book(QStringLiteral("秋")));
    PayState state(Money(), M("5"), {});
    const std::optional<Receipt> r = Settle(cart, state);
    QVERIFY(r);
    QCOMPARE(Q(QStringLiteral("select count(*) from liushui")), QStringLiteral("0"));
    QCOMPARE(r->ledgerId, 0);
    QCOMPARE(r->total, Money());
    QCOMPARE(r->cash, Money());
    QCOMPARE(r->balance, M("5"));
    QList<Receipt> today;
    QVERIFY(ReceiptStore(AuditDb::PathIn(m_folder->Folder())).LoadDay(QDate(2024, 3, 1), today));
    QCOMPARE(today.size(), 1);
    QCOMPARE(today.first().lines.size(), 2);
    QCOMPARE(today.first().lines[1].due, QStringLiteral("2024-03-06"));
}

void TestReceiptRules::aReturnThatFailedIsNotOnTheReceipt()
{
    LoanInfo back = OpenLoan(QStringLiteral("家"), QStringLiteral("2024-02-20"));
    back.fee = M("3.50");
    MemberCart cart = Member();
    cart.entries << CartEntry::Return(back) << CartEntry::Buy(Book(QStringLiteral("秋")), 1, M("10"));
    // Must come after the cart is filled and before Settle(): the cart still holds a loan that the
    // file now says is closed.
    QCOMPARE(Db().Execute(QStringLiteral("update bookBrow set bookbor_bookstau=1")), 0);  // returned elsewhere
    PayState state(M("13.50"), M("5"), {});  // 13 payable: 5 from the account, 8 in cash
    const std::optional<Receipt> r = Settle(cart, state);
    QVERIFY(r);
    QCOMPARE(r->lines.size(), 1);
    QCOMPARE(r->lines.first().kind, QStringLiteral("买书"));
    // the bill as booked: 10, taken off the account first
    QCOMPARE(r->total, M("10"));
    QCOMPARE(r->rounding, Money());
    QCOMPARE(r->payable, M("10"));
    // The cash of 8 was already handed over, so the missing 3 comes off the account's share: 5
    // becomes 2, and 5 - 2 leaves a balance of 3.
    QCOMPARE(r->account, M("2"));
    QCOMPARE(r->cash, M("8"));
    QCOMPARE(r->balance, M("3"));
}

void TestReceiptRules::aReceiptThatCannotBeKeptIsToldAndStillPrinted()
{
    QStringList told;
    Audit::SetFailureNotice([&told](const QString& text) { told << text; });
    QVERIFY(QDir(m_folder->Folder()).mkdir(QStringLiteral("audit.db")));  // the file cannot be opened
    // Two settlements, because the second failure must stay silent while its receipt is still
    // made.
    for (const char* title : {"春", "秋"}) {
        MemberCart cart = Member();
        cart.entries << CartEntry::Buy(Book(QString::fromUtf8(title)), 1, M("3"));
        PayState state(M("3"), Money(), {});  // in cash
        const std::optional<Receipt> r = Settle(cart, state);
        QVERIFY(r);
        // Id 0 marks a receipt that was not kept; its lines and amounts are filled in as usual.
        QCOMPARE(r->id, 0);
        QCOMPARE(r->lines.first().title, QString::fromUtf8(title));
        QCOMPARE(r->cash, M("3"));
        QCOMPARE(r->balance, M("5"));
    }
    QCOMPARE(told.size(), 1);  // once per run
    QVERIFY2(told.first().startsWith(QStringLiteral("操作记录无法写入：")), qPrintable(told.first()));
    // the settlements stand
    QCOMPARE(Q(QStringLiteral("select count(*)||'|'||(select mem_zhye from member) from liushui")), QStringLiteral("2|5.0"));
}

// No widgets are used, so a core application is enough. The moc file is included because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestReceiptRules)
#include "tst_receiptrules.moc"
