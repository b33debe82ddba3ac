/*
 * Asks how many copies are bought and for what total, starting from the figures SaleSetRules
 * proposes. m_figures holds the last settled pair of quantity and amount: a change of quantity
 * goes through the rules and comes back as a new pair, while a typed amount stays in its field
 * until it is read. Confirm checks what is on screen and stores it before accepting, so the
 * accessors are meant to be read after OK.
 */
#include "CDlgBookSaleSet.h"

#include "platform/Prompt.h"
#include "widgets/PageLook.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

using PageLook::Named;

CDlgBookSaleSet::CDlgBookSaleSet(const BookRecord& book, Rate discount, QWidget* parent)
    : QDialog(parent), m_book(book), m_discount(discount)
{
    setObjectName(QStringLiteral("CDlgBookSaleSet"));
    setWindowTitle(QStringLiteral("图书购买"));

    const auto shown = [this](const char* name, const QString& label, const QString& value) {
        auto* field = Named(new QLineEdit(value, this), name, label);
        field->setReadOnly(true);
        return field;
    };
    // A book without a barcode of its own shows one made from its id.
    QLineEdit* barcode = shown("barcode", QStringLiteral("自编条码"),
                               book.tiaoma.isEmpty() ? BookStore::AutoBarcode(book.id) : book.tiaoma);
    QLineEdit* lent = shown("browTimes", QStringLiteral("借阅次数"), QString::number(book.browTimes));
    QLineEdit* title = shown("title", QStringLiteral("图书名称"), book.name);
    QLineEdit* price = shown("price", QStringLiteral("图书定价"), book.dingjia.Text());
    m_quantity = Named(new QSpinBox(this), "quantity", QStringLiteral("数量"));
    m_quantity->setRange(SaleSetRules::kMinQuantity, SaleSetRules::kMaxQuantity);
    QLineEdit* factor = shown("discount", QStringLiteral("折扣"), discount.Text(2));
    m_amount = Named(new QLineEdit(this), "amount", QStringLiteral("折后总价"));
    // a sign is let through so that a negative amount meets its refusal instead of vanishing
    m_amount->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("-?[0-9]{0,9}(\\.[0-9]{0,2})?")), m_amount));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("自编条码:"), barcode);
    form->addRow(QStringLiteral("借阅次数:"), lent);
    form->addRow(QStringLiteral("图书名称:"), title);
    form->addRow(QStringLiteral("图书定价:"), price);
    form->addRow(QStringLiteral("数量:"), m_quantity);
    form->addRow(QStringLiteral("折扣:"), factor);
    form->addRow(QStringLiteral("折后总价:"), m_amount);

    QPushButton* ok = nullptr;
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(PageLook::OkCancel(this, &ok));

    const Outcome<SaleSetRules::Figures> opening = SaleSetRules::Opening(m_book, m_discount);
    m_figures = opening.record;
    ShowFigures();
    Prompt::Show(opening.notices);

    // Connected after the opening figures are in place, so that filling the box does not count as
    // a change by the operator.
    connect(m_quantity, &QSpinBox::valueChanged, this, &CDlgBookSaleSet::QuantityChanged);
    connect(ok, &QPushButton::clicked, this, &CDlgBookSaleSet::Confirm);
    m_quantity->setFocus();
}

Money CDlgBookSaleSet::TypedAmount() const { return Money::FromText(m_amount->text().trimmed()); }

void CDlgBookSaleSet::ShowFigures()
{
    {
        // Without the blocker, setting a different quantity would emit valueChanged and run
        // QuantityChanged again from inside itself.
        const QSignalBlocker quiet(m_quantity);
        m_quantity->setValue(m_figures.quantity);
    }
    m_amount->setText(m_figures.amount.Text());
}

void CDlgBookSaleSet::QuantityChanged(int quantity)
{
    // the amount shown may have been typed over: that is what a refusal puts back
    const SaleSetRules::Figures previous{m_figures.quantity, TypedAmount()};
    // The spin box already shows the new number, so the old one comes from m_figures. With 2
    // copies and 30 typed over the amount, a step to 3 passes {2, 30} as previous and 3 as the
    // quantity.
    const Outcome<SaleSetRules::Figures> changed =
        SaleSetRules::QuantityChanged(m_book, m_discount, previous, quantity);
    m_figures = changed.record;
    ShowFigures();
    Prompt::Show(changed.notices);
}

void CDlgBookSaleSet::Confirm()
{
    const SaleSetRules::Figures shown{m_quantity->value(), TypedAmount()};
    const Notice refused = SaleSetRules::CheckConfirm(m_book, shown);
    if (!refused.Empty()) {
        Prompt::Show(refused);
        return;
    }
    // Stored only after the check: a refusal leaves the dialog open and m_figures as it was.
    m_figures = shown;
    accept();
}
