#pragma once
#include <QDialog>

class QSpinBox;

// "费用补交": the back-payment of a type change; the operator may change
// both amounts before confirming them.
class CDlgFeeBuJiao : public QDialog {
    Q_OBJECT
public:
    CDlgFeeBuJiao(int deposit, int fee, QWidget* parent = nullptr);

    int Deposit() const;
    int Fee() const;

protected:
    void accept() override;

private:
    QSpinBox* m_deposit = nullptr;
    QSpinBox* m_fee = nullptr;
};
