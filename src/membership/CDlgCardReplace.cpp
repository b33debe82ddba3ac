/*
 * Asks for a member's new card number, with the name and old number shown read-only. OK runs
 * Confirm, which accepts the dialog once the rules raise no notice; the caller then fetches the
 * number with NewCard, as the dialog does not store it itself.
 */
#include "CDlgCardReplace.h"

#include "MemberAccountRules.h"

#include "platform/Prompt.h"
#include "session/AppState.h"
#include "widgets/PageLook.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using PageLook::Named;

CDlgCardReplace::CDlgCardReplace(const QString& name, const QString& oldCard, QWidget* parent)
    : QDialog(parent), m_oldCard(oldCard)
{
    setObjectName(QStringLiteral("CDlgCardReplace"));
    setWindowTitle(QStringLiteral("补卡"));
    auto* nameField = Named(new QLineEdit(name, this), "memName", QStringLiteral("会员姓名"));
    auto* oldField = Named(new QLineEdit(oldCard, this), "oldCard", QStringLiteral("原始卡号"));
    nameField->setReadOnly(true);
    oldField->setReadOnly(true);
    m_newCard = Named(new QLineEdit(this), "newCard", QStringLiteral("新卡号"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("会员姓名"), nameField);
    form->addRow(QStringLiteral("原始卡号"), oldField);
    form->addRow(QStringLiteral("新卡号"), m_newCard);
    QPushButton* ok = nullptr;
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(PageLook::OkCancel(this, &ok));
    // OkCancel fills in ok, so connecting has to come after it; until then the pointer is null.
    connect(ok, &QPushButton::clicked, this, &CDlgCardReplace::Confirm);
    m_newCard->setFocus();
}

// Typed " 1024 " comes back as "1024". Call it while the dialog object still exists.
QString CDlgCardReplace::NewCard() const { return m_newCard->text().trimmed(); }

void CDlgCardReplace::Confirm()
{
    // refused numbers keep the dialog open
    if (const Notice n = MemberAccountRules(App::Db()).CheckNewCard(m_oldCard, m_newCard->text()); !n.Empty()) {
        Prompt::Show(n);
        return;
    }
    accept();
}
