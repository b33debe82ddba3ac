/*
 * Checks that the shared in-memory member list agrees with the database without being read again
 * for each change. Ensure fills it, and afterwards registrations, edits, deletions and type
 * changes reach it through the program's rules or MemberEvents, to be passed on as MemberShown or
 * MemberLeft; a full reading gives Reloaded. Rows written by plain SQL bypass this path and stay
 * unseen until a reload or an event. The clock is fixed because a member's shown status depends on
 * the date.
 */
#include "TestSupport.h"

#include "circulation/CounterLinkInstall.h"
#include "common/Clock.h"
#include "membership/MemTypeRules.h"
#include "membership/MemTypeStore.h"
#include "membership/MemberCache.h"
#include "membership/MemberEditRules.h"
#include "membership/MemberEvents.h"
#include "membership/MemberListRules.h"

#include <QSignalSpy>
#include <QTest>

// The members the running program shows, read once and kept in step with
// what the program stores.
class TestMemberCache : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { InstallCounterLink(); }
    void init();
    void cleanup();
    void readOnceWithEachTypeHeldOnce();
    void followsWhatTheProgramStores();
    void aChangedTypeShowsOnItsMembers();
    void aNewDayShowsExpiredMembers();

private:
    CDBLocal& Db() { return m_folder->Db(); }
    // Looked up on each use and not kept, because the database it belongs to is replaced for every
    // test.
    MemberCache& Cache() { return MemberCache::Of(Db()); }
    // Writes past the rules, so no event is emitted and a filled cache does not learn of the row.
    // The default expiry lies far beyond the fixed clock, which keeps the status at 0 unless a
    // test asks otherwise.
    int AddMember(const QString& card, int typeId, const QString& expiry = QStringLiteral("2099-01-01"))
    {
        [&] {
            QCOMPARE(Db().Execute(QStringLiteral("insert into member(mem_cId,mem_xm,mem_type_id,mem_zcrq,mem_dgqsj,"
                                                 "mem_zhuangtai) values(?,?,?,'2024-01-01',?,0)"),
                                  {card, QStringLiteral("会员") + card, typeId, expiry}),
                     0);
        }();
        return m_folder->Scalar(QStringLiteral("select max(mem_id) from member")).toInt();
    }
    // Gives card/status in list order, for example "A/0". The status is the one held by the cache,
    // which may differ from the table's.
    QStringList Cards()
    {
        QStringList cards;
        for (const auto& listed : Cache().Members())
            cards << listed->member.cardNo + u'/' + QString::number(listed->member.status);
        return cards;
    }

    std::unique_ptr<TestDataFolder> m_folder;
    MemTypeInfo m_monthly;
};

// The tests use m_monthly.id for their members, so the type has to be stored before any AddMember
// call.
void TestMemberCache::init()
{
    m_folder = std::make_unique<TestDataFolder>();
    Clock::SetNow(QDateTime(QDate(2024, 3, 15), QTime(10, 0)));
    m_monthly.name = QStringLiteral("普通卡");
    m_monthly.validMonths = 3;
    m_monthly.bookLimit = 5;
    m_monthly.loanDays = 30;
    QVERIFY(MemTypeStore(Db()).AddMemType(m_monthly));
}

void TestMemberCache::cleanup()
{
    // The clock is shared by the whole program; left fixed, it would carry this date into whatever
    // runs next.
    Clock::Reset();
    m_folder.reset();
}

void TestMemberCache::readOnceWithEachTypeHeldOnce()
{
    AddMember(QStringLiteral("A"), m_monthly.id);
    AddMember(QStringLiteral("B"), m_monthly.id);
    AddMember(QStringLiteral("C"), 999);  // a type that is gone: shown without one
    // Status 9 keeps C out of the list, so D is the row that shows how a member with an unknown
    // type appears.
    QCOMPARE(Db().Execute(QStringLiteral("update member set mem_zhuangtai=9 where mem_cId='C'")), 0);
    AddMember(QStringLiteral("D"), 999);
    QVERIFY(Cache().Ensure());
    QCOMPARE(Cards(), (QStringList{QStringLiteral("A/0"), QStringLiteral("B/0"), QStringLiteral("D/0")}));
    const auto& members = Cache().Members();
    // Compares addresses, not contents: members of one type share a single type object.
    QCOMPARE(members[0]->type.get(), members[1]->type.get());
    QCOMPARE(members[0]->type->name, QStringLiteral("普通卡"));
    // Even with an unknown type the pointer is set and leads to an empty type, so pages can read
    // the name without a null check.
    QCOMPARE(members[2]->type->name, QString());

    // read once: a row written without telling anyone shows at "刷新"
    AddMember(QStringLiteral("E"), m_monthly.id);
    QVERIFY(Cache().Ensure());
    // Still A, B and D: a second Ensure on the same day reads nothing.
    QCOMPARE(Cache().Members().size(), size_t(3));
    QSignalSpy reloaded(&Cache(), &MemberCache::Reloaded);
    QVERIFY(Cache().Reload());
    QCOMPARE(reloaded.size(), 1);
    QCOMPARE(Cache().Members().size(), size_t(4));

    // a failed reading shows nobody and says why
    QCOMPARE(Db().Execute(QStringLiteral("DROP VIEW fullMemView")), 0);
    QVERIFY(!Cache().Reload());
    QVERIFY(Cache().Members().empty());
}

namespace {

// A page's texts kept with a record: the status, and how often they were made.
QString StatusShown(const ListedMember& listed, int* made)
{
    // Static, so one slot is reserved for all calls. A new slot each time would never find the
    // kept texts and made would rise on every call.
    static const int slot = MemberCache::NewTextSlot();
    return listed
        .Texts(slot,
               [made](const ListedMember& m) {
                   ++*made;
                   return QStringList{QString::number(m.member.status)};
               })
        .first();
}

} // namespace

void TestMemberCache::followsWhatTheProgramStores()
{
    const int a = AddMember(QStringLiteral("A"), m_monthly.id);
    QVERIFY(Cache().Ensure());
    // The address is kept to prove further down that a change updates this very object and does
    // not replace it.
    const ListedMember* first = Cache().Find(a);
    QVERIFY(first);
    int made = 0;
    QCOMPARE(StatusShown(*first, &made), QStringLiteral("0"));
    QCOMPARE(StatusShown(*first, &made), QStringLiteral("0"));
    QCOMPARE(made, 1);  // kept for the next page
    QSignalSpy shown(&Cache(), &MemberCache::MemberShown);
    int left = 0;
    connect(&Cache(), &MemberCache::MemberLeft, this, [&left](const void*) { ++left; });

    // a registration
    MemberEditRules rules(Db());
    MemberForm form;
    form.type = m_monthly;
    form.cardNo = QStringLiteral("B");
    form.name = QStringLiteral("乙");
    form.phone = QStringLiteral("2");
    // Nothing is emitted by the test here; the registration itself must reach the cache. The
    // signal's second argument is true for a member new to the list and false for one already in
    // it.
    const Outcome<MemberInfo> added = rules.Register(rules.NewMember(form, 1));
    QVERIFY(added.done);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0][1].toBool(), true);
    QCOMPARE(Cards(), (QStringList{QStringLiteral("A/0"), QStringLiteral("B/0")}));
    QCOMPARE(Cache().Members()[0]->type.get(), Cache().Members()[1]->type.get());

    // a change of A (a settlement, an edit), in place
    QCOMPARE(Db().Execute(QStringLiteral("update member set mem_zhuangtai=1 where mem_id=?"), {a}), 0);
    // The update above was plain SQL, so the test sends the event that a rule would send after its
    // write.
    emit MemberEvents::Instance().MemberChanged(a);
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[1][1].toBool(), false);
    QCOMPARE(Cache().Find(a), first);
    QCOMPARE(first->member.status, 1);
    QCOMPARE(StatusShown(*first, &made), QStringLiteral("1"));  // made again

    // a deletion
    QVERIFY(MemberListRules(Db()).Delete(added.record.id).Empty());
    QCOMPARE(left, 1);
    QCOMPARE(Cards(), QStringList{QStringLiteral("A/1")});
    // a cancellation leaves the list too
    QCOMPARE(Db().Execute(QStringLiteral("update member set mem_zhuangtai=9 where mem_id=?"), {a}), 0);
    emit MemberEvents::Instance().MemberChanged(a);
    QCOMPARE(left, 2);
    QVERIFY(Cache().Members().empty());
}

void TestMemberCache::aChangedTypeShowsOnItsMembers()
{
    AddMember(QStringLiteral("A"), m_monthly.id);
    QVERIFY(Cache().Ensure());
    MemTypeInfo renamed = m_monthly;
    renamed.name = QStringLiteral("月卡");
    // The rename arrives without a reload call or an event from the test; since members share the
    // type object, the new name shows on them.
    QVERIFY(MemTypeRules(Db()).Save(renamed, &m_monthly).done);
    QCOMPARE(Cache().Members()[0]->type->name, QStringLiteral("月卡"));
}

void TestMemberCache::aNewDayShowsExpiredMembers()
{
    // Expiry on the current day still counts as valid, 2024-03-15 against a clock of the same date
    // gives 0. One day later the status becomes 5.
    AddMember(QStringLiteral("A"), m_monthly.id, QStringLiteral("2024-03-15"));
    QVERIFY(Cache().Ensure());
    QCOMPARE(Cards(), QStringList{QStringLiteral("A/0")});
    int made = 0;
    QCOMPARE(StatusShown(*Cache().Members()[0], &made), QStringLiteral("0"));
    QSignalSpy reloaded(&Cache(), &MemberCache::Reloaded);
    Clock::SetNow(QDateTime(QDate(2024, 3, 16), QTime(0, 1)));  // the counter ran past midnight
    // No row has changed, only the date, and that alone must make Ensure read again. The texts
    // made for status 0 must not survive it either.
    QVERIFY(Cache().Ensure());
    QCOMPARE(reloaded.size(), 1);
    QCOMPARE(Cards(), QStringList{QStringLiteral("A/5")});
    QCOMPARE(StatusShown(*Cache().Members()[0], &made), QStringLiteral("5"));
    // the table keeps 0
    QCOMPARE(m_folder->Scalar(QStringLiteral("select mem_zhuangtai from member")), QStringLiteral("0"));
}

QTEST_GUILESS_MAIN(TestMemberCache)
#include "tst_membercache.moc"
