#pragma once
#include "MemberRecords.h"

#include <QDialog>

class QLineEdit;

// "充值": the member, his balance, and what he pays and is given on top.
// OK stores the top-up; a refusal keeps the dialog open.
class CDlgRecharge : public QDialog {
    Q_OBJECT
public:
    CDlgRecharge(const MemberInfo& member, QWidget* parent = nullptr);

private:
    void Confirm();

    const MemberInfo m_member;  // a copy: the list may be read again meanwhile
    QLineEdit* m_paid = nullptr;
    QLineEdit* m_bonus = nullptr;
};
