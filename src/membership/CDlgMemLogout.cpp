/*
 * Shows a member's balance and deposit, takes the two refunds and a remark, and has the
 * cancellation stored. The constructor reads the amounts through MemberAccountRules and builds the
 * form around them. Confirm gathers the entries into a CancelForm and leaves the decision to
 * Cancel, whose outcome settles whether the dialog closes.
 */
#include "CDlgMemLogout.h"

#include "platform/Prompt.h"
#include "session/AppState.h"
#include "widgets/PageLook.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using PageLook::Named;

CDlgMemLogout::CDlgMemLogout(const MemberAndType& m, QWidget* parent) : QDialog(parent), m_memberId(m.member.id)
{
    setObjectName(QStringLiteral("CDlgMemLogout"));
    setWindowTitle(QStringLiteral("会员注销"));
    const MemberAccountRules::CancelView view = MemberAccountRules(App::Db()).ReadForCancel(m.member.id);
    const auto shown = [this](const char* name, const QString& label, const QString& text) {
        auto* field = Named(new QLineEdit(text, this), name, label);
        field->setReadOnly(true);
        return field;
    };
    // The id is padded with zeros to 8 digits: 42 shows as 00000042. A longer id is shown whole,
    // since the width is only a minimum.
    auto* card = shown("cardNo", QStringLiteral("会员卡号"), QStringLiteral("%1").arg(m.member.id, 8, 10, QLatin1Char('0')));
    auto* name = shown("memName", QStringLiteral("会员姓名"), m.member.name);
    auto* type = shown("memType", QStringLiteral("会员类型"), m.type.name);
    auto* balance = shown("balance", QStringLiteral("账户余额"), view.balance.Text());
    auto* deposit = shown("deposit", QStringLiteral("押金金额"), view.depositShown);
    // amounts of yuan and cents; a sign is let through to meet its refusal
    const QRegularExpression amount(QStringLiteral("-?[0-9]{0,9}(\\.[0-9]{0,2})?"));
    m_balanceRefund = Named(new QLineEdit(QStringLiteral("0"), this), "balanceRefund", QStringLiteral("余额退款"));
    // The pattern takes 12.50 but stops a third decimal while typing. Every part of it is
    // optional, so an empty field or a lone minus sign also passes and reaches Confirm.
    m_balanceRefund->setValidator(new QRegularExpressionValidator(amount, m_balanceRefund));
    // The suggested refund is only a starting value in whole yuan; the field stays editable, and
    // Confirm reads what it holds then.
    m_depositRefund = Named(new QLineEdit(QString::number(view.depositRefund.WholeYuan()), this), "depositRefund",
                            QStringLiteral("押金退款"));
    m_depositRefund->setValidator(new QRegularExpressionValidator(amount, m_depositRefund));
    m_remark = Named(new QLineEdit(this), "remark", QStringLiteral("备注"));
    m_settled = Named(new QCheckBox(QStringLiteral("财务已结清"), this), "settled", QStringLiteral("财务已结清"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("会员卡号"), card);
    form->addRow(QStringLiteral("会员姓名"), name);
    form->addRow(QStringLiteral("会员类型"), type);
    form->addRow(QStringLiteral("账户余额"), balance);
    form->addRow(QStringLiteral("押金金额"), deposit);
    form->addRow(QStringLiteral("余额退款"), m_balanceRefund);
    form->addRow(QStringLiteral("押金退款"), m_depositRefund);
    form->addRow(QStringLiteral("备注"), m_remark);
    form->addRow(QString(), m_settled);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(PageLook::OkCancel(this, &m_ok));
    m_ok->setEnabled(false);  // until the money is settled at the desk
    // Unticking the box locks OK again, so it has to be ticked at the moment of the click.
    connect(m_settled, &QCheckBox::toggled, m_ok, &QPushButton::setEnabled);
    connect(m_ok, &QPushButton::clicked, this, &CDlgMemLogout::Confirm);
    // Shown last, when the form is complete; a failed read does not stop the dialog from opening.
    Prompt::Show(view.readFailure);
}

void CDlgMemLogout::Confirm()
{
    MemberAccountRules::CancelForm form;
    form.balanceRefund = Money::FromText(m_balanceRefund->text().trimmed());
    form.depositRefund = Money::FromText(m_depositRefund->text().trimmed());
    form.remark = m_remark->text();
    const Outcome<> out = MemberAccountRules(App::Db()).Cancel(m_memberId, form, App::Operator().id);
    // The notices are shown whether or not the cancellation was stored, and before the dialog can
    // close.
    Prompt::Show(out.notices);
    if (out.done)
        accept();  // a refusal or failure keeps the dialog open, nothing stored
}
