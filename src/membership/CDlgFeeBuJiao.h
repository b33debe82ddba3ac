#pragma once
#include "common/Money.h"

#include <QDialog>

class QSpinBox;

// "费用补交": the back-payment of a type change; the operator may change
// both amounts before confirming them.
class CDlgFeeBuJiao : public QDialog {
    Q_OBJECT
public:
    CDlgFeeBuJiao(Money deposit, Money fee, QWidget* parent = nullptr);

    Money Deposit() const;
    Money Fee() const;

protected:
    void accept() override;

private:
    QSpinBox* m_deposit = nullptr;
    QSpinBox* m_fee = nullptr;
};
