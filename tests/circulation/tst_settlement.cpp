/*
 * Runs whole carts through Settlement::Settle against a real database and reads the tables back
 * with SQL. Each case starts from init(), which makes a new data folder, stops the clock at
 * 2024-03-01 10:00 and inserts member 1 with 5 uses and a balance of 5. A case then adds books,
 * loads the cart, often changes the database behind the cart's back, and settles. The checks cover
 * both sides: what a successful settlement writes, and that a refused one leaves the tables and
 * the cart as they were.
 */
#include "TestSupport.h"

#include "catalogue/BookStore.h"
#include "circulation/LoanStore.h"
#include "circulation/Settlement.h"
#include "common/Clock.h"
#include "membership/CouponStore.h"
#include "membership/MemberEvents.h"
#include "membership/MemberStore.h"

#include <QSignalSpy>
#include <QTest>

// A cart recorded in one go, judged by what bookBrow, bookInfo, BookSale,
// liushui, member and coupons hold afterwards.
class TestSettlement : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup()
    {
        // The clock setting is shared by the whole process, so it is put back here rather than
        // left to whatever runs next.
        Clock::Reset();
        m_folder.reset();
    }

    void loansOnlyWriteNoLedgerRow();
    void mixedCartIsPaidFromBalanceAndCash();
    void aFailingLoanLeavesNothing();
    void aCopyTakenMeanwhileFailsTheSettlement_data();
    void aCopyTakenMeanwhileFailsTheSettlement();
    void balanceSpentMeanwhileIsRefused();
    void aReturnThatFailsIsReportedAndTheRestGoesOn_data();
    void aReturnThatFailsIsReportedAndTheRestGoesOn();
    void aFailedReturnTakesItsFeeOffTheCashWhenTheAccountPaidLess();
    void membershipRenewalIsStored_data();
    void membershipRenewalIsStored();
    void aDiscountedSaleStoresTheAmountCharged();
    void theMemberIsAnnouncedOnlyAfterTheCommit();
    void couponIsSpentWithTheCart();

private:
    CDBLocal& Db() { return m_folder->Db(); }
    QString Q(const QString& sql) { return m_folder->Scalar(sql); }
    int Book(const QString& title, int copies)
    {
        BookRecord b;
        b.name = title;
        b.num = copies;
        b.dingjia = Money::FromYuan(12);
        // QVERIFY leaves its function with a plain return, which a function returning int does not
        // allow, hence the lambda. A failure is recorded, but the helper itself carries on.
        [&] { QVERIFY(BookStore(Db()).InsertBook(b)); }();
        // InsertBook fills in b.id, so this must come after it. Callers can write
        // m_books.value(Book(...)) because the argument is evaluated, and the entry added, before
        // value() looks it up.
        m_books.insert(b.id, b);
        return b.id;
    }
    // Reads member 1 as the database holds him now. Later changes made by SQL do not reach the
    // returned cart, and the cases about other counters rely on that.
    MemberCart Cart()
    {
        MemberCart cart;
        [&] { QVERIFY(MemberStore(Db()).LoadMemberCartById(1, cart)); }();
        return cart;
    }
    // Takes the cart by reference because a successful settlement empties it. The 1 is the
    // operator's id, which turns up as Oper_id in liushui.
    Outcome<Settlement::Taken> Settle(MemberCart& cart, const SettlementPayment& pay = {})
    {
        return Settlement(Db()).Settle(cart, pay, 1, QStringLiteral("admin"));
    }
    // One line for the whole state: loans|sales|ledger rows|uses left/balance/loans counted.
    // Untouched after init() it reads 0|0|0|5/5.0/0. In SQL a null in any part makes the entire
    // text null, so each of these columns must hold a value.
    QString Counts()
    {
        return Q(QStringLiteral("select (select count(*) from bookbrow)||'|'||(select count(*) from BookSale)||'|'||"
                                "(select count(*) from liushui)||'|'||(select mem_leftTimes||'/'||mem_zhye||'/'||mem_jycs "
                                "from member where mem_id=1)"));
    }

    std::unique_ptr<TestDataFolder> m_folder;
    QHash<int, BookRecord> m_books;
};

void TestSettlement::init()
{
    // Must come first, as Db() works through this folder; replacing it also drops the tables and
    // temporary triggers of the previous case.
    m_folder = std::make_unique<TestDataFolder>();
    Clock::SetNow(QDateTime(QDate(2024, 3, 1), QTime(10, 0)));
    m_books.clear();
    // The member type carries two numbers used below: loans fall due 5 days after the clock's
    // date, and one renewal period adds 10 uses.
    QCOMPARE(Db().Execute(QStringLiteral(
                 "insert into membertype(mem_type_id,mem_type_mc,mem_type_sfmoshi,mem_type_cssj,mem_type_totalCount) "
                 "values(1,'十次卡',1,5,10);"
                 "insert into member(mem_id,mem_cId,mem_xm,mem_type_id,mem_zhuangtai,mem_dgqsj,mem_leftTimes,mem_zhye) "
                 "values(1,'A','张三',1,0,'2025-01-01',5,5);")),
             0);
}

void TestSettlement::loansOnlyWriteNoLedgerRow()
{
    MemberCart cart = Cart();
    for (const char* title : {"一", "二", "三"})
        cart.entries << CartEntry::Borrow(m_books.value(Book(QString::fromUtf8(title), 1)));
    const Outcome<Settlement::Taken> out = Settle(cart);
    QVERIFY(out.done);
    QVERIFY(out.notices.isEmpty());
    // Success empties the cart; the failing cases check that the entries are still there.
    QVERIFY(cart.entries.isEmpty());
    // three loans, one use of the count card, three reads, no money
    QCOMPARE(Counts(), QStringLiteral("3|0|0|4/5.0/3"));
    // Each loan holds the clock's time, a due date five days later and state 2, which means still
    // out.
    QCOMPARE(Q(QStringLiteral("select group_concat(bookbor_djcrq||'>'||bookbor_dyhrq||'>'||bookbor_bookstau, ';') from bookbrow")),
             QStringLiteral("2024-03-01 10:00:00>2024-03-06>2;2024-03-01 10:00:00>2024-03-06>2;2024-03-01 10:00:00>2024-03-06>2"));
    QCOMPARE(Q(QStringLiteral("select sum(book_ijcs) from bookInfo")), QStringLiteral("3"));
}

void TestSettlement::mixedCartIsPaidFromBalanceAndCash()
{
    const int lent = Book(QStringLiteral("边城"), 1);
    const int sold = Book(QStringLiteral("围城"), 2);
    const int back = Book(QStringLiteral("家"), 1);
    LoanInfo open;
    open.memberId = 1;
    open.bookId = back;
    open.dueDate = QStringLiteral("2024-03-06");
    // Stored directly, outside any settlement, so that the cart has an open loan to return.
    // AddLoan also fills in open.id, needed for the check of this loan further down.
    QVERIFY(LoanStore(Db()).AddLoan(open));
    open.fee = Money();
    MemberCart cart = Cart();
    cart.entries << CartEntry::Borrow(m_books.value(lent)) << CartEntry::Return(open)
                 << CartEntry::Buy(m_books.value(sold), 1, Money::FromYuan(12));
    SettlementPayment pay;
    pay.account = Money::FromYuan(5);
    pay.cash = Money::FromYuan(7);  // 20 handed over, 13 given back... as the dialog books it
    QVERIFY(Settle(cart, pay).done);
    // The three kinds of entry share one ledger row, and the memo names them in cart order. The
    // money adds up to the purchase alone, 7 + 5 = 12, as the return carries no fee.
    QCOMPARE(Q(QStringLiteral("select action||'|'||xianjin||'|'||zhanghu||'|'||daijinquan||'|'||Oper_id||'|'||memo from liushui")),
             QStringLiteral("0|7.0|5.0|0|1|借书 还书 买书 "));
    // 5 - 5 = 0 on the account and 5 - 1 = 4 uses: only the loan costs a use, not the return or
    // the purchase.
    QCOMPARE(Q(QStringLiteral("select mem_zhye||'/'||mem_leftTimes from member")), QStringLiteral("0.0/4"));
    QCOMPARE(Q(QStringLiteral("select bookbor_bookstau from bookbrow where bookbor_lsh=%1").arg(open.id)), QStringLiteral("1"));
    QCOMPARE(Q(QStringLiteral("select bk_id||'|'||bs_sprice from BookSale")), QStringLiteral("%1|12.0").arg(sold));
}

void TestSettlement::aFailingLoanLeavesNothing()
{
    const int first = Book(QStringLiteral("一"), 1);
    const int second = Book(QStringLiteral("二"), 1);
    // Makes the database itself refuse the loan of the second book, while the purchase of the
    // first would go through. The trigger is temporary and lives only as long as this connection.
    QCOMPARE(Db().Execute(QStringLiteral("CREATE TEMP TRIGGER boom BEFORE INSERT ON bookBrow WHEN new.bookbor_tsid=%1 "
                                         "BEGIN SELECT RAISE(ABORT,'disk full'); END;")
                              .arg(second)),
             0);
    MemberCart cart = Cart();
    // The purchase is valid by itself, so finding no sale afterwards shows that the cart is
    // recorded entirely or not at all.
    cart.entries << CartEntry::Buy(m_books.value(first), 1, Money::FromYuan(3)) << CartEntry::Borrow(m_books.value(second));
    SettlementPayment pay;
    pay.cash = Money::FromYuan(3);
    const Outcome<Settlement::Taken> out = Settle(cart, pay);
    QVERIFY(!out.done);
    QCOMPARE(out.notices.size(), 1);
    QCOMPARE(out.notices[0].title, QStringLiteral("失败"));
    // The failing loan is the second entry, and the message gives it the number 1.
    QVERIFY2(out.notices[0].text.startsWith(QStringLiteral("执行第1条，添加借书记录时失败，失败原因：\r\n")),
             qPrintable(out.notices[0].text));
    QCOMPARE(cart.entries.size(), 2);
    QCOMPARE(Counts(), QStringLiteral("0|0|0|5/5.0/0"));
    // The counters on the books must be rolled back too, not only the rows for loans and sales.
    QCOMPARE(Q(QStringLiteral("select sum(book_ijcs)||'/'||sum(book_iscs) from bookInfo")), QStringLiteral("0/0"));
}

void TestSettlement::aCopyTakenMeanwhileFailsTheSettlement_data()
{
    QTest::addColumn<bool>("buying");
    QTest::addColumn<int>("copies");
    QTest::addColumn<QString>("meanwhile");
    // The placeholder takes the book's id. Marking one copy as lent uses up a single copy, but
    // leaves one of two.
    const QString lent = QStringLiteral("update bookInfo set book_ijcs=1 where book_id=?");
    const QString deleted = QStringLiteral("delete from bookInfo where book_id=?");
    QTest::newRow("loan") << false << 1 << lent;
    QTest::newRow("purchase") << true << 1 << lent;
    QTest::newRow("loan of a deleted book") << false << 1 << deleted;
    QTest::newRow("purchase of a deleted book") << true << 1 << deleted;
    // two wanted, one of the two lent meanwhile: one left is not enough
    QTest::newRow("purchase of two with one left") << true << 2 << lent;
}

void TestSettlement::aCopyTakenMeanwhileFailsTheSettlement()
{
    QFETCH(bool, buying);
    QFETCH(int, copies);
    QFETCH(QString, meanwhile);
    const int last = Book(QStringLiteral("孤本"), copies);
    MemberCart cart = Cart();
    cart.entries << (buying ? CartEntry::Buy(m_books.value(last), copies, Money::FromYuan(12 * copies))
                            : CartEntry::Borrow(m_books.value(last)));
    // another cart settled first and took the only copy, or the book went
    QCOMPARE(Db().Execute(meanwhile, {last}), 0);
    const Outcome<Settlement::Taken> out = Settle(cart);
    QVERIFY(!out.done);
    QCOMPARE(out.notices.value(0).text, QStringLiteral("《孤本》已无可借（可售）册数"));
    QCOMPARE(Counts(), QStringLiteral("0|0|0|5/5.0/0"));
    // Counts rows rather than summing, because a sum over the emptied table of the deleted-book
    // rows would be null instead of 0.
    QCOMPARE(Q(QStringLiteral("select count(*) from bookInfo where book_iscs<>0")), QStringLiteral("0"));
    QCOMPARE(cart.entries.size(), 1);
}

void TestSettlement::balanceSpentMeanwhileIsRefused()
{
    MemberCart cart = Cart();
    cart.entries << CartEntry::Buy(m_books.value(Book(QStringLiteral("围城"), 1)), 1, Money::FromYuan(5));
    QCOMPARE(Db().Execute(QStringLiteral("update member set mem_zhye=3")), 0);  // spent at another counter
    SettlementPayment pay;
    pay.account = Money::FromYuan(5);
    // The cart still believes in a balance of 5, so the payment of 5 fits the cart but not the 3
    // now stored; the stored figure decides.
    const Outcome<Settlement::Taken> out = Settle(cart, pay);
    QVERIFY(!out.done);
    QCOMPARE(out.notices.value(0).text, QStringLiteral("余额付款不能大于账户余额"));
    QCOMPARE(Counts(), QStringLiteral("0|0|0|5/3.0/0"));
}

void TestSettlement::aReturnThatFailsIsReportedAndTheRestGoesOn_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QString>("reason");
    QTest::newRow("returned at another counter")
        << QStringLiteral("update bookBrow set bookbor_bookstau=1") << QStringLiteral("该借阅已经归还");
    // an engine error inside the return: only the return is undone
    QTest::newRow("the engine refuses the return")
        << QStringLiteral("CREATE TEMP TRIGGER boom BEFORE UPDATE ON bookInfo WHEN new.book_ijcs < old.book_ijcs "
                          "BEGIN SELECT RAISE(ABORT,'disk full'); END;")
        << QStringLiteral("disk full");
}

void TestSettlement::aReturnThatFailsIsReportedAndTheRestGoesOn()
{
    QFETCH(QString, meanwhile);
    QFETCH(QString, reason);
    LoanInfo back;
    back.memberId = 1;
    back.bookId = Book(QStringLiteral("家"), 1);
    // Ten days before the clock's date, so the loan is overdue and a fee makes sense.
    back.dueDate = QStringLiteral("2024-02-20");
    back.title = QStringLiteral("家");
    QVERIFY(LoanStore(Db()).AddLoan(back));
    back.fee = Money::FromText(QStringLiteral("3.50"));  // as the cart window priced it
    MemberCart cart = Cart();
    // The return stands first, so the loan and the purchase prove that the settlement went on
    // after it failed.
    cart.entries << CartEntry::Return(back) << CartEntry::Borrow(m_books.value(Book(QStringLiteral("春"), 1)))
                 << CartEntry::Buy(m_books.value(Book(QStringLiteral("秋"), 1)), 1, Money::FromYuan(10));
    QCOMPARE(Db().Execute(meanwhile), 0);
    // 13.50 payable as 13: 5 from the account, 8 in cash
    SettlementPayment pay;
    pay.account = Money::FromYuan(5);
    pay.cash = Money::FromYuan(8);
    const Outcome<Settlement::Taken> out = Settle(cart, pay);
    QVERIFY(out.done);
    QCOMPARE(out.notices.size(), 2);
    QVERIFY2(out.notices[0].text.contains(reason), qPrintable(out.notices[0].text));
    // the failed return's fee is not charged: 10 is due, taken off the account first
    QCOMPARE(out.record.account, Money::FromYuan(2));
    QCOMPARE(out.record.cash, Money::FromYuan(8));
    // The second notice tells the cashier what was really taken, since it differs from the payment
    // entered.
    QVERIFY2(out.notices[1].text.contains(QStringLiteral("余额 2.00 元，现金 8.00 元")), qPrintable(out.notices[1].text));
    QCOMPARE(Q(QStringLiteral("select xianjin||'|'||zhanghu from liushui")), QStringLiteral("8.0|2.0"));
    QCOMPARE(Q(QStringLiteral("select mem_zhye from member")), QStringLiteral("3.0"));
    // the borrow and the purchase are kept, the loan stays open unless closed elsewhere
    QCOMPARE(Q(QStringLiteral("select count(*) from bookbrow where bookbor_tsid<>%1").arg(back.bookId)), QStringLiteral("1"));
    QCOMPARE(Q(QStringLiteral("select count(*) from BookSale")), QStringLiteral("1"));
    QCOMPARE(Q(QStringLiteral("select book_ijcs from bookInfo where book_id=%1").arg(back.bookId)), QStringLiteral("1"));
}

void TestSettlement::aFailedReturnTakesItsFeeOffTheCashWhenTheAccountPaidLess()
{
    LoanInfo gone;
    // No loan was ever stored in this case, so id 99 matches nothing and the return fails.
    gone.id = 99;  // returned elsewhere already
    gone.title = QStringLiteral("家");
    gone.fee = Money::FromYuan(4);
    MemberCart cart = Cart();
    cart.entries << CartEntry::Return(gone)
                 << CartEntry::Buy(m_books.value(Book(QStringLiteral("秋"), 1)), 1, Money::FromText(QStringLiteral("6.80")));
    SettlementPayment pay;  // 10.80 payable as 10
    pay.account = Money::FromYuan(1);
    pay.cash = Money::FromYuan(9);
    // Without the return 6.80 is left, payable as 6, so 4 of the 10 paid is too much. The account
    // can give back only its 1, and the remaining 3 come off the cash.
    const Outcome<Settlement::Taken> out = Settle(cart, pay);
    QVERIFY(out.done);
    // 6 is due now: 1 less on the account, 3 more change
    QCOMPARE(out.record.account, Money());
    QCOMPARE(out.record.cash, Money::FromYuan(6));
    QCOMPARE(Q(QStringLiteral("select xianjin||'|'||zhanghu from liushui")), QStringLiteral("6.0|0.0"));
    QCOMPARE(Q(QStringLiteral("select mem_zhye from member")), QStringLiteral("5.0"));
}

void TestSettlement::membershipRenewalIsStored_data()
{
    QTest::addColumn<QString>("expiry");
    QTest::addColumn<int>("status");
    QTest::newRow("renewed into the future") << QStringLiteral("2025-03-01") << int(MemberStatus::kNormal);
    // the expired status is cleared only when today is before the new expiry
    QTest::newRow("renewed up to today") << QStringLiteral("2024-03-01") << int(MemberStatus::kExpired);
}

void TestSettlement::membershipRenewalIsStored()
{
    QFETCH(QString, expiry);
    QFETCH(int, status);
    MemberCart cart = Cart();
    // Changed in the cart's copy only; the stored row still has the status 0 from init().
    cart.member.status = MemberStatus::kExpired;  // as loaded past his expiry
    cart.member.loanCount = 0;
    MemRenewal renewal;
    renewal.expiry = expiry;
    // Reckoned from the 5 uses the cart was loaded with. The settlement must add the difference of
    // 10 to the stored count, because writing 15 would undo the use spent at the other counter.
    renewal.leftTimes = 15;  // 5 left and one period of 10
    renewal.amount = Money::FromYuan(30);
    cart.entries << CartEntry::Borrow(m_books.value(Book(QStringLiteral("春"), 1))) << CartEntry::Extend(renewal);
    // another counter used one of his loans since his cart was loaded
    QCOMPARE(Db().Execute(QStringLiteral("update member set mem_leftTimes=4")), 0);
    SettlementPayment pay;
    pay.cash = Money::FromYuan(30);
    QVERIFY(Settle(cart, pay).done);
    // 4 + 10 from the renewal − 1 for this settlement's loan; the loan counted
    QCOMPARE(Q(QStringLiteral("select mem_zhuangtai||'|'||mem_dgqsj||'|'||mem_leftTimes||'|'||mem_jycs from member")),
             QStringLiteral("%1|%2|13|1").arg(status).arg(expiry));
    QCOMPARE(Q(QStringLiteral("select xianjin||'|'||memo from liushui")), QStringLiteral("30.0|借书 续期 "));
}

void TestSettlement::aDiscountedSaleStoresTheAmountCharged()
{
    const int book = Book(QStringLiteral("围城"), 3);  // listed at 12
    MemberCart cart = Cart();
    // 2 x 12 = 24 at a factor of 0.8. The sale rows keep the exact 19.20, although only 19 is paid
    // in cash.
    cart.entries << CartEntry::Buy(m_books.value(book), 2, Money::FromText(QStringLiteral("19.20")));
    SettlementPayment pay;
    pay.cash = Money::FromYuan(19);
    QVERIFY(Settle(cart, pay).done);
    // a row per copy, the amount shared between them
    QCOMPARE(Q(QStringLiteral("select group_concat(bs_sprice) from (select bs_sprice from BookSale order by bs_id)")),
             QStringLiteral("9.6,9.6"));
    QCOMPARE(Q(QStringLiteral("select sum(bs_sprice) from BookSale")), QStringLiteral("19.2"));
    QCOMPARE(Q(QStringLiteral("select book_iscs from bookInfo")), QStringLiteral("2"));
}

void TestSettlement::theMemberIsAnnouncedOnlyAfterTheCommit()
{
    // The spy watches the shared MemberEvents instance and has to exist before the first
    // settlement, or an early signal would go unnoticed.
    QSignalSpy announced(&MemberEvents::Instance(), &MemberEvents::MemberChanged);
    MemberCart cart = Cart();
    cart.entries << CartEntry::Borrow(m_books.value(Book(QStringLiteral("春"), 1)));
    // Blocks the update of the member, so this settlement fails at a step inside the transaction
    // and has nothing to announce.
    QCOMPARE(Db().Execute(QStringLiteral("CREATE TEMP TRIGGER boom BEFORE UPDATE ON member BEGIN SELECT RAISE(ABORT,'x'); END;")), 0);
    QVERIFY(!Settle(cart).done);
    QCOMPARE(announced.count(), 0);
    QCOMPARE(Db().Execute(QStringLiteral("DROP TRIGGER boom")), 0);
    // The same cart can be settled again because the failed attempt kept its entries.
    QVERIFY(Settle(cart).done);
    QCOMPARE(announced.count(), 1);
    QCOMPARE(announced[0][0].toInt(), 1);
}

void TestSettlement::couponIsSpentWithTheCart()
{
    CouponInfo coupon;
    coupon.code = QStringLiteral("VIP000004D2");
    coupon.value = Money::FromYuan(10);
    // Fills in coupon.id, which the payment below refers to.
    QVERIFY(CouponStore(Db()).AddCoupon(coupon));
    MemberCart cart = Cart();
    cart.entries << CartEntry::Buy(m_books.value(Book(QStringLiteral("围城"), 1)), 1, Money::FromYuan(12));
    SettlementPayment pay;
    pay.couponValue = Money::FromYuan(10);
    pay.couponId = coupon.id;
    pay.couponCode = coupon.code;
    // The coupon covers 10 of the 12, and cash the rest.
    pay.cash = Money::FromYuan(2);

    // a coupon that cannot be spent keeps everything back, silently
    QCOMPARE(Db().Execute(QStringLiteral("CREATE TEMP TRIGGER boom BEFORE UPDATE ON coupons BEGIN SELECT RAISE(ABORT,'x'); END;")), 0);
    const Outcome<Settlement::Taken> refused = Settle(cart, pay);
    QVERIFY(!refused.done);
    QVERIFY(refused.notices.isEmpty());
    QCOMPARE(Counts(), QStringLiteral("0|0|0|5/5.0/0"));
    QCOMPARE(Db().Execute(QStringLiteral("DROP TRIGGER boom")), 0);

    // Repeats the same cart and payment. It can succeed only if the refused attempt left the
    // coupon unspent.
    QVERIFY(Settle(cart, pay).done);
    QCOMPARE(Q(QStringLiteral("select co_uCostMemId||'|'||co_strCostMemName||'|'||co_strCostDate from coupons")),
             QStringLiteral("1|张三|2024-03-01 10:00:00"));
    QCOMPARE(Q(QStringLiteral("select daijinquan||'|'||xianjin from liushui")), QStringLiteral("10|2.0"));
}

// Nothing here uses widgets, so the tests run with a core application and need no display.
QTEST_GUILESS_MAIN(TestSettlement)
#include "tst_settlement.moc"
