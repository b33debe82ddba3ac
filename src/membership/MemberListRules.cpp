/*
 * Turns member records into the list's cells, colours and totals, and guards the commands that
 * delete members. The display methods are static and depend only on their arguments; Delete and
 * Clear also work on the database held by reference. Both destructive commands ask the installed
 * CounterLink about loans first and leave the rows to MemberStore. The Confirm methods only build
 * the question, so the caller has to ask it and act on the answer before calling Delete or Clear.
 */
#include "MemberListRules.h"
#include "MemberStore.h"

#include "CounterLink.h"
#include "MemberEvents.h"
#include "db/Backup.h"
#include "db/DBLocal.h"

namespace {

QString U(const char* text) { return QString::fromUtf8(text); }

Notice Refused(const QString& text, const char* title = Notice::kTitle) { return Notice::Refusal(text, U(title)); }
Notice Failed(const QString& text, const char* title = Notice::kTitle) { return Notice::Failure(text, U(title)); }

} // namespace

void MemberCounts::Add(int status)
{
    // Counted before the switch, so the total also holds stopped members, who have no counter of
    // their own. With 10 members of whom 2 are stopped, the other counters add up to 8.
    ++total;
    switch (status) {
    case MemberStatus::kNormal: ++normal; break;
    case MemberStatus::kLost: ++lost; break;
    case MemberStatus::kStopped: break;
    case MemberStatus::kOldCancelled:
    case MemberStatus::kCancelled: ++cancelled; break;
    case MemberStatus::kNoDeposit: ++noDeposit; break;
    case MemberStatus::kExpired: ++overdue; break;
    default: ++error; break;
    }
}

QList<MemberColumn> MemberListRules::Columns()
{
    return {{U("会员卡号"), 60}, {U("会员类型"), 60}, {U("会员姓名"), 60}, {U("性别"), 40},
            {U("出生日期"), 80}, {U("联系电话"), 80}, {U("QQ/微信"), 80},  {U("注册日期"), 60},
            {U("到期日期"), 80}, {U("当前状态"), 50}, {U("阅读数量"), 50}, {U("剩余次数"), 50},
            {U("备注"), 100}};
}

QStringList MemberListRules::GridRow(const MemberInfo& m, const MemTypeInfo& type)
{
    // The cells follow the order of Columns(), 13 in both; a column added or moved in one has to
    // change in the other too.
    return {m.ShownCardNo(),
            type.name,
            m.name,
            m.sex,
            m.birth,
            m.phone,
            m.qq,
            m.regDate,
            m.expiry,
            MemberStatus::ListText(m.status),
            QString::number(m.loanCount),
            type.feeMode == MemTypeInfo::kCountCard ? QString::number(m.leftTimes) : QString(),
            m.remark};
}

ListColour MemberListRules::StatusColour(int status)
{
    switch (status) {
    case MemberStatus::kNormal: return {0, 0, 0};
    case MemberStatus::kLost: return {0, 0, 255};
    case MemberStatus::kStopped: return {100, 100, 100};
    case MemberStatus::kOldCancelled:
    case MemberStatus::kCancelled: return {200, 200, 200};
    case MemberStatus::kNoDeposit: return {255, 255, 0};
    case MemberStatus::kExpired: return {255, 0, 0};
    // Magenta marks a status outside the known values, the same ones Add() counts as errors.
    default: return {255, 0, 255};
    }
}

QStringList MemberListRules::SummaryRow(const MemberCounts& counts, int columns)
{
    const std::pair<const char*, int> parts[] = {
        {"会员总数：%1", counts.total},   {"正常：%1", counts.normal},     {"超期：%1", counts.overdue},
        {"挂失：%1", counts.lost},        {"注销：%1", counts.cancelled},  {"未交押金：%1", counts.noDeposit},
        {"错误：%1", counts.error}};
    QStringList cells(columns);
    // Filled from the right, and a zero count takes no cell. With 13 columns, 5 members, 4 normal
    // and 1 lost, the total lands in cell 12, normal in 11 and lost in 10.
    int column = columns - 1;
    for (const auto& [format, count] : parts) {
        if (count == 0)
            continue;
        // With fewer columns than non-zero counts the later ones are dropped, the error count
        // first.
        if (column < 0)
            break;
        cells[column--] = U(format).arg(count);
    }
    return cells;
}

Notice MemberListRules::AfterLoad(const DbStatus& status)
{
    return status.Ok() ? Notice{} : Failed(status.reason);
}

Notice MemberListRules::CheckModify(bool anySelected)
{
    return anySelected ? Notice{} : Refused(U("请先选中你要修改的会员"));
}

Notice MemberListRules::CheckOperate(bool anySelected)
{
    return anySelected ? Notice{} : Refused(U("请先选中会员"));
}

Notice MemberListRules::CheckDelete(bool anySelected)
{
    return anySelected ? Notice{} : Refused(U("请先选中你要删除的会员"));
}

Notice MemberListRules::ConfirmDelete()
{
    return Notice::Question(U("删除会员将会删除会员资料及其押金、消费流水，且不可恢复。\r\n是否真的要删除？"),
                        U("危险操作，不可恢复"));
}

Notice MemberListRules::Delete(int memberId)
{
    if (memberId < 1)
        return Failed(U("获取借书情况失败"));  // below 1 the count would take every loan
    int open = 0;
    if (!CounterLink::Installed().CountOpenLoans(m_db, memberId, open))
        return Failed(U("获取借书情况失败"));
    if (open > 0)
        return Refused(U("该会员尚有未还图书"), "禁止删除");
    int failedStep = -1;
    // Stays -1 when the transaction could not begin or commit, as no single statement failed then.
    const DbStatus status = MemberStore(m_db).DeleteMember(memberId, failedStep);
    if (status) {
        m_db.AfterCommit([memberId] { emit MemberEvents::Instance().MemberChanged(memberId); });
        return {};
    }
    // Indexed by DeleteMember's step number, so the order must match its statements: member,
    // deposits, ledger.
    const char* const captions[] = {"删除会员失败", "删除押金失败", "删除流水失败"};
    return Failed(status.reason, failedStep >= 0 && failedStep < 3 ? captions[failedStep] : captions[0]);
}

Notice MemberListRules::ConfirmClear()
{
    return Notice::Question(U("清空操作会清除所有会员信息，是否真的要清除？"));
}

Notice MemberListRules::Clear(const QString& backupFolder)
{
    int loans = 0;
    // Member id 0 asks for the loans of all members, not of one.
    if (const DbStatus status = CounterLink::Installed().CountOpenLoans(m_db, 0, loans); !status)
        return Failed(status.reason);
    if (loans != 0)
        return Refused(U("已经又会员借书记录，不允许清空会员信息？"));
    // The copy has to succeed before a row is deleted; a message from it ends the command with the
    // members still in place.
    const Backup::Outcome copy = Backup::SafetyCopy(m_db, backupFolder, U(Backup::kClearMemSuffix));
    if (!copy.message.isEmpty())
        return Failed(copy.message);
    const DbStatus status = MemberStore(m_db).DeleteAllMembers();
    return status ? Notice{} : Failed(status.reason);
}
