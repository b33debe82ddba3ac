#pragma once
#include "accounts/LedgerRecords.h"

#include "shell/CModulePage.h"

#include <QList>

class CFilterBarGridCtrl;
class QCheckBox;
class QDateTimeEdit;
class QLineEdit;
class QMenu;

// "流水统计": the ledger rows of a time range with the totals of cash,
// coupons and account payments. Opens on today, empty. A row's settlement
// receipt can be printed again, and so can any of today's ("今日小票").
class CDlgQueryLiushui : public CModulePage {
    Q_OBJECT
public:
    explicit CDlgQueryLiushui(QWidget* parent = nullptr);
    ~CDlgQueryLiushui() override;

    CFilterBarGridCtrl* Grid() const { return m_grid; }
    void Query();  // "查询"
    void Print();  // "打印"
    // "补打小票" of the row menu: the current row's receipt, printed again.
    void ReprintCurrent();
    QMenu* RowMenu() const { return m_rowMenu; }

private:
    QDateTimeEdit* m_from = nullptr;
    QDateTimeEdit* m_to = nullptr;
    QLineEdit* m_keyword = nullptr;
    QCheckBox* m_hideDeposits = nullptr;
    CFilterBarGridCtrl* m_grid = nullptr;
    QMenu* m_rowMenu = nullptr;
    QList<LedgerEntry> m_entries;  // behind the rows; the total row has none
};
