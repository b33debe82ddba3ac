#pragma once
#include "audit/AuditLog.h"

#include "shell/CModulePage.h"

#include <QList>

class CFilterBarGridCtrl;
class QDateTimeEdit;

// "操作记录": who did what in a time range, from the action log, with the
// filter bar over its columns. Opens on today.
class CDlgActionLog : public CModulePage {
    Q_OBJECT
public:
    explicit CDlgActionLog(QWidget* parent = nullptr);
    ~CDlgActionLog() override;

    CFilterBarGridCtrl* Grid() const { return m_grid; }
    void Query();  // "查询"

private:
    QDateTimeEdit* m_from = nullptr;
    QDateTimeEdit* m_to = nullptr;
    CFilterBarGridCtrl* m_grid = nullptr;
    QList<AuditEntry> m_entries;  // behind the rows
};
