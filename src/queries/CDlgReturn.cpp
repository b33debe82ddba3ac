/*
 * Asks for the refund and the reason when a sold book is taken back, with member, title and price
 * shown read-only. It changes no data itself: Confirm compares the refund with the charged amount
 * and accepts the dialog, and the caller then reads Refund and Reason.
 */
#include "CDlgReturn.h"
#include "SaleQueryRules.h"

#include "platform/Prompt.h"
#include "widgets/PageLook.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using PageLook::Named;

CDlgReturn::CDlgReturn(const SaleInfo& sale, QWidget* parent) : QDialog(parent), m_charged(sale.amount)
{
    setObjectName(QStringLiteral("CDlgReturn"));
    setWindowTitle(QStringLiteral("退货操作"));
    const auto shown = [this](const char* name, const QString& label, const QString& text) {
        auto* field = Named(new QLineEdit(text, this), name, label);
        field->setReadOnly(true);
        return field;
    };
    // A member id of -1 marks a sale without a member, so a fixed text stands in for the name.
    auto* name = shown("memName", QStringLiteral("会员姓名"),
                       sale.memberId == -1 ? QStringLiteral("<非会员>") : sale.memName);
    auto* title = shown("title", QStringLiteral("退货图书"), sale.title);
    auto* charged = shown("charged", QStringLiteral("售出价格"), sale.amount.Text());
    // a sign may be typed; the refund's bounds are checked on "确定"
    m_refund = Named(new QLineEdit(QStringLiteral("0"), this), "refund", QStringLiteral("退回金额"));
    // The pattern limits typing to an optional minus, nine digits and two decimals: "-12.50" can
    // be typed, "12.345" cannot. An empty field or a lone "-" matches as well, so Money::FromText
    // may receive such text.
    m_refund->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("-?[0-9]{0,9}(\\.[0-9]{0,2})?")), m_refund));
    m_reason = Named(new QPlainTextEdit(this), "reason", QStringLiteral("退书原因"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("会员姓名:"), name);
    form->addRow(QStringLiteral("退货图书:"), title);
    form->addRow(QStringLiteral("售出价格:"), charged);
    form->addRow(QStringLiteral("退回金额:"), m_refund);
    form->addRow(QStringLiteral("退书原因:"), m_reason);
    QPushButton* ok = nullptr;
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(PageLook::OkCancel(this, &ok));
    connect(ok, &QPushButton::clicked, this, &CDlgReturn::Confirm);
    m_refund->setFocus();
    // With the preset "0" selected, the first key typed replaces it.
    m_refund->selectAll();
}

// The text is parsed anew at each call, so Confirm checks the same value that the caller gets
// after acceptance.
Money CDlgReturn::Refund() const { return Money::FromText(m_refund->text().trimmed()); }

QString CDlgReturn::Reason() const { return m_reason->toPlainText(); }

void CDlgReturn::Confirm()
{
    // A notice leaves the dialog open with the entries intact.
    if (const Notice n = SaleQueryRules::CheckRefund(Refund(), m_charged); !n.Empty()) {
        Prompt::Show(n);
        return;
    }
    accept();
}
