/*
 * Keeps one sorted list of the members on show and tells the pages when it changes. Ensure fills
 * it on first use; after that MemberChanged replaces, adds or removes a single record, while
 * TypesChanged reads everything again. Each record holds both the stored status and the one shown
 * for m_day, and a timer works the shown ones out again when the day changes.
 */
#include "MemberCache.h"

#include "MemberEvents.h"
#include "MemberStore.h"

#include "common/TextRules.h"
#include "db/DBLocal.h"

#include <QTimer>

#include <algorithm>

namespace {

// A binary search, so m_members must stay sorted by id. It returns the first record whose id is
// not below the one asked for: with 3, 5 and 9, asking for 6 gives 9. Callers must compare the id;
// the same position is where a new record belongs.
template <typename Members>
auto ById(Members& members, int id)
{
    return std::lower_bound(members.begin(), members.end(), id,
                            [](const std::unique_ptr<ListedMember>& m, int key) { return m->member.id < key; });
}

} // namespace

MemberCache::MemberCache(CDBLocal& db) : m_db(db)
{
    connect(&MemberEvents::Instance(), &MemberEvents::MemberChanged, this, &MemberCache::OnMemberChanged);
    // Records hold copies of their types, so a changed type reaches the pages only through a full
    // reading.
    connect(&MemberEvents::Instance(), &MemberEvents::TypesChanged, this, [this] {
        if (m_loaded)
            static_cast<void>(Reload());  // a failed reading shows nobody until the next use
    });
    // a counter left running past midnight
    auto* dayCheck = new QTimer(this);
    dayCheck->setInterval(60 * 1000);
    connect(dayCheck, &QTimer::timeout, this, &MemberCache::CheckDay);
    dayCheck->start();
}

MemberCache& MemberCache::Of(CDBLocal& db) { return db.Cache<MemberCache>("memberCache"); }

DbStatus MemberCache::Ensure()
{
    if (!m_loaded)
        return Reload();
    CheckDay();
    return DbStatus::Success();
}

void MemberCache::CheckDay()
{
    if (!m_loaded)
        return;
    if (const QString today = TodayText(); today != m_day) {
        ReDerive(today);
        emit Reloaded();
    }
}

DbStatus MemberCache::Reload()
{
    std::vector<std::unique_ptr<ListedMember>> read;
    // Taken before the query: should midnight pass during it, the next CheckDay sees another date
    // and corrects the statuses.
    const QString today = TodayText();
    const DbStatus st = MemberStore(m_db).LoadActiveMembers(read);
    // a failed reading shows no members (as a page that failed to load its
    // list did), and is tried again at the next use
    m_members = std::move(read);
    m_day = today;
    m_loaded = st.Ok();
    emit Reloaded();
    return st;
}

const ListedMember* MemberCache::Find(int memberId) const
{
    const auto at = ById(m_members, memberId);
    return at != m_members.end() && (*at)->member.id == memberId ? at->get() : nullptr;
}

int MemberCache::NewTextSlot()
{
    // One counter for the whole program. Each call uses up a number, so a caller asks once per
    // kind of text and keeps the answer.
    static int taken = 0;
    return taken++;
}

void MemberCache::ReDerive(const QString& today)
{
    for (auto& listed : m_members) {
        // Worked out from storedStatus, not from the last shown status, so a repeat gives the same
        // result. Texts are dropped only where the status really changed.
        const int status = MemberStore::ShownStatus(listed->storedStatus, listed->member.expiry, today);
        if (status != listed->member.status) {
            listed->member.status = status;
            listed->ForgetTexts();
        }
    }
    m_day = today;
}

void MemberCache::OnMemberChanged(int memberId)
{
    if (!m_loaded)
        return;  // read whole at its first use
    MemberAndType fresh;
    const bool found = MemberStore(m_db).LoadMemberCartById(memberId, fresh).Ok();
    const auto at = ById(m_members, memberId);
    const bool listed = at != m_members.end() && (*at)->member.id == memberId;
    if (!found || fresh.member.status == MemberStatus::kCancelled) {
        if (listed) {
            // The address is saved first because erase destroys the record.
            const void* gone = at->get();
            m_members.erase(at);
            emit MemberLeft(gone);
        }
        return;
    }
    MemberStore(m_db).FillExpiry(fresh.member, fresh.type.validMonths);
    // members of one type keep sharing it while it is unchanged
    std::shared_ptr<const MemTypeInfo> type;
    for (const auto& other : m_members) {
        if (other->type->id == fresh.type.id && *other->type == fresh.type) {
            type = other->type;
            break;
        }
    }
    if (!type)
        type = std::make_shared<const MemTypeInfo>(fresh.type);
    // Inserting at the position found keeps the id order. The vector holds pointers, so other
    // records keep their addresses when it grows.
    ListedMember* record = listed ? at->get() : m_members.insert(at, std::make_unique<ListedMember>())->get();
    record->member = fresh.member;
    record->type = type;
    record->ForgetTexts();
    record->storedStatus = fresh.member.status;
    // m_day is used rather than today's date, so that all records show the same day until CheckDay
    // moves them on together.
    record->member.status = MemberStore::ShownStatus(record->storedStatus, record->member.expiry, m_day);
    emit MemberShown(record, !listed);
}
