/*
 * Decides who may open the action log, how its rows look and which rows a time range yields. An
 * empty Notice means allowed. Run checks the range before it loads from the audit store, and
 * either failure comes back as an Outcome that is not done.
 */
#include "ActionLogRules.h"

#include "session/Permissions.h"

Notice ActionLogRules::CheckOpen(int operId)
{
    if (operId == Perm::SuperOperatorId)
        return {};
    return Notice::Refusal(QStringLiteral("只有系统管理员可以查看操作记录"), QStringLiteral("提示"));
}

QList<MemberColumn> ActionLogRules::Columns()
{
    return {{QStringLiteral("时间"), 60},  {QStringLiteral("操作员"), 40}, {QStringLiteral("操作"), 50},
            {QStringLiteral("表"), 40},    {QStringLiteral("记录"), 60},   {QStringLiteral("变更"), 200}};
}

// The six texts must stay in the order of Columns().
QStringList ActionLogRules::GridRow(const AuditEntry& e)
{
    return {e.time, e.operName, e.action, e.table, e.record, e.ChangesText()};
}

// Compares texts, not times: the result is chronological only while both use the same fixed-width,
// year-first format. Equal bounds pass.
Notice ActionLogRules::CheckRange(const QString& from, const QString& to)
{
    if (from <= to)
        return {};
    return Notice::Refusal(QStringLiteral("开始时间 大于 结束时间，请重新设置查询时间段！"), QStringLiteral("提示"));
}

Outcome<QList<AuditEntry>> ActionLogRules::Run(const QString& from, const QString& to) const
{
    using Out = Outcome<QList<AuditEntry>>;
    if (const Notice n = CheckRange(from, to); !n.Empty())
        return Out::NotDone(n);
    QList<AuditEntry> rows;
    if (const DbStatus st = AuditStore(m_path).Load(from, to, rows); !st)
        return Out::NotDone(Notice::Failure(QStringLiteral("获取操作记录失败：") + st.reason, QStringLiteral("提示")));
    return Out::Done(rows);
}
