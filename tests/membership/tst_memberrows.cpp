/*
 * Stores awkward cell values in member and membertype and checks that two read paths agree on
 * them: the list load of MemberStore and its look-up by id. init() gives each test its own data
 * folder, a fixed clock and one member type, whose id lands in m_type. Rows go in by plain SQL,
 * because a text such as 12abc could not reach an integer column through the typed structs; both
 * results are then flattened by Describe() and compared. The last test feeds in statements that
 * fail and checks the error text and the list passed in.
 */
#include "TestSupport.h"

#include "common/Clock.h"
#include "membership/MemTypeStore.h"
#include "membership/MemberStore.h"

#include <QTest>
#include <cmath>

// The member list reads the member view straight from the statement; the
// single look-ups read it through the result table. Whatever a cell holds,
// both must give the same member and type.
class TestMemberRows : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void oddCellsReadAsTheResultTableReadsThem_data();
    void oddCellsReadAsTheResultTableReadsThem();
    void typeColumnsOfEveryRowAreItsOwn();
    void aFailedStatementNamesTheEngineReasonAndAddsNothing_data();
    void aFailedStatementNamesTheEngineReasonAndAddsNothing();

private:
    // Dereferences m_folder, so it may be called only between init() and cleanup().
    CDBLocal& Db() { return m_folder->Db(); }
    std::unique_ptr<TestDataFolder> m_folder;
    int m_type = 0;
};

namespace {


// Flattens both structs into texts in a fixed order, so that QCOMPARE on two lists reports the
// index of the first field that differs. A field left out here is not compared by these tests.
QStringList Describe(const MemberAndType& c)
{
    const MemberInfo& m = c.member;
    const MemTypeInfo& t = c.type;
    QStringList d;
    for (int v : {m.id, m.typeId, m.loanCount, m.status, m.leftTimes, m.operId, m.uploadMark, t.id, t.validMonths,
                  t.feeMode, t.totalCount, t.limitMode, t.bookLimit, t.renewals, t.loanDays, t.holiday})
        d << QString::number(v);
    for (Money v : {m.deposit, m.fee, m.balance, m.balance2, t.deposit, t.fee})
        d << v.Text();
    for (Rate v : {t.loanFee, t.overdueFee, t.fineMultiplier, t.discount})
        d << v.Text();
    // Qt compares a null QString equal to an empty one, so a null gets a visible marker; without
    // it the two read paths could differ in null against empty unnoticed.
    for (const QString* v : {&m.cardNo, &m.name, &m.pinyin, &m.birth, &m.sex, &m.idCard, &m.phone, &m.qq, &m.regDate,
                             &m.expiry, &m.remark, &m.password, &m.operDate, &t.name, &t.xianzhi})
        d << (v->isNull() ? QStringLiteral("<null>") : *v);
    return d;
}

} // namespace

void TestMemberRows::init()
{
    m_folder = std::make_unique<TestDataFolder>();
    Clock::SetNow(QDateTime(QDate(2024, 3, 15), QTime(10, 0)));
    MemTypeInfo t;
    t.name = QStringLiteral("年卡");
    t.validMonths = 12;
    t.loanFee = Rate::FromText(QStringLiteral("0.1"));
    t.discount = Rate::FromText(QStringLiteral("0.85"));
    QVERIFY(MemTypeStore(Db()).AddMemType(t));
    // AddMemType() has written the new row's id into t, so this has to follow the insert.
    m_type = t.id;
}

void TestMemberRows::cleanup()
{
    Clock::Reset();
    m_folder.reset();
}

void TestMemberRows::oddCellsReadAsTheResultTableReadsThem_data()
{
    // an integer column, a real column, and what goes into both
    QTest::addColumn<QString>("intColumn");
    QTest::addColumn<QString>("realColumn");
    QTest::addColumn<QVariant>("value");
    // The value travels as a QVariant, so its kind (null, integer, real or text) reaches the bound
    // parameter unchanged.
    const auto row = [](const char* name, const char* ic, const char* rc, const QVariant& v) {
        QTest::newRow(name) << QString::fromLatin1(ic) << QString::fromLatin1(rc) << v;
    };
    row("null", "mem_jycs", "mem_zhye", QVariant());
    row("plain", "mem_jycs", "mem_zhye", 12);
    row("negative", "mem_leftTimes", "mem_zsye", -3);
    row("text with letters", "mem_jycs", "mem_zhye", QStringLiteral("12abc"));
    row("text with a space", "mem_czy", "mem_zhye", QStringLiteral(" 7"));
    row("real in an integer column", "mem_jycs", "mem_zhye", 12.7);
    // the text reader stops adding digits from 2^40 on
    row("beyond 2^40", "mem_jycs", "mem_zhye", qint64(100000000000007));
    row("beyond 2^40, negative", "mem_jycs", "mem_zhye", -qint64(123456789012345));
    // Above 2147483647, the largest 32-bit int, so both paths have to narrow it in the same way.
    row("beyond int", "mem_jycs", "mem_zhye", qint64(3000000000));
    row("money", "mem_jycs", "mem_zhye", 123.45);
    // 0.1f widened to double is about 0.10000000149, not 0.1, so its text form has more digits
    // than a typed amount would.
    row("a float stored wide", "mem_jycs", "mem_zhye", double(0.1f));
    // the engine's 15-digit text of this real rounds to the other float
    row("just past a float midpoint", "mem_jycs", "mem_zhye", 16777217.0 + std::ldexp(1.0, -28));
    // 16777217 is 2^24+1, halfway between the floats 16777216 and 16777218; the tie goes to the
    // even one, 16777216. The row above adds 2^-28, which makes 16777218 the nearest, but 15
    // digits drop that addition and lead back to the tie.
    row("on a float midpoint", "mem_jycs", "mem_zhye", 16777217.0);
    // Below the smallest float, so narrowing it gives a negative zero, whose sign could show up in
    // a text.
    row("tiny", "mem_jycs", "mem_zhye", -1e-320);
    // Beyond the largest float, about 3.4e38.
    row("huge", "mem_jycs", "mem_zhye", 1e300);
    row("text number in a real column", "mem_jycs", "mem_zhye", QStringLiteral("3.5x"));
    row("digits in a text column", "mem_jycs", "mem_zhye", QStringLiteral("0012"));
}

void TestMemberRows::oddCellsReadAsTheResultTableReadsThem()
{
    QFETCH(QString, intColumn);
    QFETCH(QString, realColumn);
    QFETCH(QVariant, value);
    // Column names cannot be bound, so they are put in by arg(), while the value is bound three
    // times: for the integer column, the real column and mem_mbz. The expiry lies after the fixed
    // clock date, so the list load has no reason to turn status 0 into expired.
    QCOMPARE(Db().Execute(QStringLiteral("insert into member(mem_cId,mem_xm,mem_type_id,mem_zcrq,mem_dgqsj,"
                                         "mem_zhuangtai,%1,%2,mem_mbz) values('A1','甲',?,'2023-01-01','2025-01-01',0,"
                                         "?,?,?)")
                              .arg(intColumn, realColumn),
                          {m_type, value, value, value}),
             0);
    // the same cells through the type's columns too
    QCOMPARE(Db().Execute(QStringLiteral("update membertype set mem_type_ikjsl=?, mem_type_fjbs=? where mem_type_id=?"),
                          {value, value, m_type}),
             0);
    QList<MemberAndType> carts;
    QVERIFY(MemberStore(Db()).LoadActiveMemberCarts(carts));
    // Guards the carts[0] below: QCOMPARE leaves the test when the list is empty.
    QCOMPARE(carts.size(), 1);
    MemberAndType stored;
    QVERIFY(MemberStore(Db()).LoadMemberCartById(carts[0].member.id, stored));
    QCOMPARE(Describe(carts[0]), Describe(stored));
}

// A3 points at type 999, which does not exist, so the left join gives nulls for its type columns.
// A4 then returns to the first type, which would expose values carried over from an earlier row.
void TestMemberRows::typeColumnsOfEveryRowAreItsOwn()
{
    MemTypeInfo other;
    other.name = QStringLiteral("次卡");
    other.feeMode = MemTypeInfo::kCountCard;
    other.totalCount = 10;
    QVERIFY(MemTypeStore(Db()).AddMemType(other));
    // The numbered parameters let one bound id serve several rows: ?1 is used for A1 and A4.
    QCOMPARE(Db().Execute(QStringLiteral("insert into member(mem_cId,mem_xm,mem_type_id,mem_zcrq,mem_dgqsj) values"
                                         "('A1','甲',?1,'2023-01-01','2025-01-01'),('A2','乙',?2,'2023-01-01','2025-01-01'),"
                                         "('A3','丙',999,'2023-01-01','2025-01-01'),('A4','丁',?1,'2023-01-01','2025-01-01')"),
                          {m_type, other.id}),
             0);
    // the view's own layout, and the same columns from a join of the caller's
    const QString selects[] = {
        QStringLiteral("SELECT * from fullMemView where mem_zhuangtai<9 order by mem_id"),
        QStringLiteral("select member.*,membertype.* from member left join membertype on "
                       "member.mem_type_id=membertype.mem_type_id order by mem_id"),
    };
    for (const QString& select : selects) {
        QList<MemberAndType> carts;
        QVERIFY(MemberStore(Db()).LoadMemberCarts(select, {}, carts));
        QStringList seen;
        for (const MemberAndType& c : carts) {
            seen << c.member.cardNo + u':' + c.type.name + u':' + QString::number(c.type.totalCount);
            MemberAndType stored;
            QVERIFY(MemberStore(Db()).LoadMemberCartById(c.member.id, stored));
            QCOMPARE(Describe(c), Describe(stored));
        }
        QCOMPARE(seen, QStringList({"A1:年卡:0", "A2:次卡:10", "A3::0", "A4:年卡:0"}));
    }
}

void TestMemberRows::aFailedStatementNamesTheEngineReasonAndAddsNothing_data()
{
    QTest::addColumn<QString>("select");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no such table") << "SELECT * from nope"
                                   << "no such table: nope";
    // the first member is read before the second one's row fails
    QTest::newRow("fails on the second row")
        << "SELECT * from fullMemView where mem_id<3 and (mem_id<2 or abs(-9223372036854775807-1)) order by mem_id"
        << "integer overflow";
}

// In the second data row, id 1 passes on mem_id<2 alone, while id 2 needs abs() of the smallest
// 64-bit integer, which has no positive counterpart, so the engine reports an overflow.
void TestMemberRows::aFailedStatementNamesTheEngineReasonAndAddsNothing()
{
    QFETCH(QString, select);
    QFETCH(QString, reason);
    QCOMPARE(Db().Execute(QStringLiteral("insert into member(mem_cId,mem_xm,mem_type_id) values('A1','甲',?1),"
                                         "('A2','乙',?1)"),
                          {m_type}),
             0);
    // Starts with one default element, whose id is -1, so the checks below can tell an untouched
    // list from one that was cleared or extended.
    QList<MemberAndType> carts(1);
    const DbStatus st = MemberStore(Db()).LoadMemberCarts(select, {}, carts);
    QVERIFY(!st);
    QCOMPARE(st.reason, QStringLiteral("用户完整信息获取失败,错误原因：\r\n") + reason);
    QCOMPARE(Db().LastError(), reason);
    QCOMPARE(carts.size(), 1);
    QCOMPARE(carts[0].member.id, -1);
}

// Runs without a GUI application object. The moc include after it is needed because the Q_OBJECT
// class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestMemberRows)
#include "tst_memberrows.moc"
