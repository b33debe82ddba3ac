#pragma once
#include "audit/AuditLog.h"
#include "common/Outcome.h"
#include "membership/MemberListRules.h"

#include <QList>
#include <QStringList>

// The decisions of the page "操作记录": who may open it, what a row shows,
// and the rows of a time range.
class ActionLogRules {
public:
    explicit ActionLogRules(QString auditPath) : m_path(std::move(auditPath)) {}

    // The owner's account alone reads who did what, as it alone corrects deposits.
    static Notice CheckOpen(int operId);

    static QList<MemberColumn> Columns();
    static QStringList GridRow(const AuditEntry& entry);

    // The start must not lie after the end.
    static Notice CheckRange(const QString& from, const QString& to);
    // The rows of [from, to] (time texts), oldest first.
    Outcome<QList<AuditEntry>> Run(const QString& from, const QString& to) const;

private:
    QString m_path;
};
