/*
 * Runs the registration, editing, look-up and deletion code for members against a real SQLite
 * database and compares the stored rows, joined into one text by SQL, with expected strings.
 * Around each test, and each of its data rows, init() and cleanup() build and drop a data folder,
 * the operator, a fixed clock and three member types. A typical test builds a form, registers it
 * through MemberEditRules, changes the clock, the rows or the form, calls the rules or
 * MemberStore, and reads back with Q(). Failures come from a trigger that breaks one chosen write.
 * Expected ids and ledger positions rely on a database that starts without members.
 */
#include "LoggedRows.h"
#include "TestSupport.h"

#include "common/Clock.h"
#include "common/ThreadHandoff.h"
#include "accounts/DepositStore.h"
#include "common/Password.h"
#include "membership/MemTypeStore.h"
#include "membership/MemberEditRules.h"
#include "membership/MemberEvents.h"
#include "membership/MemberStore.h"

#include <QSignalSpy>
#include <QThreadPool>
#include <QTest>

// Members: registration, the member view and the editor's writes, judged by
// what member, YaJin and liushui hold afterwards.
class TestMembers : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void registrationBooksDepositAndFee_data();
    void registrationBooksDepositAndFee();
    void aTakenCardIsRefused();
    void aCardTakenAtAnotherCounterMeanwhileIsRefused();
    void aFailedRegistrationStepLeavesNothing_data();
    void aFailedRegistrationStepLeavesNothing();
    void loadingFillsExpiryAndDerivesExpired();
    void lookupsByCardAndIdReadAsStored();
    void expiryFollowsTheCalendar_data();
    void expiryFollowsTheCalendar();
    void idleMembersBorrowedNothingInThePeriod_data();
    void idleMembersBorrowedNothingInThePeriod();
    void deletingTakesDepositAndLedgerTogether();

    void defaultCardNumberIsTheNextId();
    void birthDateFromIdentityNumber_data();
    void birthDateFromIdentityNumber();
    void ageQuestionBounds_data();
    void ageQuestionBounds();
    void formChecksInOrder();
    void sameNameOrPhoneIsFound();
    void monthlyAndCountCardDoNotMix();
    void dearerTypeBooksTheDifferenceAndMovesExpiry();
    void aFailedUpdateLeavesNoBackPayment();
    void cancelledMemberIsReactivatedInOneGo();
    void reactivationOnAnotherTypeChargesWhatWasAsked();
    void backPaidDepositGoesToTheHeldDeposit_data();
    void backPaidDepositGoesToTheHeldDeposit();
    void registrationWithoutDepositBooksOnlyTheFee();
    void modifyRefusesAnotherMembersCard();
    void passwordIsHashedAndKept();

private:
    // The reference points into m_folder, so it is usable only between init() and cleanup().
    CDBLocal& Db() { return m_folder->Db(); }
    QString Q(const QString& sql) { return m_folder->Scalar(sql); }
    // Stores the type before handing it back, because tests later bind the returned id into SQL
    // and build forms from this same record.
    MemTypeInfo Type(const QString& name, int mode, int months, int deposit, int fee, int count = 0)
    {
        MemTypeInfo t;
        t.name = name;
        t.feeMode = mode;
        t.validMonths = months;
        t.deposit = Money::FromYuan(deposit);
        t.fee = Money::FromYuan(fee);
        t.totalCount = count;
        t.bookLimit = 5;
        t.loanDays = 30;
        // QVERIFY leaves its function with a bare return, which does not compile in one that
        // returns a value; the void lambda takes that return instead. A failure is therefore
        // recorded, but the helper itself still runs on to its end.
        [&] { QVERIFY(MemTypeStore(Db()).AddMemType(t)); }();
        return t;
    }
    // The fixed birth date makes the member 7 years old on the test's clock, inside the range
    // where no age question is asked. Password and confirmation stay empty unless a test sets
    // them.
    MemberForm Form(const MemTypeInfo& type, const QString& card, const QString& name, const QString& phone)
    {
        MemberForm f;
        f.type = type;
        f.cardNo = card;
        f.name = name;
        f.phone = phone;
        f.sex = QStringLiteral("女");
        f.birth = QDate(2016, 5, 1);
        return f;
    }
    // Takes the same two steps for each caller: NewMember turns the form into a record, Register
    // stores it. The 1 is the operator id that ends up in mem_czy. If Register fails, the failure
    // is recorded with its message and the record is returned all the same.
    MemberInfo Registered(const MemberForm& form)
    {
        MemberEditRules rules(Db());
        const Outcome<MemberInfo> out = rules.Register(rules.NewMember(form, 1));
        [&] { QVERIFY2(out.done, qPrintable(out.Message().text)); }();
        return out.record;
    }
    // The argument is the trigger's timing and table, such as "BEFORE INSERT ON YaJin". ABORT
    // takes back only the statement that fired it and leaves an open transaction open, so undoing
    // earlier steps is left to the code under test. A TEMP trigger acts only on the connection
    // that made it. The name is fixed: a second call on the same connection needs DROP TRIGGER
    // boom first.
    void Boom(const QString& when)
    {
        QCOMPARE(Db().Execute(QStringLiteral("CREATE TEMP TRIGGER boom %1 BEGIN SELECT RAISE(ABORT,'boom'); END;").arg(when)),
                 0);
    }

    // Owns the database behind Db(); replaced in init() so that no rows pass from one test to the
    // next.
    std::unique_ptr<TestDataFolder> m_folder;
    MemTypeInfo m_monthly;  // 3 months, deposit 50, fee 30
    MemTypeInfo m_dearer;   // 12 months, deposit 100, fee 200
    MemTypeInfo m_card;     // count card, 10 loans
};

// The folder comes first, since Type() already writes through Db(). The operator's name is part of
// the log rows that the re-activation tests expect.
void TestMembers::init()
{
    m_folder = std::make_unique<TestDataFolder>();
    App::Operator() = CurrentOperator{};
    App::Operator().id = 3;
    App::Operator().name = QStringLiteral("小王");
    // Expected dates count from this day: 3 months give 2024-06-15, 6 months 2024-09-15. Tests
    // that need a later day move the clock themselves.
    Clock::SetNow(QDateTime(QDate(2024, 3, 15), QTime(10, 0)));
    m_monthly = Type(QStringLiteral("普通卡"), MemTypeInfo::kMonthly, 3, 50, 30);
    m_dearer = Type(QStringLiteral("年卡"), MemTypeInfo::kMonthly, 12, 100, 200);
    m_card = Type(QStringLiteral("次卡"), MemTypeInfo::kCountCard, 6, 0, 0, 10);
}

// QTest calls this after a failed test too, so a clock moved by one test cannot reach the next.
void TestMembers::cleanup()
{
    Clock::Reset();
    m_folder.reset();
}

// The ledger column lists action|amount|memo by ls_ID, joined with semicolons; action 2 is the
// deposit and 4 the fee. The member column follows the field order of the select in the test.
void TestMembers::registrationBooksDepositAndFee_data()
{
    QTest::addColumn<int>("type");  // 0 monthly, 2 count card
    QTest::addColumn<QString>("ledger");
    QTest::addColumn<QString>("member");
    // The tail 0|50|30|0|1 reads as status 0, deposit 50, fee 30, no loans left and operator 1.
    QTest::newRow("deposit and fee") << 0 << "2|50.0|王小明 缴纳押金;4|30.0|新注册用户会费：30"
                                     << "00000001|王小明|WXM|2024-03-15|2024-06-15|0|50|30|0|1";
    // nothing to pay: a deposit row of 0 and no ledger rows; ten loans on the card
    QTest::newRow("free count card") << 2 << ""
                                     << "00000001|王小明|WXM|2024-03-15|2024-09-15|0|0|0|10|1";
}

// The name goes in with a blank on either side and must come out trimmed, with its initials WXM
// derived. One registration has to give one member row, one deposit row and one change signal.
void TestMembers::registrationBooksDepositAndFee()
{
    QFETCH(int, type);
    QFETCH(QString, ledger);
    QFETCH(QString, member);
    // A spy records only what is emitted after its creation, so it has to exist before the
    // registration.
    QSignalSpy changed(&MemberEvents::Instance(), &MemberEvents::MemberChanged);
    Notice failure;
    const QString card = MemberEditRules(Db()).DefaultCardNo(failure);
    const MemberInfo m = Registered(Form(type == 0 ? m_monthly : m_card, card, QStringLiteral(" 王小明 "),
                                         QStringLiteral("13900001111")));
    QCOMPARE(m.id, 1);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(Q(QStringLiteral("select mem_cId||'|'||mem_xm||'|'||mem_srm||'|'||mem_zcrq||'|'||mem_dgqsj||'|'||"
                              "mem_zhuangtai||'|'||mem_yaJin||'|'||mem_huifei||'|'||mem_leftTimes||'|'||mem_czy "
                              "from member")),
             member);
    // A deposit row is written even for a type without deposit: 1|50|0 for the monthly card, 1|0|0
    // for the count card. The last 0 is the state of a deposit still held.
    QCOMPARE(Q(QStringLiteral("select count(*)||'|'||yj_je||'|'||yj_zht from YaJin")),
             QStringLiteral("1|%1|0").arg(type == 0 ? 50 : 0));
    // The inner select fixes the order in which group_concat meets the rows. With no ledger rows
    // the result is NULL, which has to read as the empty text of the count card case.
    QCOMPARE(Q(QStringLiteral("select group_concat(action||'|'||xianjin||'|'||memo, ';') from "
                              "(select * from liushui order by ls_ID)")),
             ledger);
}

// Tries the taken card at both levels: AddMember answers with a code and reason, Register with a
// titled notice. One member and one deposit at the end show that neither attempt left a row
// behind.
void TestMembers::aTakenCardIsRefused()
{
    Registered(Form(m_monthly, QStringLiteral("A01"), QStringLiteral("甲"), QStringLiteral("1")));
    MemberInfo second = MemberEditRules(Db()).NewMember(
        Form(m_monthly, QStringLiteral("A01"), QStringLiteral("乙"), QStringLiteral("2")), 1);
    const DbStatus st = MemberStore(Db()).AddMember(second);
    QCOMPARE(st.code, MemberStore::kCardUsed);
    QCOMPARE(st.reason, QStringLiteral("会员卡号 :A01 已经存在！"));
    const Outcome<MemberInfo> out = MemberEditRules(Db()).Register(second);
    QVERIFY(!out.done);
    QCOMPARE(out.Message().title, QStringLiteral("新增失败"));
    QCOMPARE(Q(QStringLiteral("select count(*) from member")), QStringLiteral("1"));
    QCOMPARE(Q(QStringLiteral("select count(*) from YaJin")), QStringLiteral("1"));
}

// Uses two connections besides Db(): one holds an uncommitted insert of card B7, the other tries
// the same card from a pool thread. The second must look for the card only after it has its turn
// to write; a check made earlier would not see the uncommitted row and would let the card through.
void TestMembers::aCardTakenAtAnotherCounterMeanwhileIsRefused()
{
    // another counter registers card B7 and has not committed yet
    CDBLocal other;
    other.SetConnection(App::DatabasePath());
    QCOMPARE(other.Open(), 0);
    MemberInfo theirs = MemberEditRules(Db()).NewMember(
        Form(m_monthly, QStringLiteral("B7"), QStringLiteral("甲"), QStringLiteral("1")), 1);
    // Held by pointer so that the transaction object can be destroyed in mid-test, right after the
    // commit.
    auto tx = std::make_unique<DbTransaction>(other);
    QVERIFY(tx->Ok());
    // AddMember runs inside a transaction the caller has already opened here, so it must not
    // commit on its own.
    QVERIFY(MemberStore(other).AddMember(theirs));

    // this counter registers the same card meanwhile, on its own connection
    const MemberInfo ours = MemberEditRules(Db()).NewMember(
        Form(m_monthly, QStringLiteral("B7"), QStringLiteral("乙"), QStringLiteral("2")), 1);
    const QString path = App::DatabasePath();
    // The job opens its own connection in the pool thread and captures path and record by value,
    // so it shares neither a connection nor local variables with the test.
    auto counter = ThreadHandoff::RunOnPool(*QThreadPool::globalInstance(), [path, ours] {
        CDBLocal own;
        own.SetConnection(path);
        MemberInfo member = ours;
        return MemberStore(own).AddMember(member);
    });
    // Gives the job time to start and run into the open transaction before its state is checked.
    QTest::qWait(300);
    QVERIFY(!counter.IsFinished());  // the check waits for the other counter's write
    // The commit must come before Result(): the job can go on only when this transaction has
    // ended, so asking for its result first would leave both sides waiting.
    QCOMPARE(tx->Commit(), 0);
    tx.reset();
    const DbStatus st = counter.Result();
    QCOMPARE(st.code, MemberStore::kCardUsed);
    QCOMPARE(Q(QStringLiteral("select group_concat(mem_xm) from member where mem_cId='B7'")), QStringLiteral("甲"));
    // the other registration's deposit and fee, nothing of this one
    QCOMPARE(Q(QStringLiteral("select count(*) from liushui")), QStringLiteral("2"));
}

// Each row breaks one step of AddMember and names the code that step reports.
void TestMembers::aFailedRegistrationStepLeavesNothing_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<int>("code");
    QTest::newRow("insert") << "BEFORE INSERT ON member" << MemberStore::kInsertFailed;
    QTest::newRow("deposit") << "BEFORE INSERT ON YaJin" << MemberStore::kDepositFailed;
    // The WHEN clause lets the deposit's ledger row, action 2, through and stops the fee. By then
    // the member, the deposit and the first ledger row are already written, so this row asks the
    // most of the rollback.
    QTest::newRow("fee booking") << "BEFORE INSERT ON liushui WHEN new.action=4" << MemberStore::kLedgerFailed;
}

// Beyond the code for the failed step, the reason must carry the database's own message, here
// "boom".
void TestMembers::aFailedRegistrationStepLeavesNothing()
{
    QFETCH(QString, trigger);
    QFETCH(int, code);
    Boom(trigger);
    MemberInfo m = MemberEditRules(Db()).NewMember(
        Form(m_monthly, QStringLiteral("A01"), QStringLiteral("甲"), QStringLiteral("1")), 1);
    const DbStatus st = MemberStore(Db()).AddMember(m);
    QCOMPARE(st.code, code);
    QVERIFY2(st.reason.contains(QStringLiteral("boom")), qPrintable(st.reason));
    // After a failure the record must not keep the id of a row that was rolled back.
    QCOMPARE(m.id, -1);
    // Three counts written side by side: "000" means no member, no deposit and no ledger row.
    QCOMPARE(Q(QStringLiteral("select (select count(*) from member)||(select count(*) from YaJin)||"
                              "(select count(*) from liushui)")),
             QStringLiteral("000"));
}

// Inserts rows by SQL so that states the rules would not produce can be loaded. E5 with status 9
// is left out of the list, while E6 stays although its type 999 does not exist; its type name is
// empty. Expiry is compared by day: yesterday turns status 0 into 5, today does not. For E3,
// 2023-12-15 plus 3 months gives 2024-03-15.
void TestMembers::loadingFillsExpiryAndDerivesExpired()
{
    QCOMPARE(Db().Execute(QStringLiteral(
                 "insert into member(mem_cId,mem_xm,mem_type_id,mem_zcrq,mem_dgqsj,mem_zhuangtai) values"
                 "('E1','过期',?1,'2023-01-01','2024-03-14',0),"      // expired yesterday
                 "('E2','今天',?1,'2023-01-01','2024-03-15 00:00:00',0),"  // valid through today
                 "('E3','导入',?1,'2023-12-15','',0),"                // imported: expiry filled, valid through today
                 "('E4','挂失',?1,'2023-01-01','2024-01-01',1),"       // expired but lost stays lost
                 "('E5','注销',?1,'2023-01-01','2025-01-01',9),"
                 "('E6','无类型',999,'2024-01-01','2025-01-01',0)"),
                          {m_monthly.id}),
             0);
    QList<MemberAndType> carts;
    QVERIFY(MemberStore(Db()).LoadActiveMemberCarts(carts));
    QStringList seen;
    for (const MemberAndType& c : carts)
        seen << QStringLiteral("%1:%2:%3:%4").arg(c.member.cardNo).arg(c.member.status).arg(c.member.expiry, c.type.name);
    QCOMPARE(seen, QStringList({"E1:5:2024-03-14:普通卡", "E2:0:2024-03-15 00:00:00:普通卡", "E3:0:2024-03-15:普通卡",
                                "E4:1:2024-01-01:普通卡", "E6:0:2025-01-01:"}));
    // the expiry was stored; the derived status was not
    QCOMPARE(Q(QStringLiteral("select mem_dgqsj from member where mem_cId='E3'")), QStringLiteral("2024-03-15"));
    QCOMPARE(Q(QStringLiteral("select mem_zhuangtai from member where mem_cId='E1'")), QStringLiteral("0"));
    QCOMPARE(carts[0].type.deposit, Money::FromYuan(50));

    // saving a loaded expired member stores what he reads as
    MemberInfo expired = carts[0].member;
    QVERIFY(MemberStore(Db()).UpdateMember(expired));
    // UpdateMember also stamps mem_operDate, with date and time from the fixed clock.
    QCOMPARE(Q(QStringLiteral("select mem_zhuangtai||'|'||mem_operDate from member where mem_cId='E1'")),
             QStringLiteral("5|2024-03-15 10:00:00"));
}

// Unlike the list of active members, a single look-up returns the row as it stands and changes
// nothing. The quote in the card number checks that it reaches the database as a value.
void TestMembers::lookupsByCardAndIdReadAsStored()
{
    QCOMPARE(Db().Execute(QStringLiteral("insert into member(mem_cId,mem_xm,mem_type_id,mem_zcrq,mem_dgqsj,"
                                         "mem_zhuangtai,mem_zhye) values('O''Neil','张',?,'2023-01-01','',0,12.5)"),
                          {m_card.id}),
             0);
    MemberAndType cart;
    QVERIFY(MemberStore(Db()).LoadMemberCartByCard(QStringLiteral("O'Neil"), cart));
    QCOMPARE(cart.member.expiry, QString());  // no back-fill on a single look-up
    QCOMPARE(cart.member.balance, Money::FromCents(1250));
    QCOMPARE(cart.type.totalCount, 10);
    // The id is read from the same object the call fills, so it has to be taken before cart is
    // overwritten.
    QVERIFY(MemberStore(Db()).LoadMemberCartById(cart.member.id, cart));
    QCOMPARE(cart.member.cardNo, QStringLiteral("O'Neil"));
    // A look-up that finds nobody is a failure with a reason, whereas MemberCardExists answers kOk
    // for a card nobody has.
    const DbStatus none = MemberStore(Db()).LoadMemberCartByCard(QStringLiteral("nobody"), cart);
    QVERIFY(!none);
    QVERIFY(none.reason.startsWith(QStringLiteral("用户完整信息获取失败,错误原因：")));
    QCOMPARE(MemberStore(Db()).MemberCardExists(QStringLiteral("O'Neil")).code, DbStatus::kExists);
    // The whole text counts as one card number. Pasted into the statement, its OR would match the
    // stored row and give kExists.
    QCOMPARE(MemberStore(Db()).MemberCardExists(QStringLiteral("X' OR '1'='1")).code, DbStatus::kOk);
}

// A month that is too short runs over into the next one instead of stopping at its last day. 31
// February 2024 is two days past the 29th and becomes 2 March; 29 February 2025 becomes 1 March.
// QDate::addMonths would stop at the month's end and give other dates.
void TestMembers::expiryFollowsTheCalendar_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("months");
    QTest::addColumn<QString>("expiry");
    QTest::newRow("31 January + 1") << "2024-01-31" << 1 << "2024-03-02";
    QTest::newRow("a year") << "2024-02-29" << 12 << "2025-03-01";
    QTest::newRow("no start: today") << "" << 3 << "2024-06-15";
}

void TestMembers::expiryFollowsTheCalendar()
{
    QFETCH(QString, start);
    QFETCH(int, months);
    QFETCH(QString, expiry);
    QCOMPARE(MemberStore(Db()).ExpiryFrom(start, months), expiry);
}

// A borrowed on 10 February, B on 10 March, C and D never. An empty bound leaves that side open:
// from 1 March on, A's loan lies outside the period, so A is idle along with C. D is never listed
// because status 9 is left out, while C's status 2 is kept.
void TestMembers::idleMembersBorrowedNothingInThePeriod_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("idle");
    QTest::newRow("whole period") << "" << "" << "C";
    QTest::newRow("from March") << "2024-03-01" << "" << "A,C";
    QTest::newRow("to March") << "" << "2024-03-01" << "B,C";
    QTest::newRow("February") << "2024-02-01" << "2024-02-28" << "B,C";
}

void TestMembers::idleMembersBorrowedNothingInThePeriod()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, idle);
    // Member ids are set by hand so that the loans can refer to them. The two loans differ in
    // bookbor_bookstau, and both count as borrowing.
    QCOMPARE(Db().Execute(QStringLiteral(
                 "insert into member(mem_id,mem_cId,mem_zhuangtai) values(1,'A',0),(2,'B',0),(3,'C',2),(4,'D',9);"
                 "insert into bookbrow(bookbor_dzid,bookbor_tsid,bookbor_djcrq,bookbor_bookstau) values"
                 "(1,1,'2024-02-10 09:00:00',1),(2,1,'2024-03-10 09:00:00',2);")),
             0);
    QList<MemberInfo> out;
    QVERIFY(MemberStore(Db()).LoadIdleMembers(from, to, out));
    QStringList cards;
    for (const MemberInfo& m : out)
        cards << m.cardNo;
    QCOMPARE(cards.join(QLatin1Char(',')), idle);
}

// Makes the ledger delete fail first, then repeats the deletion without the trigger. The first
// attempt must leave both members and both deposits; the second must take only A's rows.
void TestMembers::deletingTakesDepositAndLedgerTogether()
{
    const MemberInfo a = Registered(Form(m_monthly, QStringLiteral("A"), QStringLiteral("甲"), QStringLiteral("1")));
    Registered(Form(m_monthly, QStringLiteral("B"), QStringLiteral("乙"), QStringLiteral("2")));
    // A loan on record does not stop the deletion, and its row outlives the member.
    QCOMPARE(Db().Execute(QStringLiteral("insert into bookbrow(bookbor_dzid,bookbor_tsid,bookbor_bookstau) values(?,1,1)"),
                          {a.id}),
             0);
    Boom(QStringLiteral("BEFORE DELETE ON liushui"));
    int step = -1;
    QVERIFY(!MemberStore(Db()).DeleteMember(a.id, step));
    // The step number tells the caller where the deletion stopped; 2 is the ledger.
    QCOMPARE(step, 2);
    QCOMPARE(Q(QStringLiteral("select count(*) from member")), QStringLiteral("2"));
    QCOMPARE(Q(QStringLiteral("select count(*) from YaJin")), QStringLiteral("2"));
    // The trigger fires on ledger deletes for any member, so the second attempt needs it gone.
    QCOMPARE(Db().Execute(QStringLiteral("DROP TRIGGER boom")), 0);

    QVERIFY(MemberStore(Db()).DeleteMember(a.id, step));
    QCOMPARE(Q(QStringLiteral("select group_concat(mem_cId) from member")), QStringLiteral("B"));
    QCOMPARE(Q(QStringLiteral("select count(*) from YaJin where mem_id=%1").arg(a.id)), QStringLiteral("0"));
    QCOMPARE(Q(QStringLiteral("select count(*) from liushui where mem_id=%1").arg(a.id)), QStringLiteral("0"));
    // The two rows left are the deposit and fee of B.
    QCOMPARE(Q(QStringLiteral("select count(*) from liushui")), QStringLiteral("2"));
    QCOMPARE(Q(QStringLiteral("select count(*) from bookbrow")), QStringLiteral("1"));  // his history stays
}

// The proposal comes from the next member id, padded to eight digits, and not from the cards in
// use: after ids 1 to 3, two of them on cards X and Y, it is 00000004.
void TestMembers::defaultCardNumberIsTheNextId()
{
    Notice failure;
    QCOMPARE(MemberEditRules(Db()).DefaultCardNo(failure), QStringLiteral("00000001"));
    for (const char* card : {"00000001", "X", "Y"})
        Registered(Form(m_monthly, QString::fromLatin1(card), QString::fromLatin1(card), QStringLiteral("1")));
    QCOMPARE(MemberEditRules(Db()).DefaultCardNo(failure), QStringLiteral("00000004"));
    QVERIFY(failure.Empty());
}

// In 18 characters the birth date has eight digits after the first six, here 20050101. In 15
// characters the year has only two digits and is read as 19xx, so 050101 becomes 1905-01-01. Rows
// that must be refused expect a null QDate.
void TestMembers::birthDateFromIdentityNumber_data()
{
    QTest::addColumn<QString>("idCard");
    QTest::addColumn<QDate>("birth");
    QTest::newRow("18 characters") << "11010120050101123X" << QDate(2005, 1, 1);
    QTest::newRow("15 characters") << "110101050101123" << QDate(1905, 1, 1);
    QTest::newRow("month 13") << "110101200513011234" << QDate();
    QTest::newRow("year before 1900") << "110101189912011234" << QDate();
    QTest::newRow("other length") << "1101012005010" << QDate();
    QTest::newRow("not digits") << "110101ABCD0101123X" << QDate();
}

void TestMembers::birthDateFromIdentityNumber()
{
    QFETCH(QString, idCard);
    QFETCH(QDate, birth);
    const std::optional<QDate> got = MemberEditRules::BirthFromIdCard(idCard);
    // A missing result becomes the null QDate that the refused rows expect, so one comparison
    // serves both outcomes.
    QCOMPARE(got.value_or(QDate()), birth);
}

// Years count as 365 days: 3 × 365 = 1095 and 18 × 365 = 6570. Both bounds still pass without a
// question; one day below the lower or above the upper asks.
void TestMembers::ageQuestionBounds_data()
{
    QTest::addColumn<int>("daysOld");
    QTest::addColumn<bool>("asks");
    QTest::newRow("born today") << 0 << true;
    QTest::newRow("1094 days") << 1094 << true;
    QTest::newRow("3 years (1095 days)") << 1095 << false;
    QTest::newRow("18 years (6570 days)") << 6570 << false;
    QTest::newRow("6571 days") << 6571 << true;
}

void TestMembers::ageQuestionBounds()
{
    QFETCH(int, daysOld);
    QFETCH(bool, asks);
    // One value of now gives both the birth date and the reference, so the difference is exactly
    // daysOld.
    const QDateTime now = Clock::Now();
    QCOMPARE(MemberEditRules::AgeNeedsQuestion(now.date().addDays(-daysOld), now), asks);
}

// Mends the form one field at a time and expects the next message. Name and phone hold a blank,
// which counts as empty.
void TestMembers::formChecksInOrder()
{
    MemberForm f = Form(m_monthly, QStringLiteral("A"), QStringLiteral(" "), QStringLiteral(" "));
    bool focusType = false;
    QCOMPARE(MemberEditRules::CheckForm(f, &focusType).text, QStringLiteral("会员名称不能为空"));
    f.name = QStringLiteral("甲");
    QCOMPARE(MemberEditRules::CheckForm(f, &focusType).text, QStringLiteral("电话还是填下吧，否则以后怎么联系？"));
    // The phone is still blank here, so getting the type message shows that the type is checked
    // before the phone. focusType reports that the type field is the one to go to.
    f.type.reset();
    const Notice noType = MemberEditRules::CheckForm(f, &focusType);
    QCOMPARE(noType.text, QStringLiteral("请选择会员类型"));
    QCOMPARE(noType.title, QStringLiteral("粗错了"));
    QVERIFY(focusType);
}

// Names must match as a whole, while a phone matches on any part: 13900001111 and 010-139 both
// find 010-13900001111. A duplicate needs both name and phone to match, so either one alone gives
// an empty notice.
void TestMembers::sameNameOrPhoneIsFound()
{
    Registered(Form(m_monthly, QStringLiteral("A"), QStringLiteral("李雷"), QStringLiteral("010-13900001111")));
    MemberEditRules rules(Db());
    QCOMPARE(rules.FindByName(QStringLiteral("李雷"))->cardNo, QStringLiteral("A"));
    QVERIFY(!rules.FindByName(QStringLiteral("李")));
    QCOMPARE(rules.FindByPhone(QStringLiteral("13900001111"))->name, QStringLiteral("李雷"));
    QVERIFY(!rules.FindByPhone(QStringLiteral("1' OR '1'='1")));
    // typed wildcards are characters: no unrelated member is offered
    for (const char* typed : {"_", "%", "1390000111_", "010%1111"})
        QVERIFY2(!rules.FindByPhone(QString::fromLatin1(typed)), typed);
    QCOMPARE(rules.FindByPhone(QStringLiteral("010-139"))->name, QStringLiteral("李雷"));
    QVERIFY(rules.CheckDuplicate(Form(m_monthly, QStringLiteral("B"), QStringLiteral("李雷"), QStringLiteral("_")))
                .Empty());
    // a duplicate is refused at OK
    const Notice dup = rules.CheckDuplicate(Form(m_monthly, QStringLiteral("B"), QStringLiteral("李雷"),
                                                 QStringLiteral("13900001111")));
    QCOMPARE(dup.title, QStringLiteral("会员资料重复"));
    // The message shows the phone as stored, with its prefix, not as typed.
    QCOMPARE(dup.text, QStringLiteral("已经存在\r\n名字：李雷\r\n电话：010-13900001111 \r\n的会员"));
    QVERIFY(rules.CheckDuplicate(Form(m_monthly, QStringLiteral("B"), QStringLiteral("韩梅梅"),
                                      QStringLiteral("13900001111")))
                .Empty());
    // a cancelled member is offered for re-activation
    MemberInfo found = *rules.FindByName(QStringLiteral("李雷"));
    // Only the loaded copy is changed; the question is worded from the record it is given, without
    // a look at the database.
    found.status = MemberStatus::kCancelled;
    QVERIFY(MemberEditRules::SamePersonQuestion(found).text.startsWith(QStringLiteral("找到一个已注销会员")));
}

void TestMembers::monthlyAndCountCardDoNotMix()
{
    const Notice refused = MemberEditRules::CheckTypeChange(m_monthly, m_card);
    QCOMPARE(refused.text, QStringLiteral("暂不允许在【次卡】和【包月】两种类型的卡之间切换"));
    QVERIFY(MemberEditRules::CheckTypeChange(m_monthly, m_dearer).Empty());
    // Going down, the differences would be 50 - 100 and 30 - 200, together -220; the amount due
    // must come to zero instead.
    const BackPayment down = MemberEditRules::DueOnTypeChange(m_dearer, m_monthly);
    QCOMPARE(down.deposit + down.fee, Money());  // nothing is refunded
}

// Moves a member to a dearer type 17 days after registration and checks the amounts due, the
// expiry, the deposit and the ledger.
void TestMembers::dearerTypeBooksTheDifferenceAndMovesExpiry()
{
    MemberInfo m = Registered(Form(m_monthly, QStringLiteral("A"), QStringLiteral("甲"), QStringLiteral("1")));
    // With the clock on another day than the registration, the expiry shows its starting point:
    // 2025-03-15 counts from registration, 2025-04-01 would count from today.
    Clock::SetNow(QDateTime(QDate(2024, 4, 1), QTime(9, 0)));
    const BackPayment due = MemberEditRules::DueOnTypeChange(m_monthly, m_dearer);
    QCOMPARE(due.deposit, Money::FromYuan(50));
    QCOMPARE(due.fee, Money::FromYuan(170));
    MemberForm f = Form(m_dearer, QStringLiteral("A"), QStringLiteral("甲"), QStringLiteral("1"));
    // The fee passed in is 150, not the 170 worked out above. SaveModified has to book the amounts
    // it is given and not compute them again. The final 2 is the operator id for the ledger rows.
    const Outcome<MemberInfo> out =
        MemberEditRules(Db()).SaveModified(m, f, m_monthly, false, BackPayment{Money::FromYuan(50), Money::FromYuan(150)}, 2);
    QVERIFY2(out.done, qPrintable(out.Message().text));
    QCOMPARE(out.record.expiry, QStringLiteral("2025-03-15"));  // registration + 12 months
    QCOMPARE(Q(QStringLiteral("select mem_type_id||'|'||mem_dgqsj from member")),
             QStringLiteral("%1|2025-03-15").arg(m_dearer.id));
    // The back-paid 50 is added to the deposit row already there; no second row appears.
    QCOMPARE(Q(QStringLiteral("select yj_je from YaJin")), QStringLiteral("100"));
    // Registration took ledger rows 1 and 2, so ls_ID>2 leaves what the change booked.
    QCOMPARE(Q(QStringLiteral("select group_concat(action||'|'||xianjin||'|'||Oper_id||'|'||memo, ';') from "
                              "(select * from liushui where ls_ID>2 order by ls_ID)")),
             QStringLiteral("2|50.0|2|由【普通卡】升级成【年卡】,补交押金:50;4|150.0|2|由【普通卡】升级成【年卡】 补交会费150"));
    QCOMPARE(LoggedRows(), QStringList{});  // a change of type is no re-activation
}

// The member update is what fails, so a deposit or ledger entry of the same save must disappear
// with it. The returned record has to show the old type and expiry too, or the caller would
// display values that were never stored.
void TestMembers::aFailedUpdateLeavesNoBackPayment()
{
    MemberInfo m = Registered(Form(m_monthly, QStringLiteral("A"), QStringLiteral("甲"), QStringLiteral("1")));
    const MemberInfo before = m;
    Boom(QStringLiteral("BEFORE UPDATE ON member"));
    MemberForm f = Form(m_dearer, QStringLiteral("A"), QStringLiteral("甲"), QStringLiteral("1"));
    const Outcome<MemberInfo> out =
        MemberEditRules(Db()).SaveModified(m, f, m_monthly, false, BackPayment{Money::FromYuan(50), Money::FromYuan(170)}, 1);
    QVERIFY(!out.done);
    QCOMPARE(out.Message().title, QStringLiteral("修改失败"));
    QVERIFY(out.Message().text.contains(QStringLiteral("boom")));
    QCOMPARE(out.record.typeId, before.typeId);
    QCOMPARE(out.record.expiry, before.expiry);
    QCOMPARE(Q(QStringLiteral("select yj_je from YaJin")), QStringLiteral("50"));
    QCOMPARE(Q(QStringLiteral("select count(*) from liushui")), QStringLiteral("2"));
    QCOMPARE(Q(QStringLiteral("select mem_type_id from member")), QString::number(m_monthly.id));
}

// Sets up a cancelled member by SQL: status 9, and his deposit marked as returned. The first save
// fails at the fee booking, the second goes through, starting from the same m and form.
void TestMembers::cancelledMemberIsReactivatedInOneGo()
{
    MemberInfo m = Registered(Form(m_monthly, QStringLiteral("A"), QStringLiteral("甲"), QStringLiteral("1")));
    QCOMPARE(Db().Execute(QStringLiteral("update member set mem_zhuangtai=9; update YaJin set yj_zht=1, yj_jet=50;")), 0);
    // The SQL above does not reach the copy in memory, and both NeedsReactivation and the save
    // work from that copy.
    m.status = MemberStatus::kCancelled;
    Clock::SetNow(QDateTime(QDate(2024, 8, 1), QTime(9, 0)));
    QVERIFY(MemberEditRules::NeedsReactivation(m));
    MemberForm f = Form(m_monthly, QStringLiteral("A"), QStringLiteral("甲"), QStringLiteral("1"));

    // a failing step stores none of it
    Boom(QStringLiteral("BEFORE INSERT ON liushui WHEN new.action=4"));
    const Outcome<MemberInfo> failed = MemberEditRules(Db()).SaveModified(m, f, m_monthly, true, std::nullopt, 3);
    QVERIFY(!failed.done && !failed.notices.isEmpty());
    QCOMPARE(failed.record.status, MemberStatus::kCancelled);
    // Still cancelled, one deposit and two ledger rows: the new deposit was undone together with
    // the failed fee.
    QCOMPARE(Q(QStringLiteral("select mem_zhuangtai||'|'||(select count(*) from YaJin)||'|'||(select count(*) from liushui)"
                              " from member")),
             QStringLiteral("9|1|2"));
    QCOMPARE(LoggedRows(), QStringList{});
    QCOMPARE(Db().Execute(QStringLiteral("DROP TRIGGER boom")), 0);

    const Outcome<MemberInfo> out = MemberEditRules(Db()).SaveModified(m, f, m_monthly, true, std::nullopt, 3);
    QVERIFY2(out.done, qPrintable(out.Message().text));
    QCOMPARE(out.record.status, MemberStatus::kNormal);
    // The new period runs from the day of re-activation, 2024-08-01 plus 3 months, and not from
    // the registration in March.
    QCOMPARE(Q(QStringLiteral("select mem_zhuangtai||'|'||mem_dgqsj from member")), QStringLiteral("0|2024-11-01"));
    // The returned deposit stays as history, and the re-activation adds a new held row beside it.
    QCOMPARE(Q(QStringLiteral("select group_concat(yj_je||'/'||yj_zht) from YaJin")), QStringLiteral("50/1,50/0"));
    // the new deposit is booked once, the fee once
    QCOMPARE(Q(QStringLiteral("select group_concat(action||'|'||xianjin||'|'||Oper_id||'|'||memo, ';') from "
                              "(select * from liushui where ls_ID>2 order by ls_ID)")),
             QStringLiteral("2|50.0|3|注销会员恢复 押金：50;4|30.0|3|注销会员恢复会费：30"));
    QCOMPARE(LoggedRows(), QStringList{QStringLiteral("3 小王: 恢复会员 member/%1 状态: 注销(9) → 正常(0)").arg(m.id)});
}

// Re-activates a cancelled member and changes his type in the same save. The total named in the
// question, 200 + 100 = 300, must be exactly what the ledger gains, although a back-payment of 50
// and 170 is passed as well.
void TestMembers::reactivationOnAnotherTypeChargesWhatWasAsked()
{
    MemberInfo m = Registered(Form(m_monthly, QStringLiteral("A"), QStringLiteral("甲"), QStringLiteral("1")));
    QCOMPARE(Db().Execute(QStringLiteral("update member set mem_zhuangtai=9; update YaJin set yj_zht=1, yj_jet=50;")), 0);
    m.status = MemberStatus::kCancelled;
    Clock::SetNow(QDateTime(QDate(2024, 8, 1), QTime(9, 0)));
    MemberForm f = Form(m_dearer, QStringLiteral("A"), QStringLiteral("甲"), QStringLiteral("1"));
    const Notice asked = MemberEditRules::ReactivationQuestion(m_dearer);
    QVERIFY(asked.text.contains(QStringLiteral("会费：200 元\r\n押金：100元\r\n合计：300元")));
    // the back-payment of a type change is not charged on top of it
    const Outcome<MemberInfo> out = MemberEditRules(Db()).SaveModified(
        m, f, m_monthly, true, BackPayment{Money::FromYuan(50), Money::FromYuan(170)}, 3);
    QVERIFY2(out.done, qPrintable(out.Message().text));
    // a period of the new type from today, not from the old registration
    QCOMPARE(Q(QStringLiteral("select mem_zhuangtai||'|'||mem_type_id||'|'||mem_dgqsj from member")),
             QStringLiteral("0|%1|2025-08-01").arg(m_dearer.id));
    QCOMPARE(Q(QStringLiteral("select group_concat(yj_je||'/'||yj_zht) from YaJin")), QStringLiteral("50/1,100/0"));
    QCOMPARE(Q(QStringLiteral("select group_concat(action||'|'||xianjin||'|'||memo, ';') from "
                              "(select * from liushui where ls_ID>2 order by ls_ID)")),
             QStringLiteral("2|100.0|注销会员恢复 押金：100;4|200.0|注销会员恢复会费：200"));
    QCOMPARE(Q(QStringLiteral("select sum(xianjin) from liushui where ls_ID>2")), QStringLiteral("300.0"));
    // One log row covers both changes, the status and the type.
    QCOMPARE(LoggedRows(),
             QStringList{QStringLiteral("3 小王: 恢复会员 member/%1 状态: 注销(9) → 正常(0)；会员类型: 普通卡 → 年卡").arg(m.id)});
}

// Each row prepares the deposits by SQL before 50 is paid on a type change. The literal member id
// 1 holds because the test registers its only member in a new database.
void TestMembers::backPaidDepositGoesToTheHeldDeposit_data()
{
    QTest::addColumn<QString>("before");    // what the member's deposits were made
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("deposits");  // yj_je/yj_zht in row order afterwards
    // The held deposit of 50 grows to 100.
    QTest::newRow("one held") << QString() << 0 << "100/0";
    // a newer deposit already returned stays as it was
    QTest::newRow("held and returned") << "insert into YaJin(mem_id,yj_je,yj_jet,yj_zht) values(1,30,30,1);" << 0
                                       << "100/0,30/1";
    // none held: a new held deposit, the member's status left alone
    QTest::newRow("none held") << "delete from YaJin; update member set mem_zhuangtai=4;" << 4 << "50/0";
}

// The payment must find the deposit by its state and not by its position: a newer row that was
// already returned is passed over. Without a held row a new one is made from the back-paid amount
// alone.
void TestMembers::backPaidDepositGoesToTheHeldDeposit()
{
    QFETCH(QString, before);
    QFETCH(int, status);
    QFETCH(QString, deposits);
    MemberInfo m = Registered(Form(m_monthly, QStringLiteral("A"), QStringLiteral("甲"), QStringLiteral("1")));
    if (!before.isEmpty())
        QCOMPARE(Db().Execute(before), 0);
    // Keeps the copy in memory in line with what the script stored, since the status must read the
    // same after the save.
    m.status = status;
    MemberForm f = Form(m_dearer, QStringLiteral("A"), QStringLiteral("甲"), QStringLiteral("1"));
    const Outcome<MemberInfo> out =
        MemberEditRules(Db()).SaveModified(m, f, m_monthly, false, BackPayment{Money::FromYuan(50), Money()}, 2);
    QVERIFY2(out.done, qPrintable(out.Message().text));
    QCOMPARE(Q(QStringLiteral("select group_concat(yj_je||'/'||yj_zht) from (select * from YaJin order by yj_id)")),
             deposits);
    QCOMPARE(Q(QStringLiteral("select mem_zhuangtai from member")), QString::number(status));
    YaJinInfo held;
    QVERIFY(DepositStore(Db()).LoadMemberDeposit(m.id, held));
    QCOMPARE(held.state, YaJinInfo::kHeld);
    // Takes the text before the first slash as the expected amount, so "100/0,30/1" gives 100. The
    // look-up must therefore return the held row and not the newer returned one of 30.
    QCOMPARE(held.amount.WholeYuan(), deposits.section(u'/', 0, 0).toLongLong());
}

// With status kNoDeposit, AddMember writes neither a deposit row nor its ledger entry, although
// the type asks for 50. That differs from a type whose deposit is 0, which still gets a row.
void TestMembers::registrationWithoutDepositBooksOnlyTheFee()
{
    MemberInfo m = MemberEditRules(Db()).NewMember(
        Form(m_monthly, QStringLiteral("A"), QStringLiteral("甲"), QStringLiteral("1")), 1);
    // Must be set before AddMember, which decides by the status whether to book a deposit.
    m.status = MemberStatus::kNoDeposit;
    QVERIFY(MemberStore(Db()).AddMember(m));
    QCOMPARE(Q(QStringLiteral("select mem_zhuangtai from member")), QStringLiteral("4"));
    QCOMPARE(Q(QStringLiteral("select count(*) from YaJin")), QStringLiteral("0"));
    QCOMPARE(Q(QStringLiteral("select group_concat(action||'|'||xianjin, ';') from liushui")), QStringLiteral("4|30.0"));
}

// The check needs the member being edited as well as the form: B's own card is in use too, yet
// must count as free for B. An unused card C passes as well.
void TestMembers::modifyRefusesAnotherMembersCard()
{
    Registered(Form(m_monthly, QStringLiteral("A"), QStringLiteral("甲"), QStringLiteral("1")));
    MemberInfo b = Registered(Form(m_monthly, QStringLiteral("B"), QStringLiteral("乙"), QStringLiteral("2")));
    MemberEditRules rules(Db());
    const Notice refused = rules.CheckCardFree(Form(m_monthly, QStringLiteral("A"), QStringLiteral("乙"), QStringLiteral("2")), b);
    QCOMPARE(refused.text, QStringLiteral("会员卡号 :A 已经存在！"));
    QCOMPARE(refused.title, QStringLiteral("修改失败"));
    QVERIFY(rules.CheckCardFree(Form(m_monthly, QStringLiteral("B"), QStringLiteral("乙"), QStringLiteral("2")), b).Empty());
    QVERIFY(rules.CheckCardFree(Form(m_monthly, QStringLiteral("C"), QStringLiteral("乙"), QStringLiteral("2")), b).Empty());
}

// Follows a password from the form to mem_mm and through a later save that leaves both fields
// empty.
void TestMembers::passwordIsHashedAndKept()
{
    MemberForm f = Form(m_monthly, QStringLiteral("A"), QStringLiteral("甲"), QStringLiteral("1"));
    f.password = QStringLiteral("8888");
    f.confirm = QStringLiteral("8889");
    const Notice mismatch = MemberEditRules::CheckPassword(f);
    QCOMPARE(mismatch.text, QStringLiteral("两次输入的密码不一致"));
    f.confirm = f.password;
    QVERIFY(MemberEditRules::CheckPassword(f).Empty());
    MemberInfo m = Registered(f);
    const QString stored = Q(QStringLiteral("select mem_mm from member"));
    QVERIFY(stored != QStringLiteral("8888"));
    // The stored text cannot be compared with the typed one directly; Verify has to check one
    // against the other.
    QCOMPARE(Password::Verify(stored, QStringLiteral("8888")), Password::Check::Right);

    // an empty field keeps it
    f.password.clear();
    f.confirm.clear();
    f.remark = QStringLiteral("改了备注");
    QVERIFY(MemberEditRules(Db()).SaveModified(m, f, m_monthly, false, std::nullopt, 1).done);
    // The stored hash must be the same text as before. Hashing the empty field would replace it
    // and lock the member out of his password, while the remark shows that the save did write the
    // row.
    QCOMPARE(Q(QStringLiteral("select mem_mm||'|'||mem_mbz from member")), stored + QStringLiteral("|改了备注"));
}

// Creates a QCoreApplication without a GUI, which is enough for signals and the event loop behind
// qWait. The class with Q_OBJECT is declared in a .cpp, so the generated .moc has to be included
// below or its meta-object is not defined.
QTEST_GUILESS_MAIN(TestMembers)
#include "tst_members.moc"
