#pragma once
#include "MemberAccountRules.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

// "会员注销": what the member is paid back, confirmed by "财务已结清"; OK
// stores the cancellation.
class CDlgMemLogout : public QDialog {
    Q_OBJECT
public:
    CDlgMemLogout(const MemberAndType& member, QWidget* parent = nullptr);

private:
    void Confirm();

    int m_memberId;
    QLineEdit* m_balanceRefund = nullptr;
    QLineEdit* m_depositRefund = nullptr;
    QLineEdit* m_remark = nullptr;
    QCheckBox* m_settled = nullptr;
    QPushButton* m_ok = nullptr;
};
