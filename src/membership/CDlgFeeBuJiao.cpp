/*
 * Asks for the deposit and the fee to collect, starting from the amounts the caller passes in. The
 * boxes work in whole yuan, and Deposit() and Fee() turn their current values back into Money. OK
 * goes through the overridden accept(), which may ask about an empty payment before the dialog
 * closes.
 */
#include "CDlgFeeBuJiao.h"
#include "MemberEditRules.h"

#include "platform/Prompt.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The range must be set before the value: a new QSpinBox allows 0 to 99, so a value of 300 set
// first would be cut to 99. A negative amount ends up as 0.
QSpinBox* Amount(int value, const char* name, const QString& label, QWidget* parent)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setAccessibleName(label);
    box->setRange(0, 1000000);
    box->setValue(value);
    return box;
}

} // namespace

CDlgFeeBuJiao::CDlgFeeBuJiao(Money deposit, Money fee, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CDlgFeeBuJiao"));
    setWindowTitle(QStringLiteral("费用补交"));
    m_deposit = Amount(static_cast<int>(deposit.WholeYuan()), "deposit", QStringLiteral("补交押金"), this);
    m_fee = Amount(static_cast<int>(fee.WholeYuan()), "fee", QStringLiteral("补交会费"), this);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("补交押金"), m_deposit);
    form->addRow(QStringLiteral("补交会费"), m_fee);

    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setAccessibleName(ok->text());
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setAccessibleName(cancel->text());
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &CDlgFeeBuJiao::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

Money CDlgFeeBuJiao::Deposit() const
{
    return Money::FromYuan(m_deposit->value());
}

Money CDlgFeeBuJiao::Fee() const
{
    return Money::FromYuan(m_fee->value());
}

void CDlgFeeBuJiao::accept()
{
    // The amounts are read from the boxes, so the operator's changes count. Answering no keeps the
    // dialog open.
    const Notice question = MemberEditRules::NothingToPayQuestion({Deposit(), Fee()});
    if (!question.Empty() && !Prompt::Ask(question.text, question.title))
        return;
    // The base version closes the dialog; an unqualified accept() would call this method again.
    QDialog::accept();
}
