/*
 * Collects one coupon's fields in a form and hands them back as a CouponForm; nothing is stored
 * here. OK takes a snapshot of the form, lets CouponRules refuse the code or the value, then lets
 * it ask about the end date, and accepts only after both. The caller reads Form() after exec()
 * returns Accepted, while the dialog object still exists.
 */
#include "CDlgCouponAdd.h"
#include "CouponFormFields.h"
#include "ListPageSupport.h"

#include "platform/Prompt.h"

#include <QVBoxLayout>

using namespace CouponFields;

CDlgCouponAdd::CDlgCouponAdd(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CDlgCouponAdd"));
    setWindowTitle(QStringLiteral("代金券添加"));
    m_code = Text("code", QStringLiteral("编码"), kCodeLength, this);
    m_value = Whole("value", QStringLiteral("面值"), 0, kMaxValue, this);
    m_from = Date("from", QStringLiteral("有效期"), this);
    m_to = Date("to", QStringLiteral("有效期至"), this);
    m_remark = Text("remark", QStringLiteral("备注"), kRemarkLength, this);

    auto* form = new QGridLayout;
    AddRow(form, QStringLiteral("编码"), m_code);
    AddRow(form, QStringLiteral("面值"), m_value);
    AddPeriodRow(form, QStringLiteral("有效期"), m_from, m_to);
    AddRow(form, QStringLiteral("备注"), m_remark);

    auto* ok = Button(QStringLiteral("确定"), "btnOk", this);
    ok->setDefault(true);
    auto* cancel = Button(QStringLiteral("取消"), "btnCancel", this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(PageLook::ButtonRow({ok, cancel}, Qt::AlignRight));

    connect(ok, &QPushButton::clicked, this, &CDlgCouponAdd::OnOk);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

CouponForm CDlgCouponAdd::Form() const
{
    return {m_code->text(), m_value->value(), m_from->date(), m_to->date(), m_remark->text()};
}

void CDlgCouponAdd::OnOk()
{
    const CouponForm form = Form();
    // A refusal leaves the dialog open with the input intact. The cursor goes to the code when it
    // is empty, otherwise to the value.
    if (const Notice refused = CouponRules::CheckAddForm(form.code, form.value); !refused.Empty()) {
        Prompt::Show(refused);
        (form.code.isEmpty() ? static_cast<QWidget*>(m_code) : m_value)->setFocus();
        return;
    }
    // An empty question means the end date needs no confirmation; answering no goes back to the
    // form.
    if (const Notice question = CouponRules::ConfirmEndDate(form.to); !question.Empty() && !ListPage::Ask(question))
        return;
    accept();
}
