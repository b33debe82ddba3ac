#pragma once
#include "audit/Receipt.h"

#include <QDialog>
#include <QList>

class CFilterBarGridCtrl;

// "今日小票": the receipts settled today (time, member, total), for a
// reprint of one; loans-only settlements, which have no ledger row, too.
class CDlgTodayReceipts : public QDialog {
    Q_OBJECT
public:
    explicit CDlgTodayReceipts(QWidget* parent = nullptr);
    ~CDlgTodayReceipts() override;

    CFilterBarGridCtrl* Grid() const { return m_grid; }
    void Reprint();  // "补打小票": the chosen row's receipt

private:
    CFilterBarGridCtrl* m_grid = nullptr;
    QList<Receipt> m_receipts;  // behind the rows
};
