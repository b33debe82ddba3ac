#pragma once
#include "MemberAccountRules.h"

#include <QDialog>

class QDateEdit;
class QLineEdit;
class QSpinBox;

// "会员续期": how many periods the member renews, what it costs and until
// when; on OK the renewal to be paid (nothing is stored here).
class CDlgMemXuQi : public QDialog {
    Q_OBJECT
public:
    CDlgMemXuQi(const MemberAndType& member, int expDays, QWidget* parent = nullptr);

    // After OK: the expiry as picked, the loans after it, the amount as typed.
    MemberAccountRules::Renewal Result() const { return m_result; }

private:
    void Work();
    void Confirm();

    MemberAndType m_member;
    int m_expDays;
    MemberAccountRules::Renewal m_result;
    QSpinBox* m_periods = nullptr;
    QLineEdit* m_amount = nullptr;
    QDateEdit* m_expiry = nullptr;
};
