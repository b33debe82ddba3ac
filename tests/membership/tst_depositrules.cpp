/*
 * Runs the deposit and top-up rules against a small database in a test data folder and compares
 * what they return with what they leave in the deposit, member and ledger tables and in the
 * operation log. A new folder, operator and pair of members are set up before each case, so no
 * case sees another's writes. The _data functions supply the rows for the test of the same name.
 * Failures are provoked by dropping a table or by a trigger that aborts the ledger insert, after
 * which nothing may be half written.
 */
#include "LoggedRows.h"
#include "TestSupport.h"

#include "membership/DepositRules.h"
#include "membership/MemberEvents.h"
#include "membership/TopUpRules.h"

#include <QSignalSpy>
#include <QTest>

// The deposit page's and the top-up page's writes over a small file: 张三
// (member 1) and 李四 (member 2), balance 20.50 and 0.
class TestDepositRules : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function, and for a data-driven one before each of its
    // rows. A test may therefore drop tables or add triggers without undoing them.
    void init()
    {
        m_folder = std::make_unique<TestDataFolder>();
        // The operator is application-wide and outlives the folder, so it is reset before being
        // filled. The expected log lines begin with "1 admin", which comes from these two values.
        App::Operator() = CurrentOperator{};
        App::Operator().id = 1;
        App::Operator().name = QStringLiteral("admin");
        // No ids are given: the tests rely on the new table numbering these two rows 1 and 2 in
        // this order. 张三 starts in state 4, waiting for a deposit, and 李四 in state 0.
        QCOMPARE(Db().Execute(QStringLiteral("insert into member(mem_cId,mem_xm,mem_zhuangtai,mem_zhye) values"
                                             "('C001','张三',4,20.5),('C002','李四',0,0);")),
                 0);
    }
    // Destroys the folder object after each case; a reference obtained from Db() must not be kept
    // beyond this point.
    void cleanup() { m_folder.reset(); }

    void rowsShowTheStateInItsColour_data();
    void rowsShowTheStateInItsColour();
    void listHoldsHeldDepositsOfMembers();
    void recordingLater_data();
    void recordingLater();
    void correctionBooksTheDifferenceToWhatIsStored_data();
    void correctionBooksTheDifferenceToWhatIsStored();
    void aFailedCorrectionLeavesNothing();
    void topUp_data();
    void topUp();
    void aFailedTopUpKeepsTheBalance();

private:
    // Usable only between init and cleanup, because m_folder is null outside them.
    CDBLocal& Db() { return m_folder->Db(); }
    // Values come back as text, so expected numbers must be written the way the database prints
    // them: a real column gives 15.0, not 15.
    QString Q(const QString& sql, const QVariantList& values = {}) { return m_folder->Scalar(sql, values); }
    // Stores a deposit in state 0 and returns its id, found as the highest one in the table.
    // Member 0 is accepted and gives a deposit that belongs to nobody.
    int HeldDeposit(int member, int amount)
    {
        // A failing QCOMPARE leaves its function with a plain return, which is not allowed in a
        // function returning int. The lambda gives it a void function to leave; the helper itself
        // then still carries on.
        [&] {
            QCOMPARE(Db().Execute(QStringLiteral("insert into yajin(mem_id,yj_je,yj_zht,yj_sOper) values(?,?,0,1)"),
                                  {member, amount}),
                     0);
        }();
        return Q(QStringLiteral("select max(yj_id) from yajin")).toInt();
    }
    // Stands for the member as a page holds it. The balance differs from the stored one on
    // purpose: topping up 20.50 by 120 must give 140.50, while a rule that trusted this copy would
    // arrive at 1119.
    MemberInfo Member(int id)
    {
        MemberInfo m;
        m.id = id;
        m.name = id == 1 ? QStringLiteral("张三") : QStringLiteral("李四");
        m.cardNo = id == 1 ? QStringLiteral("C001") : QStringLiteral("C002");
        m.balance = Money::FromYuan(999);  // what a list read long ago: never written back
        return m;
    }
    // Puts the whole ledger into one string, rows parted by semicolons, so one comparison also
    // catches a surplus row. A deposit reads like "1|2|80.0|张三 缴纳押金"; an empty ledger compares
    // equal to an empty string.
    QString Ledger() { return Q(QStringLiteral("select group_concat(mem_id||'|'||action||'|'||xianjin||'|'||memo, ';') from liushui")); }

    std::unique_ptr<TestDataFolder> m_folder;
};

// There is no green column because the test expects 0 for it throughout. State 7 stands for a
// value outside the known three: it gets the error text without its number, and black.
void TestDepositRules::rowsShowTheStateInItsColour_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("red");
    QTest::addColumn<int>("blue");
    QTest::newRow("held") << 0 << "已收取(0)" << 0 << 0;
    QTest::newRow("returned") << 1 << "已退还(1)" << 0 << 255;
    QTest::newRow("forfeited") << 2 << "已没收(2)" << 255 << 0;
    QTest::newRow("unknown") << 7 << "错误" << 0 << 0;
}

// GridRow and StateColour need no database. The member number is padded to eight digits, 12
// becoming 00000012, and the amounts appear without decimals.
void TestDepositRules::rowsShowTheStateInItsColour()
{
    QFETCH(int, state);
    QFETCH(QString, text);
    QFETCH(int, red);
    QFETCH(int, blue);
    YaJinInfo d;
    d.memberId = 12;
    d.amount = Money::FromYuan(200);
    d.amountReturned = Money::FromYuan(150);
    d.state = state;
    d.memName = QStringLiteral("张三");
    d.memo = QStringLiteral("押金补登");
    const QStringList row = DepositRules::GridRow(d);
    // Headings and cells are built separately, so a column added to one but not to the other shows
    // up here.
    QCOMPARE(row.size(), DepositRules::Columns().size());
    QCOMPARE(row.mid(0, 5), (QStringList{QStringLiteral("00000012"), QStringLiteral("张三"), QStringLiteral("200"),
                                         QStringLiteral("150"), text}));
    QVERIFY(DepositRules::StateColour(state) == (ListColour{red, 0, blue}));
}

// Three deposits are stored and one may be listed: the second has no member and the third is in
// state 1, already returned.
void TestDepositRules::listHoldsHeldDepositsOfMembers()
{
    const int held = HeldDeposit(1, 200);
    HeldDeposit(0, 50);  // of no member
    QCOMPARE(Db().Execute(QStringLiteral("insert into yajin(mem_id,yj_je,yj_zht) values(2,80,1)")), 0);
    const auto out = DepositRules(Db()).Load();
    QVERIFY(out.done);
    QCOMPARE(out.record.size(), 1);
    QCOMPARE(out.record[0].id, held);
    QCOMPARE(out.record[0].memCardNo, QStringLiteral("C001"));

    // Without the table the query itself fails. Load must report that as not done instead of
    // passing it off as an empty list.
    QCOMPARE(Db().Execute(QStringLiteral("drop table yajin")), 0);
    const auto failed = DepositRules(Db()).Load();
    QVERIFY(!failed.done);
    QCOMPARE(failed.Message().title, QStringLiteral("获取押金信息失败"));
    QVERIFY(failed.Message().text.startsWith(QStringLiteral("失败原因:押金信息获取失败")));
}

// An empty refusal marks a case that must succeed. The refused row already holds a deposit, and
// its status must stay as it was.
void TestDepositRules::recordingLater_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("holds");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<int>("statusAfter");
    // only a member waiting for his deposit is made normal by it
    QTest::newRow("without deposit") << 4 << false << "" << 0;
    QTest::newRow("lost card stays lost") << 1 << false << "" << 1;
    QTest::newRow("stopped stays stopped") << 2 << false << "" << 2;
    QTest::newRow("holds one: use the correction") << 0 << true << "该会员已有押金，请使用修正" << 0;
}

void TestDepositRules::recordingLater()
{
    QFETCH(int, status);
    QFETCH(bool, holds);
    QFETCH(QString, refusal);
    QFETCH(int, statusAfter);
    QCOMPARE(Db().Execute(QStringLiteral("update member set mem_zhuangtai=? where mem_id=1"), {status}), 0);
    if (holds)
        HeldDeposit(1, 100);
    // The spy counts only signals sent after it is created, so it has to exist before RecordLater
    // runs.
    QSignalSpy announced(&MemberEvents::Instance(), &MemberEvents::MemberChanged);
    // The time is handed in rather than read from the clock, so the stored text can be compared
    // exactly, leading zeros included.
    const QDateTime now(QDate(2026, 12, 14), QTime(9, 30, 5));
    const MemberInfo m = Member(1);
    const auto out = DepositRules(Db()).RecordLater(&m, 80, 3, QStringLiteral("王五"), now);
    // Checked ahead of the branch because the expected status applies to refused and accepted
    // cases alike.
    QCOMPARE(Q(QStringLiteral("select mem_zhuangtai from member where mem_id=1")).toInt(), statusAfter);
    if (!refusal.isEmpty()) {
        QVERIFY(!out.done);
        QCOMPARE(out.Message().text, refusal);
        // The one row is the deposit the test put there itself; a refusal adds no second one, no
        // ledger row, no signal and no log row.
        QCOMPARE(Q(QStringLiteral("select count(*) from yajin")), QStringLiteral("1"));
        QCOMPARE(Ledger(), QString());
        QCOMPARE(announced.size(), 0);
        QCOMPARE(LoggedRows(), QStringList{});
        return;
    }
    QVERIFY(out.done);
    QCOMPARE(out.record.memCardNo, QStringLiteral("C001"));
    QCOMPARE(out.record.takenTime, QStringLiteral("2026-12-14 09:30:05"));
    QCOMPARE(out.record.takenOperName, QStringLiteral("王五"));
    QCOMPARE(Q(QStringLiteral("select yj_id||'|'||yj_je||'|'||yj_zht||'|'||yj_sOper||'|'||yj_memo from yajin")),
             QStringLiteral("%1|80|0|3|押金补登").arg(out.record.id));
    QCOMPARE(Ledger(), QStringLiteral("1|2|80.0|张三 缴纳押金"));
    QCOMPARE(announced.size(), 1);
    // The log names the logged-in operator, 1 admin, although the deposit is recorded as taken by
    // operator 3, 王五. The two come from different sources and must not be mixed up.
    QCOMPARE(LoggedRows(),
             QStringList{QStringLiteral("1 admin: 补登押金 YaJin/%1 会员:  → C001 张三；押金:  → 80").arg(out.record.id)});

    // RecordLater takes a pointer so that null can mean that no member was chosen; this must end
    // in a message, not a crash.
    const auto none = DepositRules(Db()).RecordLater(nullptr, 80, 3, QString(), now);
    QVERIFY(!none.done);
    QCOMPARE(none.Message().text, QStringLiteral("请选择会员"));
    QCOMPARE(none.Message().title, QStringLiteral("提示"));
}

// The cash is the new amount of 150 minus the stored one: 150 - 200 = -50, 150 - 180 = -30 and 150
// - 100 = 50. Money handed back is therefore negative in the ledger.
void TestDepositRules::correctionBooksTheDifferenceToWhatIsStored_data()
{
    QTest::addColumn<int>("storedNow");
    QTest::addColumn<QString>("cash");
    QTest::newRow("200 to 150") << 200 << "-50.0";
    // changed by a type change since the list read 200: the difference is to 180
    QTest::newRow("changed meanwhile") << 180 << "-30.0";
    QTest::newRow("raised") << 100 << "50.0";
}

void TestDepositRules::correctionBooksTheDifferenceToWhatIsStored()
{
    QFETCH(int, storedNow);
    QFETCH(QString, cash);
    const int id = HeldDeposit(1, storedNow);
    // No old amount is passed in, so the difference can only come from the row as it is stored at
    // this moment.
    const auto out = DepositRules(Db()).Correct(id, 150, 1);
    QVERIFY(out.done);
    QCOMPARE(out.record.amount, Money::FromYuan(150));
    // A correction changes the amount but leaves the deposit held, in state 0.
    QCOMPARE(Q(QStringLiteral("select yj_je||'|'||yj_zht from yajin")), QStringLiteral("150|0"));
    QCOMPARE(Ledger(), QStringLiteral("1|2|%1|押金补登").arg(cash));
    QCOMPARE(LoggedRows(), QStringList{QStringLiteral("1 admin: 修改押金 YaJin/%1 押金: %2 → 150").arg(id).arg(storedNow)});
}

void TestDepositRules::aFailedCorrectionLeavesNothing()
{
    // returned by a cancellation since the list was read
    const int returned = HeldDeposit(1, 200);
    // The update has no where clause, so it must run before the second deposit is added, which has
    // to stay held.
    QCOMPARE(Db().Execute(QStringLiteral("update yajin set yj_zht=1, yj_jet=200")), 0);
    auto out = DepositRules(Db()).Correct(returned, 150, 1);
    QVERIFY(!out.done);
    QCOMPARE(out.Message().title, QStringLiteral("修正押金失败"));
    QCOMPARE(Q(QStringLiteral("select yj_je from yajin")), QStringLiteral("200"));

    // the booking fails: the amount goes back with it, and the engine says why
    const int held = HeldDeposit(2, 100);
    // A temporary trigger belongs to its connection, so it acts on the rules because they use the
    // same Db(). ABORT undoes just the failing insert; the amount returns to 100 only if the rules
    // roll back their own earlier update.
    QCOMPARE(Db().Execute(QStringLiteral("CREATE TEMP TRIGGER boom BEFORE INSERT ON liushui BEGIN SELECT RAISE(ABORT,'boom'); END;")), 0);
    out = DepositRules(Db()).Correct(held, 150, 1);
    QVERIFY(!out.done);
    QCOMPARE(out.Message().title, QStringLiteral("修正押金失败"));
    QVERIFY2(out.Message().text.contains(QStringLiteral("boom")), qPrintable(out.Message().text));
    QCOMPARE(Q(QStringLiteral("select yj_je from yajin where yj_id=?"), {held}), QStringLiteral("100"));
    // Looks back over both attempts, since they share one database: neither may have left a ledger
    // or log row.
    QCOMPARE(Ledger(), QString());
    QCOMPARE(LoggedRows(), QStringList{});
}

// The balance grows by payment plus bonus, but the ledger books only the payment: 20.50 + 100 + 20
// = 140.50 with 100.0 in the ledger. The log leaves out a bonus of zero.
void TestDepositRules::topUp_data()
{
    QTest::addColumn<QString>("stored");  // the balance when it is stored
    QTest::addColumn<QString>("paid");
    QTest::addColumn<QString>("bonus");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("balanceAfter");
    QTest::addColumn<QString>("ledger");
    QTest::addColumn<QString>("logged");  // the log row's changes; empty for none
    QTest::newRow("paid and bonus") << "20.5" << "100" << "20" << "" << "140.5" << "1|1|100.0|会员充值"
                                    << "余额: 20.50 → 140.50；充值金额:  → 100.00；赠送金额:  → 20.00";
    // The sum decides, not the sign of the payment: -50 + 60 = 10 is accepted and gives 30.50,
    // while the ledger still shows -50.
    QTest::newRow("a negative payment with a larger bonus") << "20.5" << "-50" << "60" << "" << "30.5"
                                                            << "1|1|-50.0|会员充值"
                                                            << "余额: 20.50 → 30.50；充值金额:  → -50.00；赠送金额:  → 60.00";
    // a settlement took 15.50 after the list was read: the deduction stays
    QTest::newRow("after a deduction elsewhere") << "5" << "10" << "0" << "" << "15.0" << "1|1|10.0|会员充值"
                                                 << "余额: 5.00 → 15.00；充值金额:  → 10.00";
    // Here -50 + 20 = -30 would also push the balance below zero, to -9.50. The expected message
    // shows that the total is tested before the resulting balance.
    QTest::newRow("negative total") << "20.5" << "-50" << "20" << "充值不能为负数" << "20.5" << "" << "";
    // The total of 10 is fine by itself, but -30 + 10 = -20 is still a debt, so the second rule
    // refuses it.
    QTest::newRow("a debt left") << "-30" << "10" << "0" << "充值后余额不能为负数" << "-30.0" << "" << "";
}

void TestDepositRules::topUp()
{
    QFETCH(QString, stored);
    QFETCH(QString, paid);
    QFETCH(QString, bonus);
    QFETCH(QString, refusal);
    QFETCH(QString, balanceAfter);
    QFETCH(QString, ledger);
    QFETCH(QString, logged);
    // Sets the stored balance only; Member(1) below keeps its old 999, so the two disagree in all
    // cases.
    QCOMPARE(Db().Execute(QStringLiteral("update member set mem_zhye=? where mem_id=1"), {stored.toDouble()}), 0);
    const auto out = TopUpRules(Db()).TopUp(Member(1), Money::FromText(paid), Money::FromText(bonus), 1);
    QCOMPARE(Q(QStringLiteral("select mem_zhye from member where mem_id=1")), balanceAfter);
    QCOMPARE(Ledger(), ledger);
    // The other member's balance guards against an update that is not limited to one member.
    QCOMPARE(Q(QStringLiteral("select mem_zhye from member where mem_id=2")), QStringLiteral("0.0"));
    QCOMPARE(LoggedRows(), logged.isEmpty() ? QStringList{} : QStringList{QStringLiteral("1 admin: 充值 member/1 ") + logged});
    if (!refusal.isEmpty()) {
        QVERIFY(!out.done);
        QCOMPARE(out.Message().text, refusal);
        QCOMPARE(out.Message().title, QStringLiteral("提示"));
        return;
    }
    QVERIFY(out.done);
    QCOMPARE(out.record, Money::FromText(balanceAfter));
    // The success message names payment and bonus together, 120 in the first case, followed by the
    // new balance that TopUp also returns as its record.
    const Money total = Money::FromText(paid) + Money::FromText(bonus);
    QCOMPARE(out.Message().title, QStringLiteral("充值成功"));
    QCOMPARE(out.Message().text, QStringLiteral("张三 成功充值%1 \r\n 当前账户余额为%2").arg(total.Text(), out.record.Text()));
}

// Balance and ledger row must stand or fall together. When the ledger insert aborts, the balance
// has to read 20.5 again and not 140.5, and nothing is logged.
void TestDepositRules::aFailedTopUpKeepsTheBalance()
{
    QCOMPARE(Db().Execute(QStringLiteral("CREATE TEMP TRIGGER boom BEFORE INSERT ON liushui BEGIN SELECT RAISE(ABORT,'boom'); END;")), 0);
    const auto out = TopUpRules(Db()).TopUp(Member(1), Money::FromYuan(100), Money::FromYuan(20), 1);
    QVERIFY(!out.done);
    QCOMPARE(out.Message().title, QStringLiteral("粗错了"));
    QVERIFY2(out.Message().text.contains(QStringLiteral("boom")), qPrintable(out.Message().text));
    QCOMPARE(Q(QStringLiteral("select mem_zhye from member where mem_id=1")), QStringLiteral("20.5"));
    QCOMPARE(LoggedRows(), QStringList{});
}

QTEST_GUILESS_MAIN(TestDepositRules)
#include "tst_depositrules.moc"
