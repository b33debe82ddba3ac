#pragma once
#include "TestSupport.h"

#include "audit/AuditLog.h"

#include <QStringList>

// The action log's rows as one text each, "id name: action table/record changes",
// so a check shows the whole row when it differs.
inline QStringList LoggedRows()
{
    QStringList rows;
    for (const AuditEntry& e : LoggedActions())
        rows << QStringLiteral("%1 %2: %3 %4/%5 %6")
                    .arg(QString::number(e.operId), e.operName, e.action, e.table, e.record, e.ChangesText());
    return rows;
}
