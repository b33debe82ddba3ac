/*
 * Exercises coupons from the table up: first the store that inserts, lists and spends them, then
 * the rules that check the form, stamp the issuer and draw batch codes. The rules take the time
 * and the signed-in operator from global state, so both are fixed before a test starts, at
 * 2026-03-15 10:20:30 and operator 7. Failures are forced inside the database engine by a
 * temporary trigger, and random draws are replaced by a listed sequence, so both lead to known
 * results. Details that reading through the store would hide are fetched with raw SQL.
 */
#include "TestSupport.h"

#include "common/Clock.h"
#include "membership/CouponRules.h"
#include "membership/CouponStore.h"

#include <QTest>

// Coupons on a seeded file: what is stored and spent, what the add form
// refuses, and how a batch finds its codes.
class TestCoupons : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void storedAsWrittenAndReadBack();
    void codesAreUniqueLetterCaseIncluded();
    void spendingRecordsWhoAndWhen();
    void spendingFollowsTheCallersTransaction_data();
    void spendingFollowsTheCallersTransaction();
    void failedSpendingSaysSo_data();
    void failedSpendingSaysSo();
    void storeFailuresCarryTheReason();

    void gridCells_data();
    void gridCells();
    void addFormChecks_data();
    void addFormChecks();
    void pastEndDateIsQuestioned_data();
    void pastEndDateIsQuestioned();
    void addedCouponIsIssuedNowByTheOperator();
    void failedAddHasOneNotice_data();
    void failedAddHasOneNotice();

    void batchCode_data();
    void batchCode();
    void batchDrawsAgainUntilTheCountIsStored();
    void batchGivesUpAfterAHundredDrawsPerCoupon_data();
    void batchGivesUpAfterAHundredDrawsPerCoupon();
    void batchOfNoneDrawsNothing();
    void timeSeededBatchStoresDistinctCodes();

private:
    CDBLocal& Db() { return m_folder->Db(); }
    // A new store for each call, so what a test reads back comes from the database and not from an
    // object's memory.
    CouponStore Store() { return CouponStore(Db()); }
    QString Scalar(const QString& sql, const QVariantList& values = {}) { return m_folder->Scalar(sql, values); }
    int CouponCount() { return Scalar(QStringLiteral("select count(*) from coupons")).toInt(); }
    // Gives the new id, or 0 when the store refused the coupon. A failure is logged instead of
    // compared, because QCOMPARE needs a void function and this one returns a value.
    int AddCoupon(const QString& code, int value = 10, const QString& validity = QStringLiteral("2026-01-01~2026-12-31"))
    {
        CouponInfo c;
        c.code = code;
        c.value = Money::FromYuan(value);
        c.validity = validity;
        c.issuerId = 1;
        c.issuerName = QStringLiteral("管理员");
        c.issueDate = QStringLiteral("2026-01-01");
        if (const DbStatus status = Store().AddCoupon(c); !status)
            qWarning() << status.reason;
        return c.id;
    }
    // Makes each later INSERT or UPDATE on coupons fail inside SQLite with a known text. The
    // trigger is temporary, so it belongs to this connection and goes with it. Its name is used
    // again by the test that drops it.
    void FailOn(const QString& event)
    {
        QCOMPARE(Db().Execute(QStringLiteral("CREATE TEMP TRIGGER boom BEFORE %1 ON coupons "
                                             "BEGIN SELECT RAISE(ABORT,'磁盘已满'); END;")
                                  .arg(event)),
                 0);
    }
    // Hands out `numbers` in turn, then the last one again; counts the draws.
    CouponRules::DrawSource Fixed(QList<quint32> numbers)
    {
        // A new sequence also restarts the count, so m_draws read afterwards belongs to the latest
        // Fixed call.
        m_draws = 0;
        // The list is copied into the function, while the counter is reached through this, so the
        // test can read it afterwards. The index is taken before the increment and held at the
        // last entry: with {7}, three draws yield 7 each time and leave m_draws at 3.
        return [this, numbers] { return numbers.at(qMin(m_draws++, numbers.size() - 1)); };
    }
    // The value 20, the two dates and the remark are what the stored rows of a batch are compared
    // with.
    static CouponBatchForm Batch(const QString& prefix, int count)
    {
        return {prefix, count, 20, QDate(2026, 3, 1), QDate(2026, 6, 30), QStringLiteral("开业")};
    }

    std::unique_ptr<TestDataFolder> m_folder;
    int m_draws = 0;
};

void TestCoupons::init()
{
    m_folder = std::make_unique<TestDataFolder>();
    Clock::SetNow(QDateTime(QDate(2026, 3, 15), QTime(10, 20, 30)));
    // The operator is global, so he is set back to a blank one before two fields are filled, and
    // nothing lingers from an earlier test.
    App::Operator() = CurrentOperator();
    App::Operator().id = 7;
    App::Operator().name = QStringLiteral("李四");
}

void TestCoupons::cleanup()
{
    Clock::Reset();
    m_folder.reset();
}

// The quotes in the code and the remark would break or change an SQL text pasted together by hand.
// They must come back exactly as they went in.
void TestCoupons::storedAsWrittenAndReadBack()
{
    CouponInfo c;
    c.code = QStringLiteral("O'VIP-1");
    c.value = Money::FromYuan(50);
    c.validity = QStringLiteral("2026-01-01~2026-12-31");
    c.issuerId = 3;
    c.issuerName = QStringLiteral("王五");
    c.issueDate = QStringLiteral("2026-01-01");
    c.remark = QStringLiteral("x' or '1'='1");
    QVERIFY(Store().AddCoupon(c));
    // The store writes the new id into the coupon it was given.
    QVERIFY(c.id > 0);
    const int second = AddCoupon(QStringLiteral("B2"));
    QVERIFY(second > c.id);

    // the check text is stored empty, not missing; nothing spent yet
    QCOMPARE(Scalar(QStringLiteral("select typeof(co_strChk)||'|'||co_strChk||'|'||co_uCostMemId from coupons where co_uId=?"),
                    {c.id}),
             QStringLiteral("text||0"));

    QList<CouponInfo> list{CouponInfo{}};  // replaced, not appended to
    QVERIFY(Store().LoadCoupons(list));
    QCOMPARE(list.size(), 2);
    // Coupons are listed in the order they were added, so the first is the one with the quotes.
    const CouponInfo& r = list[0];
    QCOMPARE(r.id, c.id);
    QCOMPARE(r.code, c.code);
    QCOMPARE(r.check, QString());
    QCOMPARE(r.kind, 0);
    QCOMPARE(r.value, Money::FromYuan(50));
    QCOMPARE(r.validity, c.validity);
    QCOMPARE(r.issuerId, 3);
    QCOMPARE(r.issuerName, c.issuerName);
    QCOMPARE(r.issueDate, c.issueDate);
    QCOMPARE(r.spenderId, 0);
    QCOMPARE(r.spenderName, QString());
    QCOMPARE(r.spentTime, QString());
    QCOMPARE(r.remark, c.remark);
    QVERIFY(!r.Spent());
    QCOMPARE(list[1].id, second);
}

// A code used twice is reported as kExists, which a caller can tell from a failed write. The
// refused coupon keeps id 0 and the table its one row. A change of case or a trailing blank makes
// another code, so three rows stand side by side in the end.
void TestCoupons::codesAreUniqueLetterCaseIncluded()
{
    QVERIFY(AddCoupon(QStringLiteral("VIP1")) > 0);
    CouponInfo again;
    again.code = QStringLiteral("VIP1");
    again.value = Money::FromYuan(99);
    const DbStatus status = Store().AddCoupon(again);
    QCOMPARE(status.code, DbStatus::kExists);
    QCOMPARE(again.id, 0);
    QCOMPARE(CouponCount(), 1);
    // the cashier's code is matched exactly, so these are other coupons
    QVERIFY(AddCoupon(QStringLiteral("vip1")) > 0);
    QVERIFY(AddCoupon(QStringLiteral("VIP1 ")) > 0);
    QCOMPARE(CouponCount(), 3);
}

// Spending puts the member's id and name and the clock's time on the row and takes it off the
// unspent list.
void TestCoupons::spendingRecordsWhoAndWhen()
{
    const int expired = AddCoupon(QStringLiteral("OLD"), 10, QStringLiteral("2025-01-01~2025-01-31"));
    const int other = AddCoupon(QStringLiteral("NEW"));
    QList<CouponInfo> unspent;
    QVERIFY(Store().LoadUnspentCoupons(unspent));
    QCOMPARE(unspent.size(), 2);

    // the validity is shown only: a coupon past it is still spent
    QVERIFY(Store().SpendCoupon(expired, 42, QStringLiteral("赵六")));
    // The same list is loaded again and ends with one entry, so this load replaces what was there
    // too.
    QVERIFY(Store().LoadUnspentCoupons(unspent));
    QCOMPARE(unspent.size(), 1);
    QCOMPARE(unspent[0].id, other);

    QList<CouponInfo> all;
    QVERIFY(Store().LoadCoupons(all));
    QCOMPARE(all.size(), 2);
    QCOMPARE(all[0].spenderId, 42);
    QCOMPARE(all[0].spenderName, QStringLiteral("赵六"));
    QCOMPARE(all[0].spentTime, QStringLiteral("2026-03-15 10:20:30"));
    QVERIFY(all[0].Spent());
    QCOMPARE(all[1].spenderId, 0);
    QCOMPARE(all[1].spentTime, QString());
}

// Spending has to take part in a transaction that the caller already holds. If it committed by
// itself, the rolled-back row would find 0 unspent coupons instead of 1.
void TestCoupons::spendingFollowsTheCallersTransaction_data()
{
    QTest::addColumn<bool>("commit");
    QTest::addColumn<int>("unspentAfter");
    QTest::newRow("committed") << true << 0;
    QTest::newRow("rolled back") << false << 1;
}

void TestCoupons::spendingFollowsTheCallersTransaction()
{
    QFETCH(bool, commit);
    QFETCH(int, unspentAfter);
    const int id = AddCoupon(QStringLiteral("C1"));
    {
        // The block ends the transaction before the coupons are counted. Leaving it without a
        // Commit rolls the spending back.
        DbTransaction settlement(Db());
        QVERIFY(settlement.Ok());
        QVERIFY(Store().SpendCoupon(id, 5, QStringLiteral("钱七")));
        if (commit)
            QCOMPARE(settlement.Commit(), 0);
    }
    QList<CouponInfo> unspent;
    QVERIFY(Store().LoadUnspentCoupons(unspent));
    QCOMPARE(unspent.size(), unspentAfter);
}

// Two causes, each tried alone and inside a caller's transaction. With spentBy 0 the trigger
// refuses the update; with 8 the coupon went to member 8 first, and the later try for member 5
// must not take it over. The report is the same in all four cases.
void TestCoupons::failedSpendingSaysSo_data()
{
    QTest::addColumn<bool>("inTransaction");
    QTest::addColumn<int>("spentBy");  // 0: the engine refuses the update
    QTest::newRow("alone") << false << 0;
    QTest::newRow("in the settlement's transaction") << true << 0;
    // spent at another counter since it was typed: not spent a second time
    QTest::newRow("already spent") << false << 8;
    QTest::newRow("already spent, in a transaction") << true << 8;
}

void TestCoupons::failedSpendingSaysSo()
{
    QFETCH(bool, inTransaction);
    QFETCH(int, spentBy);
    const int id = AddCoupon(QStringLiteral("C1"));
    // Done before the transaction below opens, so rolling that one back cannot undo the first
    // spending.
    if (spentBy != 0)
        QVERIFY(Store().SpendCoupon(id, spentBy, QStringLiteral("孙八")));
    else
        FailOn(QStringLiteral("UPDATE"));
    // Held in an optional so that it can begin under a condition and still last beyond the if.
    std::optional<DbTransaction> tx;
    if (inTransaction)
        tx.emplace(Db());
    const DbStatus status = Store().SpendCoupon(id, 5, QStringLiteral("钱七"));
    QCOMPARE(status.code, DbStatus::kFailed);
    QCOMPARE(status.reason, QStringLiteral("更新代金券状态失败"));
    // The connection's last error carries the same fixed sentence, not the trigger's text, so a
    // caller who looks there finds the same words.
    QCOMPARE(Db().LastError(), QStringLiteral("更新代金券状态失败"));
    // Rolls back first, so the check sees what is left in the file: the spender is still 8, or
    // still 0.
    tx.reset();
    QCOMPARE(Scalar(QStringLiteral("select co_uCostMemId from coupons where co_uId=?"), {id}).toInt(), spentBy);
}

// Unlike a failed spending, which has one fixed sentence, these failures pass on the engine's own
// text.
void TestCoupons::storeFailuresCarryTheReason()
{
    FailOn(QStringLiteral("INSERT"));
    CouponInfo c;
    c.code = QStringLiteral("A1");
    const DbStatus added = Store().AddCoupon(c);
    QCOMPARE(added.code, DbStatus::kFailed);  // not "exists": the code is free
    QVERIFY2(added.reason.contains(QStringLiteral("磁盘已满")), qPrintable(added.reason));
    QCOMPARE(c.id, 0);
    // The trigger has to go, or the next AddCoupon would fail in the same way.
    QCOMPARE(Db().Execute(QStringLiteral("DROP TRIGGER boom")), 0);

    AddCoupon(QStringLiteral("A1"));
    // With the table renamed, both loads fail, and SQLite puts the missing name, coupons, into its
    // message.
    QCOMPARE(Db().Execute(QStringLiteral("ALTER TABLE coupons RENAME TO coupons_gone")), 0);
    QList<CouponInfo> list{CouponInfo{}};
    const DbStatus all = Store().LoadCoupons(list);
    QCOMPARE(all.code, DbStatus::kFailed);
    QVERIFY2(all.reason.contains(QStringLiteral("coupons")), qPrintable(all.reason));
    // The list went in with one entry. A failed load empties it as well, so old rows cannot pass
    // for a result.
    QVERIFY(list.isEmpty());
    QCOMPARE(Store().LoadUnspentCoupons(list).code, DbStatus::kFailed);
}

// The same coupon, spender name and time included, serves both rows, so the spender's id alone
// decides. With 0 the name, the time and even the remark are left blank; with 9 they show.
void TestCoupons::gridCells_data()
{
    QTest::addColumn<int>("spender");
    QTest::addColumn<QStringList>("cells");
    QTest::newRow("unspent: the last three cells stay empty")
        << 0
        << QStringList{QStringLiteral("VIP1"), QStringLiteral("50"), QStringLiteral("2026-01-01~2026-12-31"),
                       QStringLiteral("王五"), QStringLiteral("2026-01-02"), QString(), QString(), QString()};
    QTest::newRow("spent")
        << 9
        << QStringList{QStringLiteral("VIP1"),        QStringLiteral("50"),
                       QStringLiteral("2026-01-01~2026-12-31"), QStringLiteral("王五"),
                       QStringLiteral("2026-01-02"),  QStringLiteral("赵六"),
                       QStringLiteral("2026-02-03 04:05:06"),   QStringLiteral("老客户")};
}

void TestCoupons::gridCells()
{
    QFETCH(int, spender);
    QFETCH(QStringList, cells);
    CouponInfo c;
    c.id = 4;
    c.code = QStringLiteral("VIP1");
    c.value = Money::FromYuan(50);
    c.validity = QStringLiteral("2026-01-01~2026-12-31");
    c.issuerId = 3;
    c.issuerName = QStringLiteral("王五");
    c.issueDate = QStringLiteral("2026-01-02");
    c.spenderId = spender;
    c.spenderName = QStringLiteral("赵六");
    c.spentTime = QStringLiteral("2026-02-03 04:05:06");
    c.remark = QStringLiteral("老客户");
    QCOMPARE(CouponRules::GridRow(c), cells);
    // Titles and cells belong together by position, so there must be as many of one as of the
    // other.
    QCOMPARE(CouponRules::Columns().size(), cells.size());
}

// The code is checked before the value, so an empty form gets one complaint and not two. A value
// of 1 is the smallest that passes.
void TestCoupons::addFormChecks_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("nothing filled: the code first") << QString() << 0 << QStringLiteral("代金券编码必须填写");
    QTest::newRow("no code") << QString() << 10 << QStringLiteral("代金券编码必须填写");
    QTest::newRow("no value") << QStringLiteral("A1") << 0 << QStringLiteral("代金券面值必须大于0");
    QTest::newRow("complete") << QStringLiteral("A1") << 1 << QString();
}

void TestCoupons::addFormChecks()
{
    QFETCH(QString, code);
    QFETCH(int, value);
    QFETCH(QString, refusal);
    const Notice n = CouponRules::CheckAddForm(code, value);
    QCOMPARE(n.text, refusal);
    if (!n.Empty())
        QCOMPARE(n.title, QStringLiteral("提示"));
}

// The end date is compared with the frozen day, 2026-03-15. A coupon that ends today can still be
// used today, so the question starts with yesterday.
void TestCoupons::pastEndDateIsQuestioned_data()
{
    QTest::addColumn<QDate>("end");
    QTest::addColumn<bool>("asked");
    QTest::newRow("yesterday") << QDate(2026, 3, 14) << true;
    QTest::newRow("today") << QDate(2026, 3, 15) << false;
    QTest::newRow("tomorrow") << QDate(2026, 3, 16) << false;
}

void TestCoupons::pastEndDateIsQuestioned()
{
    QFETCH(QDate, end);
    QFETCH(bool, asked);
    const Notice n = CouponRules::ConfirmEndDate(end);
    QCOMPARE(n.Empty(), !asked);
    if (asked) {
        QCOMPARE(n.text, QStringLiteral("代金券过期时间设置错误，还没录入就失效了？"));
        QCOMPARE(n.title, QStringLiteral("提示"));
    }
}

// FromForm makes the coupon and Add stores it. Between them the two dates become one text joined
// by ~, and operator 7 and the current day come in without being typed.
void TestCoupons::addedCouponIsIssuedNowByTheOperator()
{
    CouponInfo c = CouponRules::FromForm(
        {QStringLiteral("GIFT-1"), 30, QDate(2026, 3, 1), QDate(2026, 9, 30), QStringLiteral("赠送")});
    const Outcome<CouponInfo> added = CouponRules(Db()).Add(c);
    QVERIFY(added.done);
    c = added.record;
    QVERIFY(c.id > 0);
    // Joining with || gives NULL as soon as one column is NULL, so the comparison also shows that
    // none of these columns was left without a value.
    const QString stored = Scalar(
        QStringLiteral("select co_strSN||'|'||co_strChk||'|'||co_uType||'|'||co_uValue||'|'||co_strValDate||'|'||"
                       "co_uPubUsrId||'|'||co_strPubUsrName||'|'||co_strPubDate||'|'||co_uCostMemId||'|'||co_strRemark "
                       "from coupons where co_uId=?"),
        {c.id});
    QCOMPARE(stored, QStringLiteral("GIFT-1||0|30|2026-03-01~2026-09-30|7|李四|2026-03-15|0|赠送"));
}

// The store can tell a taken code from a failed write, but the operator gets the same single
// notice for both.
void TestCoupons::failedAddHasOneNotice_data()
{
    QTest::addColumn<bool>("insertFails");
    QTest::newRow("code taken") << false;
    QTest::newRow("insert fails") << true;
}

void TestCoupons::failedAddHasOneNotice()
{
    QFETCH(bool, insertFails);
    AddCoupon(QStringLiteral("TAKEN"));
    // Set up after TAKEN is stored, since the trigger would stop that insert too. The trial then
    // uses FREE, so the trigger is the sole cause of the failure.
    if (insertFails)
        FailOn(QStringLiteral("INSERT"));
    CouponInfo c = CouponRules::FromForm({insertFails ? QStringLiteral("FREE") : QStringLiteral("TAKEN"), 5,
                                          QDate(2026, 3, 1), QDate(2026, 4, 1), QString()});
    const Outcome<CouponInfo> out = CouponRules(Db()).Add(c);
    QVERIFY(!out.done);
    QCOMPARE(out.notices.size(), 1);
    QCOMPARE(out.Message().text, QStringLiteral("请检查代金券编码是否重复"));
    QCOMPARE(out.Message().title, QStringLiteral("新增失败"));
    QCOMPARE(CouponCount(), 1);
}

// A code is the prefix and the draw modulo 99999999, written as eight upper-case hex digits: 1234
// is 4D2, padded to 000004D2. As 99999999 wraps to 0, the largest remainder is 99999998, or
// 05F5E0FE. The draw 4294967295 loses 42 x 99999999 and leaves 94967337, or 05A91629.
void TestCoupons::batchCode_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<quint32>("drawn");
    QTest::addColumn<QString>("code");
    QTest::newRow("prefixed") << QStringLiteral("VIP") << quint32(1234) << QStringLiteral("VIP000004D2");
    QTest::newRow("no prefix, zero") << QString() << quint32(0) << QStringLiteral("00000000");
    QTest::newRow("the modulus wraps to zero") << QStringLiteral("A") << quint32(99999999) << QStringLiteral("A00000000");
    QTest::newRow("largest code") << QStringLiteral("会员") << quint32(99999998) << QStringLiteral("会员05F5E0FE");
    QTest::newRow("largest draw") << QString() << quint32(0xFFFFFFFFu) << QStringLiteral("05A91629");
}

void TestCoupons::batchCode()
{
    QFETCH(QString, prefix);
    QFETCH(quint32, drawn);
    QFETCH(QString, code);
    QCOMPARE(CouponRules::BatchCode(prefix, drawn), code);
}

void TestCoupons::batchDrawsAgainUntilTheCountIsStored()
{
    // This is the code that a draw of 1234 leads to, stored beforehand so that the first draw
    // collides.
    AddCoupon(QStringLiteral("VIP000004D2"));
    // taken, taken again after the modulus, new, drawn twice in one batch, new
    const Outcome<QList<CouponInfo>> r = CouponRules(Db()).Generate(
        Batch(QStringLiteral("VIP"), 2), Fixed({1234, 1234 + 99999999u, 5678, 5678, 9, 10}));
    QVERIFY(r.notices.isEmpty());
    // Draws 1 and 2 both lead to the taken 000004D2, 5678 gives 0000162E, its repeat is refused,
    // and 9 completes the pair. The 10 is left over, because drawing stops once the count is
    // reached.
    QCOMPARE(m_draws, 5);
    QCOMPARE(r.record.size(), 2);
    QCOMPARE(r.record[0].code, QStringLiteral("VIP0000162E"));
    QCOMPARE(r.record[1].code, QStringLiteral("VIP00000009"));
    QCOMPARE(CouponCount(), 3);
    // Looking a row up by id and code together shows that each returned record carries the id of
    // its own row.
    for (const CouponInfo& c : r.record) {
        const QString stored = Scalar(
            QStringLiteral("select co_strChk||'|'||co_uType||'|'||co_uValue||'|'||co_strValDate||'|'||co_uPubUsrId||'|'||"
                           "co_strPubUsrName||'|'||co_strPubDate||'|'||co_strRemark from coupons where co_uId=? and co_strSN=?"),
            {c.id, c.code});
        QCOMPARE(stored, QStringLiteral("|0|20|2026-03-01~2026-06-30|7|李四|2026-03-15|开业"));
    }
}

// The limit covers the batch as a whole, 100 draws for each coupon wanted. With three wanted and 7
// drawn each time, the first draw is stored as P00000007 and the other 299 are refused. With every
// insert failing, all 200 draws for two coupons come to nothing.
void TestCoupons::batchGivesUpAfterAHundredDrawsPerCoupon_data()
{
    QTest::addColumn<bool>("insertFails");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("stored");
    QTest::newRow("one code left for the prefix") << false << 3 << 1;
    QTest::newRow("every insert fails") << true << 2 << 0;
}

void TestCoupons::batchGivesUpAfterAHundredDrawsPerCoupon()
{
    QFETCH(bool, insertFails);
    QFETCH(int, count);
    QFETCH(int, stored);
    if (insertFails)
        FailOn(QStringLiteral("INSERT"));
    const Outcome<QList<CouponInfo>> r = CouponRules(Db()).Generate(Batch(QStringLiteral("P"), count), Fixed({7}));
    QCOMPARE(m_draws, 100 * count);
    QCOMPARE(r.record.size(), stored);
    // A short batch is not done, yet what it stored stays in the table and in the record; it is
    // not rolled back.
    QVERIFY(!r.done);
    QCOMPARE(CouponCount(), stored);
    QCOMPARE(r.Message().text, QStringLiteral("仅生成了%1张代金券，编码可能已用尽").arg(stored));
    QCOMPARE(r.Message().title, QStringLiteral("提示"));
}

// Nothing wanted is not a shortfall, so there is no notice, and the draw source is not even asked.
void TestCoupons::batchOfNoneDrawsNothing()
{
    const Outcome<QList<CouponInfo>> r = CouponRules(Db()).Generate(Batch(QStringLiteral("P"), 0), Fixed({7}));
    QCOMPARE(m_draws, 0);
    QVERIFY(r.record.isEmpty());
    QVERIFY(r.notices.isEmpty());
    QCOMPARE(CouponCount(), 0);
}

// No draw source is passed, so Generate uses its own. The codes cannot be foretold, and the test
// looks at their shape and number instead.
void TestCoupons::timeSeededBatchStoresDistinctCodes()
{
    const Outcome<QList<CouponInfo>> r = CouponRules(Db()).Generate(Batch(QStringLiteral("T"), 30));
    QVERIFY(r.done && r.notices.isEmpty());
    QCOMPARE(r.record.size(), 30);
    // GLOB tells upper from lower case, where LIKE would take either for ASCII letters. Counting
    // distinct codes makes a repeat lower the number.
    QCOMPARE(Scalar(QStringLiteral("select count(distinct co_strSN) from coupons where co_strSN glob 'T[0-9A-F][0-9A-F]"
                                   "[0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F]'")),
             QStringLiteral("30"));
}

// No widget is involved, hence the main without the GUI.
QTEST_GUILESS_MAIN(TestCoupons)
#include "tst_coupons.moc"
