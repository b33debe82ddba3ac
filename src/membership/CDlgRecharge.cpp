/*
 * Shows one member's card number, name and balance read-only, takes a paid and a bonus amount, and
 * hands both to TopUpRules. The constructor builds the form and ties OK to Confirm, which closes
 * the dialog only when the rules report the top-up as done. The balance shown is that of the
 * member passed in and does not change while the dialog is open.
 */
#include "CDlgRecharge.h"
#include "TopUpRules.h"

#include "platform/Prompt.h"
#include "session/AppState.h"
#include "widgets/PageLook.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using PageLook::Named;

CDlgRecharge::CDlgRecharge(const MemberInfo& member, QWidget* parent) : QDialog(parent), m_member(member)
{
    setObjectName(QStringLiteral("CDlgRecharge"));
    setWindowTitle(QStringLiteral("充值"));
    const auto shown = [this](const char* name, const QString& label, const QString& text) {
        auto* field = Named(new QLineEdit(text, this), name, label);
        field->setReadOnly(true);
        return field;
    };
    auto* card = shown("cardNo", QStringLiteral("会员卡号"), member.ShownCardNo());
    auto* name = shown("memName", QStringLiteral("会员姓名"), member.name);
    auto* balance = shown("balance", QStringLiteral("当前余额"), member.balance.Text());
    // yuan and cents; a sign is allowed (a negative payment corrects an earlier one)
    const QRegularExpression amount(QStringLiteral("-?[0-9]{0,9}(\\.[0-9]{0,2})?"));
    // Each part of the pattern is optional, so an emptied field also passes the validator. 12.34
    // fits; a third decimal cannot be typed.
    m_paid = Named(new QLineEdit(QStringLiteral("0"), this), "paid", QStringLiteral("本次充值"));
    m_paid->setValidator(new QRegularExpressionValidator(amount, m_paid));
    m_bonus = Named(new QLineEdit(QStringLiteral("0"), this), "bonus", QStringLiteral("本次赠送"));
    m_bonus->setValidator(new QRegularExpressionValidator(amount, m_bonus));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("会员卡号"), card);
    form->addRow(QStringLiteral("会员姓名"), name);
    form->addRow(QStringLiteral("当前余额"), balance);
    form->addRow(QStringLiteral("本次充值"), m_paid);
    form->addRow(QStringLiteral("本次赠送"), m_bonus);
    QPushButton* ok = nullptr;
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(PageLook::OkCancel(this, &ok));
    connect(ok, &QPushButton::clicked, this, &CDlgRecharge::Confirm);
    m_paid->setFocus();
    m_paid->selectAll();
}

void CDlgRecharge::Confirm()
{
    // The amounts are judged by the rules, not here. Notices are shown whatever the outcome, and
    // without `done` the typed amounts stay for another try.
    const Outcome<Money> out = TopUpRules(App::Db()).TopUp(m_member, Money::FromText(m_paid->text().trimmed()),
                                                         Money::FromText(m_bonus->text().trimmed()), App::Operator().id);
    Prompt::Show(out.notices);
    if (out.done)
        accept();
}
