/*
 * Runs DepositStore and AccountStore against a new test database and then reads the tables back
 * with plain SQL, so a store cannot vouch for itself. The starting point is two members: number 1
 * with status 4 and a balance of 20.5, number 2 with status 0 and nothing. Deposit() makes the
 * input record, Store() the store under test, and Q() fetches one value, often several columns
 * joined with '|' so that one comparison covers a whole row.
 */
#include "TestSupport.h"

#include "accounts/AccountStore.h"
#include "accounts/DepositStore.h"

#include <QTest>

// Deposits and top-ups, judged by what member, YaJin and liushui hold afterwards.
class TestDeposits : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each data row, so row counts start from nothing every time. The
    // _data slots run earlier, while m_folder is empty, and must not touch the database.
    void init()
    {
        m_folder = std::make_unique<TestDataFolder>();
        QCOMPARE(m_folder->Db().Execute(QStringLiteral(
                     "insert into member(mem_cId,mem_xm,mem_zhuangtai,mem_zhye) values('C001','张三',4,20.5),"
                     "('C002','李四',0,0);")),
                 0);
    }
    void cleanup() { m_folder.reset(); }

    void payingBooksItAndMakesTheMemberNormal_data();
    void payingBooksItAndMakesTheMemberNormal();
    void aFailedStepLeavesNothing_data();
    void aFailedStepLeavesNothing();
    void payingJoinsTheCallersTransaction();
    void updatingReturnsAndCancels_data();
    void updatingReturnsAndCancels();
    void listsHoldOnlyHeldDeposits();
    void topUpAddsToTheBalanceAndBooksIt();

private:
    // A new store for each call: what one call leaves for the next has to be in the database.
    DepositStore Store() { return DepositStore(m_folder->Db()); }
    QString Q(const QString& sql) { return m_folder->Scalar(sql); }
    // The id stays unset here; PayDeposit fills it in, which the first test checks.
    YaJinInfo Deposit(int member, int amount)
    {
        YaJinInfo d;
        d.memberId = member;
        d.amount = Money::FromYuan(amount);
        d.takenOperId = 1;
        d.memo = QStringLiteral("入会");
        return d;
    }
    std::unique_ptr<TestDataFolder> m_folder;
};

void TestDeposits::payingBooksItAndMakesTheMemberNormal_data()
{
    QTest::addColumn<int>("amount");
    QTest::addColumn<int>("ledgerRows");
    QTest::newRow("100 yuan") << 100 << 1;
    QTest::newRow("nothing") << 0 << 0;  // a held row of 0, no money moved
}

void TestDeposits::payingBooksItAndMakesTheMemberNormal()
{
    QFETCH(int, amount);
    QFETCH(int, ledgerRows);
    YaJinInfo d = Deposit(1, amount);
    QVERIFY(Store().PayDeposit(d, QStringLiteral("张三")));
    QVERIFY(d.id > 0);
    // For 100 yuan this reads "100|0|0|1|入会": amount, amount returned, state, operator and memo.
    QCOMPARE(Q(QStringLiteral("select yj_je||'|'||yj_jet||'|'||yj_zht||'|'||yj_sOper||'|'||yj_memo from YaJin")),
             QStringLiteral("%1|0|0|1|入会").arg(amount));
    // The member started at 4, so 0 proves the change, for the payment of nothing as well.
    QCOMPARE(Q(QStringLiteral("select mem_zhuangtai from member where mem_id=1")), QStringLiteral("0"));
    QCOMPARE(Q(QStringLiteral("select count(*) from liushui")).toInt(), ledgerRows);
    if (ledgerRows)
        QCOMPARE(Q(QStringLiteral("select mem_id||'|'||action||'|'||xianjin||'|'||zhanghu||'|'||Oper_id||'|'||memo from liushui")),
                 QStringLiteral("1|2|100.0|0.0|1|张三 缴纳押金"));
}

void TestDeposits::aFailedStepLeavesNothing_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::newRow("deposit row") << "BEFORE INSERT ON YaJin";
    QTest::newRow("ledger row") << "BEFORE INSERT ON liushui";
    QTest::newRow("member status") << "BEFORE UPDATE ON member";
}

// Each data row breaks a different write of the same payment. Whichever one fails, the tables must
// look as they did before the call.
void TestDeposits::aFailedStepLeavesNothing()
{
    QFETCH(QString, trigger);
    // A TEMP trigger belongs to this one connection and goes with it. RAISE(ABORT) fails the
    // statement that fires it, and its text 'boom' must come back in the status reason.
    QCOMPARE(m_folder->Db().Execute(QStringLiteral("CREATE TEMP TRIGGER boom %1 BEGIN SELECT RAISE(ABORT,'boom'); END;")
                                        .arg(trigger)),
             0);
    YaJinInfo d = Deposit(1, 80);
    const DbStatus st = Store().PayDeposit(d, QStringLiteral("张三"));
    QCOMPARE(st.code, DbStatus::kFailed);
    QVERIFY2(st.reason.contains(QStringLiteral("boom")), qPrintable(st.reason));
    QCOMPARE(Q(QStringLiteral("select count(*) from YaJin")), QStringLiteral("0"));
    QCOMPARE(Q(QStringLiteral("select count(*) from liushui")), QStringLiteral("0"));
    QCOMPARE(Q(QStringLiteral("select mem_zhuangtai from member where mem_id=1")), QStringLiteral("4"));

    // a top-up whose booking fails keeps the old balance
    if (trigger.contains(QStringLiteral("liushui")) || trigger.contains(QStringLiteral("member"))) {
        Money balance;
        // The trigger is still in place, so the top-up fails too; 20.5 instead of 120.5 shows that
        // the balance was not raised. The YaJin trigger is left out because it would not fire for
        // the member or liushui writes.
        QVERIFY(!AccountStore(m_folder->Db()).TopUp(1, Money::FromYuan(100), Money(), 1, balance));
        QCOMPARE(Q(QStringLiteral("select mem_zhye from member where mem_id=1")), QStringLiteral("20.5"));
        QCOMPARE(Q(QStringLiteral("select count(*) from liushui")), QStringLiteral("0"));
    }
}

// The inner block matters: `outer` ends without Commit and rolls back there, before the checks
// below run. PayDeposit has reported success by then, so its own transaction must not have made
// the writes final.
void TestDeposits::payingJoinsTheCallersTransaction()
{
    {
        DbTransaction outer(m_folder->Db());
        QVERIFY(outer.Ok());
        YaJinInfo d = Deposit(1, 50);
        QVERIFY(Store().PayDeposit(d, QStringLiteral("张三")));
        // the caller gives up: the deposit and its booking go with it
    }
    QCOMPARE(Q(QStringLiteral("select count(*) from YaJin")), QStringLiteral("0"));
    QCOMPARE(Q(QStringLiteral("select count(*) from liushui")), QStringLiteral("0"));
    QCOMPARE(Q(QStringLiteral("select mem_zhuangtai from member where mem_id=1")), QStringLiteral("4"));
}

void TestDeposits::updatingReturnsAndCancels_data()
{
    QTest::addColumn<int>("returned");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("memberStatus");
    // Returning 30 of the 90 is enough to give state 1 and member status 9; with 0 returned, both
    // stay at 0.
    QTest::newRow("30 returned") << 30 << 1 << "9";
    QTest::newRow("amount corrected") << 0 << 0 << "0";
}

void TestDeposits::updatingReturnsAndCancels()
{
    QFETCH(int, returned);
    QFETCH(int, state);
    QFETCH(QString, memberStatus);
    YaJinInfo d = Deposit(1, 100);
    QVERIFY(Store().PayDeposit(d, QStringLiteral("张三")));
    YaJinInfo stored;
    // The record is loaded again instead of reusing `d`, so the update starts from what the
    // database holds.
    QVERIFY(Store().LoadMemberDeposit(1, stored));
    QCOMPARE(stored.id, d.id);
    stored.amount = Money::FromYuan(90);
    stored.amountReturned = Money::FromYuan(returned);
    stored.returnedTime = QStringLiteral("2026-12-13 10:00:00");
    stored.returnedOperId = 2;
    stored.memo = QStringLiteral("退会");
    // The test never sets `state`: UpdateDeposit works it out from the returned amount and writes
    // it into the record as well as the row.
    QVERIFY(Store().UpdateDeposit(stored));
    QCOMPARE(stored.state, state);
    QCOMPARE(Q(QStringLiteral("select yj_je||'|'||yj_jet||'|'||yj_zht||'|'||yj_tOper||'|'||yj_memo from YaJin")),
             QStringLiteral("90|%1|%2|2|退会").arg(returned).arg(state));
    QCOMPARE(Q(QStringLiteral("select mem_zhuangtai from member where mem_id=1")), memberStatus);
}

void TestDeposits::listsHoldOnlyHeldDeposits()
{
    YaJinInfo a = Deposit(1, 100), b = Deposit(2, 200);
    QVERIFY(Store().PayDeposit(a, QStringLiteral("张三")));
    QVERIFY(Store().PayDeposit(b, QStringLiteral("李四")));
    // The second deposit is returned in full, so only the first may remain in the list.
    b.amountReturned = Money::FromYuan(200);
    b.returnedOperId = 1;
    QVERIFY(Store().UpdateDeposit(b));

    QList<YaJinInfo> held;
    QVERIFY(Store().LoadDeposits(held));
    QCOMPARE(held.size(), 1);
    QCOMPARE(held[0].id, a.id);
    // Deposit() sets neither card number nor names, so these values must have been looked up from
    // the member and operator rows.
    QCOMPARE(held[0].memCardNo, QStringLiteral("C001"));
    QCOMPARE(held[0].memName, QStringLiteral("张三"));
    QCOMPARE(held[0].takenOperName, m_folder->Scalar(QStringLiteral("select NAME from users where USR_ID=1")));

    YaJinInfo none;
    // A member without a deposit is a failure with a message, not a success with an empty record.
    const DbStatus missing = Store().LoadMemberDeposit(99, none);
    QCOMPARE(missing.code, DbStatus::kFailed);
    QVERIFY(missing.reason.startsWith(QStringLiteral("押金信息获取失败,错误原因：\r\n")));
}

void TestDeposits::topUpAddsToTheBalanceAndBooksIt()
{
    Money balance;
    // the bonus raises the balance but is no cash in the ledger
    QVERIFY(AccountStore(m_folder->Db()).TopUp(1, Money::FromYuan(100), Money::FromYuan(20), 1, balance));
    // 20.5 + 100 paid + 20 bonus = 140.5, while the ledger row below shows 100.0.
    QCOMPARE(balance, Money::FromText(QStringLiteral("140.5")));
    QCOMPARE(Q(QStringLiteral("select mem_zhye from member where mem_id=1")), QStringLiteral("140.5"));
    // The other member's balance must not move.
    QCOMPARE(Q(QStringLiteral("select mem_zhye from member where mem_id=2")), QStringLiteral("0.0"));
    QCOMPARE(Q(QStringLiteral("select mem_id||'|'||action||'|'||xianjin||'|'||Oper_id||'|'||memo from liushui")),
             QStringLiteral("1|1|100.0|1|会员充值"));
}

// This main creates no GUI application, so the tests here cannot use widgets.
QTEST_GUILESS_MAIN(TestDeposits)
#include "tst_deposits.moc"
