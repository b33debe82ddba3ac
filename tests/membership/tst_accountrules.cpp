/*
 * Drives the account commands of MemberAccountRules (renewal, status changes, a new card,
 * cancellation) against a small database and checks the member row, the ledger, the deposits, the
 * change announcements and the operation log. Status changes go in two steps: PlanStatus() reads
 * and works out the change, ApplyStatus() writes it. Cancellation has a view to read first, but
 * Cancel() checks the refunds against the file itself. The tests share the process-wide operator,
 * clock and counter link; init() sets the first two, and log rows carry that operator's id and
 * name.
 */
#include "LoggedRows.h"
#include "TestSupport.h"

#include "common/Clock.h"
#include "circulation/CartState.h"
#include "circulation/CounterLinkInstall.h"
#include "membership/CounterLink.h"
#include "membership/MemberAccountRules.h"
#include "membership/MemberEvents.h"

#include <QSignalSpy>
#include <QTest>

// The member list's account commands over a small file: 张三 (A) on a
// 3-month type, 李四 (B) holding card B.
class TestAccountRules : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup()
    {
        Clock::Reset();
        m_folder.reset();
    }

    // A function ending in _data supplies rows for the test of the same name. init() and cleanup()
    // run around every row, so each row starts from a fresh file.
    void renewalArithmetic_data();
    void renewalArithmetic();
    void longExpiredAsks_data();
    void longExpiredAsks();
    void statusCommandsWriteOnlyTheStatus();
    void onTheExpiryDayOnlyRenewalAndCancellationRemain();
    void aStopFreezesTheMembership_data();
    void aStopFreezesTheMembership();
    void aNewCard_data();
    void aNewCard();
    void cancellationIsRefusedWhileHeHoldsSomething_data();
    void cancellationIsRefusedWhileHeHoldsSomething();
    void cancellationPaysBackAndLowersTheBalance_data();
    void cancellationPaysBackAndLowersTheBalance();
    void cancellationRefundsAreCheckedAgainstTheFile_data();
    void cancellationRefundsAreCheckedAgainstTheFile();

private:
    CDBLocal& Db() { return m_folder->Db(); }
    // A deposit of `amount` held (state 0) or returned (1), oldest first.
    void Deposit(int amount, int state)
    {
        // The row belongs to member 1, and the order of the calls gives the order of yj_id. A
        // failed QCOMPARE returns from this helper only; the test carries on.
        QCOMPARE(Db().Execute(QStringLiteral("insert into yajin(mem_id,yj_je,yj_zht,yj_sdate) values(1,?,?,'2024-01-01')"),
                              {amount, state}),
                 0);
    }
    QString Q(const QString& sql) { return m_folder->Scalar(sql); }

    std::unique_ptr<TestDataFolder> m_folder;
};

void TestAccountRules::init()
{
    m_folder = std::make_unique<TestDataFolder>();
    // The operator is global, so it is cleared before the id and name are set and nothing carries
    // over from an earlier test.
    App::Operator() = CurrentOperator{};
    App::Operator().id = 4;
    App::Operator().name = QStringLiteral("小赵");
    Clock::SetNow(QDateTime(QDate(2024, 3, 11), QTime(10, 0)));
    // 张三 has status 0 (normal), 7 loans left, a balance of 50 and twenty days to his expiry. 李四
    // has status 1 (lost). Type 1 runs 3 months and costs 30; the expected values below build on
    // these numbers.
    QCOMPARE(Db().Execute(QStringLiteral(
                 "insert into membertype(mem_type_id,mem_type_mc,mem_type_iyxsj,mem_type_huifei) values(1,'季卡',3,30);"
                 "insert into member(mem_id,mem_cId,mem_xm,mem_type_id,mem_zhuangtai,mem_dgqsj,mem_leftTimes,mem_zhye,"
                 "mem_operDate) values(1,'A','张三',1,0,'2024-03-31',7,50,'2024-03-01 10:00:00'),"
                 "(2,'B','李四',1,1,'2025-01-01',0,0,'2024-01-01 08:00:00');")),
             0);
}

void TestAccountRules::renewalArithmetic_data()
{
    QTest::addColumn<QString>("expiry");
    QTest::addColumn<int>("periods");
    QTest::addColumn<bool>("countCard");
    QTest::addColumn<QString>("renewed");
    QTest::addColumn<int>("leftTimes");
    QTest::addColumn<QString>("amount");
    // 2 periods of 3 months lead from 31 January to 31 July, and 2 times 30 is 60. The 3 loans
    // left stay, as this is no count card.
    QTest::newRow("two periods from the 31st") << "2024-01-31" << 2 << false << "2024-07-31" << 3 << "60.00";
    // the day past February's end runs on, as the database counts
    QTest::newRow("normalised by the calendar") << "2024-11-30" << 1 << false << "2025-03-02" << 3 << "30.00";
    // 4 periods of 3 months are exactly a year, at 4 times 30.
    QTest::newRow("over the year's end") << "2024-12-15" << 4 << false << "2025-12-15" << 3 << "120.00";
    // A count card also gains 10 loans a period: 3 + 2 * 10 = 23.
    QTest::newRow("a count card adds its loans") << "2024-12-15" << 2 << true << "2025-06-15" << 23 << "60.00";
}

// Renew() needs no database: member and type are filled in by hand, and today's date is passed in
// as text.
void TestAccountRules::renewalArithmetic()
{
    QFETCH(QString, expiry);
    QFETCH(int, periods);
    QFETCH(bool, countCard);
    QFETCH(QString, renewed);
    QFETCH(int, leftTimes);
    QFETCH(QString, amount);
    MemberAndType m;
    m.member.expiry = expiry;
    m.member.leftTimes = 3;
    m.type.validMonths = 3;
    m.type.fee = Money::FromYuan(30);
    m.type.feeMode = countCard ? MemTypeInfo::kCountCard : MemTypeInfo::kMonthly;
    m.type.totalCount = 10;
    // With false the periods are added to the old expiry, even one that lies months ahead. With
    // true they start from the date given, so one period from 2024-03-11 ends on 2024-06-11.
    const MemberAccountRules::Renewal r = MemberAccountRules::Renew(m, periods, false, QStringLiteral("2024-03-11"));
    QCOMPARE(r.expiry, renewed);
    QCOMPARE(r.leftTimes, leftTimes);
    QCOMPARE(r.amount.Text(), amount);
    // from today instead, when he chose to
    QCOMPARE(MemberAccountRules::Renew(m, 1, true, QStringLiteral("2024-03-11")).expiry, QStringLiteral("2024-06-11"));
}

void TestAccountRules::longExpiredAsks_data()
{
    QTest::addColumn<QString>("expiry");
    QTest::addColumn<bool>("asks");
    QTest::newRow("40 days ago") << "2024-01-31" << true;  // now is 2024-03-11 10:00
    // The limit itself doesn't ask: 19 days left in February and 11 in March make 30, and more
    // than 30 are needed. The clock standing at 10:00 doesn't tip it over.
    QTest::newRow("30 days ago") << "2024-02-10" << false;
    QTest::newRow("not expired") << "2024-05-01" << false;
}

void TestAccountRules::longExpiredAsks()
{
    QFETCH(QString, expiry);
    QFETCH(bool, asks);
    QCOMPARE(MemberAccountRules::LongExpired(expiry, Clock::Now(), 30), asks);
}

// Shows that ApplyStatus() leaves alone the columns a settlement may have changed since the plan
// was made. Beside the status it stamps mem_operDate, which a later Enable reads as the time of
// the stop.
void TestAccountRules::statusCommandsWriteOnlyTheStatus()
{
    using Command = MemberAccountRules::StatusCommand;
    MemberAccountRules rules(Db());
    const auto plan = rules.PlanStatus(1, Command::Loss, Clock::Now());
    QVERIFY(plan.done);
    QCOMPARE(plan.record.question.text, QStringLiteral("是否要挂失的会员“张三”"));
    // a settlement meanwhile: its count and balance stay
    QCOMPARE(Db().Execute(QStringLiteral("update member set mem_leftTimes=6, mem_zhye=40 where mem_id=1")), 0);
    // The spy must exist before ApplyStatus(), as it records only signals sent after it was
    // connected.
    QSignalSpy announced(&MemberEvents::Instance(), &MemberEvents::MemberChanged);
    QVERIFY(rules.ApplyStatus(plan.record, Command::Loss).done);
    QCOMPARE(Q(QStringLiteral("select mem_zhuangtai||'/'||mem_leftTimes||'/'||mem_zhye||'/'||mem_dgqsj||'/'||mem_operDate "
                              "from member where mem_id=1")),
             QStringLiteral("1/6/40.0/2024-03-31/2024-03-11 10:00:00"));
    QCOMPARE(announced.size(), 1);
    QCOMPARE(LoggedRows(), QStringList{QStringLiteral("4 小赵: 修改会员状态 member/1 状态: 正常(0) → 挂失(1)")});
    // a failed write says so under the command's word
    QCOMPARE(Db().Execute(QStringLiteral("CREATE TEMP TRIGGER boom BEFORE UPDATE ON member BEGIN SELECT RAISE(ABORT,'x'); END;")), 0);
    // The trigger blocks updates but not reads, so the plan succeeds and the failure arises in the
    // write.
    const Outcome<> failed = rules.ApplyStatus(rules.PlanStatus(1, Command::Enable, Clock::Now()).record, Command::Enable);
    QVERIFY(!failed.done);
    QVERIFY(failed.Message().text.startsWith(QStringLiteral("启用 失败，原因：")));
    QCOMPARE(failed.Message().title, QStringLiteral("错误"));
    QCOMPARE(LoggedRows().size(), 1);  // and is not logged
}

// The expiry date is itself no longer a valid day: one second past midnight on 2024-03-31 the
// membership counts as expired. The refusal comes from the plan, so nothing is there to apply.
void TestAccountRules::onTheExpiryDayOnlyRenewalAndCancellationRemain()
{
    Clock::SetNow(QDateTime(QDate(2024, 3, 31), QTime(0, 0, 1)));
    for (auto command : {MemberAccountRules::StatusCommand::Loss, MemberAccountRules::StatusCommand::Stop,
                         MemberAccountRules::StatusCommand::Enable}) {
        const auto plan = MemberAccountRules(Db()).PlanStatus(1, command, Clock::Now());
        QVERIFY(!plan.done);
        QCOMPARE(plan.Message().text, QStringLiteral("超期用户只允许续期或者注销操作"));
    }
}

// Enabling a stopped member adds the days he was stopped to his expiry: from 2024-03-01 10:00 to
// 2024-03-11 10:00 are 10 days, so 2024-03-31 becomes 2024-04-10. A stop time that is empty,
// unreadable or still to come adds nothing.
void TestAccountRules::aStopFreezesTheMembership_data()
{
    QTest::addColumn<QString>("stoppedAt");
    QTest::addColumn<QString>("expiry");
    QTest::newRow("stopped ten days") << "2024-03-01 10:00:00" << "2024-04-10";
    QTest::newRow("no stop time") << "" << "2024-03-31";
    QTest::newRow("an unreadable stop time") << "soon" << "2024-03-31";
    QTest::newRow("a stop time in the future") << "2024-03-20 10:00:00" << "2024-03-31";
}

void TestAccountRules::aStopFreezesTheMembership()
{
    QFETCH(QString, stoppedAt);
    QFETCH(QString, expiry);
    // Status 2 is stopped, and mem_operDate then holds when the stop began.
    QCOMPARE(Db().Execute(QStringLiteral("update member set mem_zhuangtai=2, mem_operDate=? where mem_id=1"), {stoppedAt}), 0);
    MemberAccountRules rules(Db());
    using Command = MemberAccountRules::StatusCommand;
    // asked twice, answered No: planning alone moves nothing
    QVERIFY(rules.PlanStatus(1, Command::Enable, Clock::Now()).done);
    // Starts from the same expiry as the plan before it. Had that one already moved the date, this
    // would count on from 2024-04-10.
    const auto plan = rules.PlanStatus(1, Command::Enable, Clock::Now());
    QVERIFY(rules.ApplyStatus(plan.record, Command::Enable).done);
    QCOMPARE(Q(QStringLiteral("select mem_zhuangtai||'/'||mem_dgqsj from member where mem_id=1")), QStringLiteral("0/") + expiry);
    // a moved expiry is logged beside the status
    QString changes = QStringLiteral("状态: 停用(2) → 正常(0)");
    // The log lists columns that changed, so an expiry that stayed put must not appear.
    if (expiry != QStringLiteral("2024-03-31"))
        changes += QStringLiteral("；到期日期: 2024-03-31 → ") + expiry;
    QCOMPARE(LoggedRows(), QStringList{QStringLiteral("4 小赵: 修改会员状态 member/1 ") + changes});
}

void TestAccountRules::aNewCard_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("refusal");
    // Blanks around the number are trimmed before the check, so two spaces count as empty.
    QTest::newRow("empty") << "  " << "新卡号不能为空";
    QTest::newRow("the old one") << "A" << "新卡号和原始卡号重复";
    QTest::newRow("another member's") << "B" << "新卡号【B】已经被【李四】占用,请更换其他卡号";
    // Trimmed as well: the file must hold "C", without the blanks.
    QTest::newRow("free") << " C " << "";
}

void TestAccountRules::aNewCard()
{
    QFETCH(QString, typed);
    QFETCH(QString, refusal);
    MemberAccountRules rules(Db());
    // An empty text means the number may be used. The old number is passed in, since typing it
    // again gets a refusal of its own.
    QCOMPARE(rules.CheckNewCard(QStringLiteral("A"), typed).text, refusal);
    if (!refusal.isEmpty())
        return;
    // 李四's card was lost: the new one finds it again
    QVERIFY(rules.ReplaceCard(2, typed).done);
    QCOMPARE(Q(QStringLiteral("select mem_cId||'/'||mem_zhuangtai from member where mem_id=2")), QStringLiteral("C/0"));
    QCOMPARE(LoggedRows(), QStringList{QStringLiteral("4 小赵: 修改会员状态 member/2 状态: 挂失(1) → 正常(0)；卡号: B → C")});
    // a card that was not lost: a new number, no change of status
    QVERIFY(rules.ReplaceCard(1, QStringLiteral("A9")).done);
    // Still the one row from 李四's card: a replacement that leaves the status as it was adds none.
    QCOMPARE(LoggedRows().size(), 1);
}

void TestAccountRules::cancellationIsRefusedWhileHeHoldsSomething_data()
{
    QTest::addColumn<bool>("openLoan");
    QTest::addColumn<bool>("cartEntry");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("a book not returned") << true << false << "用户尚有未还图书存在，请先归还图书后再注销";
    QTest::newRow("an entry in his waiting cart") << false << true << "该会员的小推车中还有未结算项目，不能注销";
    QTest::newRow("nothing held") << false << false << "";
}

// CheckCancel() looks in two places: open loans come from the file, waiting carts through the
// installed counter link. Both links therefore have to be installed before the call.
void TestAccountRules::cancellationIsRefusedWhileHeHoldsSomething()
{
    QFETCH(bool, openLoan);
    QFETCH(bool, cartEntry);
    QFETCH(QString, refusal);
    InstallCounterLink();
    CartState carts;
    InstallCartLink(carts);
    if (openLoan)
        QCOMPARE(Db().Execute(QStringLiteral("insert into bookbrow(bookbor_dzid,bookbor_tsid,bookbor_bookstau) values(1,1,2)")), 0);
    // The entry has to sit in a cart that is not the current one, so member 1 is served first and
    // then member 2. An empty book record will do, as the check asks whether there are entries and
    // not which.
    if (cartEntry) {
        MemberCart his;
        his.member.id = 1;
        carts.SwitchTo(&his);
        carts.AddEntry(CartEntry::Borrow(BookRecord()));
        MemberCart other;
        other.member.id = 2;
        carts.SwitchTo(&other);  // his waits
    }
    QCOMPARE(MemberAccountRules(Db()).CheckCancel(1).text, refusal);
    // The hook looks into the local cart state of this test, so it is taken out before that goes
    // away.
    CounterLink::Installed().cartHoldsEntries = nullptr;
}

void TestAccountRules::cancellationPaysBackAndLowersTheBalance_data()
{
    QTest::addColumn<QString>("balanceRefund");
    QTest::addColumn<QString>("depositRefund");
    QTest::addColumn<QString>("ledger");   // cash|memo, empty for no row
    QTest::addColumn<QString>("balance");
    QTest::addColumn<QString>("logged");
    // 200 of deposit and 30 of balance make one ledger row of 230 in cash, and 50 - 30 leaves 20
    // on the account.
    QTest::newRow("both paid back") << "30" << "200" << "230.0|账户注销 退押金200.00 退余额30.00" << "20.0"
                                    << "退押金:  → 200；退余额:  → 30.00";
    // nothing paid out: no ledger row, but the deposit is returned all the same
    QTest::newRow("nothing paid back") << "0" << "0" << "" << "50.0" << "退押金:  → 0；退余额:  → 0.00";
}

// Follows one cancellation through the member row, the deposits, the ledger and the log, from a
// lost card, so the log shows status 1 turning into 9.
void TestAccountRules::cancellationPaysBackAndLowersTheBalance()
{
    QFETCH(QString, balanceRefund);
    QFETCH(QString, depositRefund);
    QFETCH(QString, ledger);
    QFETCH(QString, balance);
    QFETCH(QString, logged);
    Deposit(100, 1);  // an old one, returned long ago
    Deposit(200, 0);
    QCOMPARE(Db().Execute(QStringLiteral("update member set mem_zhuangtai=1 where mem_id=1")), 0);  // a lost card
    MemberAccountRules rules(Db());
    // Counts held deposits only: the 100 returned earlier is left out, so 200 is offered and not
    // 300.
    const MemberAccountRules::CancelView view = rules.ReadForCancel(1);
    QCOMPARE(view.depositShown, QStringLiteral("200"));
    QCOMPARE(view.depositRefund, Money::FromYuan(200));
    QCOMPARE(view.balance, Money::FromYuan(50));
    QSignalSpy announced(&MemberEvents::Instance(), &MemberEvents::MemberChanged);
    const Outcome<> out = rules.Cancel(1, {Money::FromText(balanceRefund), Money::FromText(depositRefund), QStringLiteral("搬家")}, 1);
    QVERIFY(out.done);
    QCOMPARE(announced.size(), 1);
    QCOMPARE(Q(QStringLiteral("select mem_zhuangtai||'/'||mem_zhye from member where mem_id=1")), QStringLiteral("9/") + balance);
    // The inner select fixes the order by yj_id before the texts are joined. The old deposit must
    // stay as it was, while the held one turns to state 1 with the refund beside it, even a refund
    // of 0.
    QCOMPARE(Q(QStringLiteral("select group_concat(yj_je||':'||yj_zht||':'||yj_jet, ' ') from (select * from yajin order by yj_id)")),
             QStringLiteral("100:1:0 200:1:") + QString::number(depositRefund.toInt()));
    // The ifnull turns a missing row into an empty text, which is what the row without any payment
    // expects.
    QCOMPARE(Q(QStringLiteral("select ifnull((select xianjin||'|'||memo from liushui where action=3), '')")), ledger);
    QCOMPARE(LoggedRows(), QStringList{QStringLiteral("4 小赵: 注销会员 member/1 状态: 挂失(1) → 注销(9)；") + logged});
}

void TestAccountRules::cancellationRefundsAreCheckedAgainstTheFile_data()
{
    QTest::addColumn<QString>("balanceRefund");
    QTest::addColumn<QString>("depositRefund");
    QTest::addColumn<bool>("heldDeposit");
    QTest::addColumn<QString>("refusal");
    // One hundredth over the balance of 50 is enough to be refused.
    QTest::newRow("more than the balance") << "50.01" << "0" << true << "退还余额大于用户实际余额 \r\n";
    QTest::newRow("more than the deposit") << "0" << "201" << true << "退还押金大于用户实际押金 \r\n";
    // The file holds just the returned 100, so nothing is left to pay back and even that amount is
    // too much.
    QTest::newRow("a deposit already returned") << "0" << "100" << false << "退还押金大于用户实际押金 \r\n";
    // Both checks run before the refusal, and their messages are joined, each with its own line
    // break.
    QTest::newRow("both") << "60" << "300" << true << "退还余额大于用户实际余额 \r\n退还押金大于用户实际押金 \r\n";
    QTest::newRow("below zero") << "-1" << "0" << true << "退款金额不能为负数";
}

// Calls Cancel() without ReadForCancel(), so the refusal can't rest on what a dialog showed
// before. Afterwards the member, ledger, deposits and log must all be as they were.
void TestAccountRules::cancellationRefundsAreCheckedAgainstTheFile()
{
    QFETCH(QString, balanceRefund);
    QFETCH(QString, depositRefund);
    QFETCH(bool, heldDeposit);
    QFETCH(QString, refusal);
    Deposit(100, 1);
    if (heldDeposit)
        Deposit(200, 0);
    const Outcome<> out =
        MemberAccountRules(Db()).Cancel(1, {Money::FromText(balanceRefund), Money::FromText(depositRefund), {}}, 1);
    QVERIFY(!out.done);
    QCOMPARE(out.Message().text, refusal);
    // nothing written
    QCOMPARE(Q(QStringLiteral("select mem_zhuangtai||'/'||mem_zhye from member where mem_id=1")), QStringLiteral("0/50.0"));
    QCOMPARE(Q(QStringLiteral("select count(*) from liushui")), QStringLiteral("0"));
    // Deposit states in the order added: the returned one stays 1, and a held one must still be 0.
    QCOMPARE(Q(QStringLiteral("select group_concat(yj_zht) from yajin")), heldDeposit ? QStringLiteral("1,0") : QStringLiteral("1"));
    QCOMPARE(LoggedRows(), QStringList{});
}

QTEST_GUILESS_MAIN(TestAccountRules)
#include "tst_accountrules.moc"
