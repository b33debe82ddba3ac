/*
 * Edits one deposit: a member and a whole amount. A member id above 0 fixes the member and
 * disables the picker; otherwise the operator picks one, and Confirm refuses OK without a pick.
 * The dialog stores nothing: after acceptance the caller reads Picked and Amount.
 */
#include "CDlgYaJinEdit.h"
#include "CMemberPicker.h"
#include "DepositRules.h"

#include "platform/Prompt.h"
#include "widgets/PageLook.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

CDlgYaJinEdit::CDlgYaJinEdit(const QString& title, int memberId, const QString& memberName, int amount, QWidget* parent)
    : QDialog(parent), m_fixedMember(memberId > 0)
{
    setObjectName(QStringLiteral("CDlgYaJinEdit"));
    setWindowTitle(title);
    m_picker = new CMemberPicker(MemberPickerLook::Deposit(), this);
    m_picker->Load();
    if (m_fixedMember) {
        if (!m_picker->ShowMember(memberId))
            m_picker->SetText(memberName);  // not listed (cancelled): his name all the same
        m_picker->setEnabled(false);
    }
    m_amount = PageLook::Named(new QSpinBox(this), "amount", QStringLiteral("押金"));
    // The range has to come first: a new QSpinBox runs from 0 to 99, so an amount of 200 set
    // before it would be cut to 99.
    m_amount->setRange(0, 999999);
    m_amount->setValue(amount);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("会员"), m_picker);
    form->addRow(QStringLiteral("押金"), m_amount);
    QPushButton* ok = nullptr;
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(PageLook::OkCancel(this, &ok));
    connect(ok, &QPushButton::clicked, this, &CDlgYaJinEdit::Confirm);
    (m_fixedMember ? static_cast<QWidget*>(m_amount) : m_picker)->setFocus();
}

const ListedMember* CDlgYaJinEdit::Picked() const { return m_picker->Chosen(); }

int CDlgYaJinEdit::Amount() const { return m_amount->value(); }

void CDlgYaJinEdit::Confirm()
{
    // A fixed member is not checked, since he may be shown by name alone, with nothing picked in
    // the list.
    if (!m_fixedMember)
        if (const Notice n = DepositRules::CheckPicked(Picked() != nullptr); !n.Empty()) {
            Prompt::Show(n);
            return;
        }
    // An empty notice means there is nothing to ask. Answering no leaves the editor open with its
    // values.
    if (const Notice q = DepositRules::ConfirmAmount(Amount()); !q.Empty() && !Prompt::Ask(q.text, q.title))
        return;
    accept();
}
