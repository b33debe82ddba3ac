/*
 * Puts the reminder conditions into queries for the loan, member and book stores. The limits
 * arrive ready-made as texts or counts; nothing here reads the clock or the settings. Values are
 * bound by position, so each list must follow the order of its question marks.
 */
#include "ReminderStore.h"

#include "circulation/LoanStore.h"
#include "membership/MemberStore.h"

DbStatus ReminderStore::LoadDueLoans(const QString& limit, QList<LoanInfo>& out)
{
    return LoanStore(m_db).ListLoansWhere(out, QStringLiteral("bookbor_dyhrq<? and bookbor_bookstau>? order by bookbor_lsh;"),
                                          {limit, LoanStatus::kReturned});
}

DbStatus ReminderStore::LoadExpiringMembers(const QString& limit, int fewerUses, QList<MemberAndType>& out)
{
    // The inner brackets matter: without them the `or` would let cancelled members with count
    // cards through.
    return MemberStore(m_db).LoadMemberCarts(
        QStringLiteral("SELECT * from fullMemView where mem_zhuangtai<? and (mem_dgqsj<? or "
                       "(mem_type_sfmoshi=? and mem_leftTimes<?)) order by mem_id;"),
        {MemberStatus::kCancelled, limit, MemTypeInfo::kCountCard, fewerUses}, out);
}

// substr(mem_birth,5,6) keeps the leading dash: "1990-01-03" gives "-01-03". For 2024-12-28 to
// 2025-01-05, "2024-01-03" misses the window but "2025-01-03" falls in it, so the member is
// listed.
DbStatus ReminderStore::LoadBirthdays(const QString& from, const QString& to, QList<MemberAndType>& out)
{
    // Each birthday is tried in the window's first year and in its last: a
    // window from 28 December takes the January days in the next year.
    return MemberStore(m_db).LoadMemberCarts(
        QStringLiteral("SELECT * from fullMemView where mem_zhuangtai<? and ("
                       "(?||substr(mem_birth,5,6)>=? and ?||substr(mem_birth,5,6)<=?) or "
                       "(?||substr(mem_birth,5,6)>=? and ?||substr(mem_birth,5,6)<=?)) order by mem_id;"),
        {MemberStatus::kCancelled, from.left(4), from, from.left(4), to, to.left(4), from, to.left(4), to}, out);
}

DbStatus ReminderStore::LoadLowStock(int threshold, QList<BookRecord>& out)
{
    return BookStore(m_db).LoadLowStockBooks(out, threshold);
}
