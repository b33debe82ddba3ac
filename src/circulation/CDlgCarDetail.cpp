/*
 * Lists the current cart and lets the operator remove an entry, empty the cart or go on to
 * payment. The window keeps no copy of the entries: Relist rebuilds everything from CartState, at
 * the start and whenever EntriesChanged arrives, and records in m_positions which entry each row
 * stands for. Removing and clearing therefore only change the state and leave the redrawing to
 * that signal.
 */
#include "CDlgCarDetail.h"
#include "CDlgPay.h"
#include "CartRules.h"
#include "CartState.h"

#include "common/Clock.h"
#include "membership/ListPageSupport.h"
#include "platform/Prompt.h"
#include "widgets/CValueLabel.h"
#include "widgets/PageLook.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

struct Column {
    QString title;
    int width;
};

} // namespace

CDlgCarDetail::CDlgCarDetail(CartState& carts, QWidget* parent) : QDialog(parent), m_carts(carts)
{
    setObjectName(QStringLiteral("CDlgCarDetail"));
    // close() destroys the window, so it must be created with new; hide() keeps it, which GoSettle
    // depends on.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(CartRules::Caption(nullptr));
    m_card = new CValueLabel(QStringLiteral("会员卡号"), this);
    m_card->setObjectName(QStringLiteral("cardNo"));
    m_name = new CValueLabel(QStringLiteral("会员姓名"), this);
    m_name->setObjectName(QStringLiteral("memName"));
    m_remove = PageLook::Button(QStringLiteral("删除选中"), "btnRemove", this);
    m_clear = PageLook::Button(QStringLiteral("清空推车"), "btnClear", this);
    m_settle = PageLook::Button(QStringLiteral("去结算"), "btnSettle", this);
    m_settle->setDefault(true);  // open the cart, Enter: on to the payment
    const QList<Column> columns{{QStringLiteral("编号"), 50},
                               {QStringLiteral("图书名称"), 80},
                               {QStringLiteral("行为"), 40},
                               {QStringLiteral("金额"), 40}};
    m_grid = ListPage::NewGrid(this, "entries", QStringLiteral("小推车"), false, columns);

    auto* top = new QHBoxLayout;
    for (CValueLabel* value : {m_card, m_name}) {
        top->addWidget(new QLabel(value->Caption() + u':', this));
        top->addWidget(value);
    }
    top->addLayout(PageLook::ButtonRow({m_remove, m_clear, m_settle}, Qt::AlignRight), 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 8, 3, 8);
    layout->setSpacing(8);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);

    connect(m_remove, &QPushButton::clicked, this, &CDlgCarDetail::RemoveSelected);
    connect(m_clear, &QPushButton::clicked, this, &CDlgCarDetail::ClearCart);
    connect(m_settle, &QPushButton::clicked, this, &CDlgCarDetail::GoSettle);
    connect(&m_carts, &CartState::EntriesChanged, this, &CDlgCarDetail::Relist);
    resize(420, 320);
    Relist();
}

void CDlgCarDetail::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A disabled button cannot take the focus, and with an empty cart there is nothing to settle.
    if (m_settle->isEnabled())
        m_settle->setFocus();
}

void CDlgCarDetail::Relist()
{
    m_grid->RemoveAll();
    m_positions.clear();
    MemberCart* cart = m_carts.Current();
    setWindowTitle(CartRules::Caption(cart));
    m_card->SetValue(cart ? CartRules::CardNoShown(*cart) : QString());
    m_name->SetValue(cart ? cart->member.name : QString());
    if (cart) {
        // Taken once, so that all rows are priced as of the same moment.
        const QDateTime now = Clock::Now();
        for (int i = 0; i < cart->entries.size(); ++i) {
            const QStringList row = CartRules::ListEntry(cart->entries[i], &cart->type, now);
            if (row.isEmpty())
                continue;  // a membership renewal is paid, not listed
            // Rows and entries drift apart once one is skipped: if entry 1 of three is a
            // membership renewal, m_positions is {0, 2} and grid row 1 means entry 2.
            m_positions.append(i);
            m_grid->AddRow(row, nullptr);
        }
    }
    // Judged by the entries, not the rows: a cart holding just a membership renewal shows an empty
    // list but can still be settled.
    const bool any = cart && !cart->entries.isEmpty();
    for (QPushButton* b : {m_remove, m_clear, m_settle})
        b->setEnabled(any);
    m_grid->AdjustLayout();
}

void CDlgCarDetail::RemoveSelected()
{
    MemberCart* cart = m_carts.Current();
    const int row = m_grid->CurrentRow();
    const bool selected = cart && row >= 0 && row < m_positions.size();
    // CheckRemove has to refuse when selected is false, because the cart and the row are used
    // below without another test.
    if (const Notice refused = CartRules::CheckRemove(selected); !refused.Empty()) {
        Prompt::Show(refused);
        return;
    }
    const int position = m_positions[row];
    if (!ListPage::Ask(CartRules::RemoveQuestion(cart->entries[position])))
        return;
    m_carts.RemoveEntry(position);
}

void CDlgCarDetail::ClearCart()
{
    if (!ListPage::Ask(CartRules::ClearQuestion()))
        return;
    m_carts.ClearEntries();
}

void CDlgCarDetail::GoSettle()
{
    MemberCart* cart = m_carts.Current();
    if (!cart)
        return;
    // Hidden, not closed, so the window can come back if the payment is abandoned. The payment
    // dialog gets this window's parent, since this window is out of sight.
    hide();
    if (SettleCurrentCart(m_carts, parentWidget())) {
        close();
        return;
    }
    // The payment dialog may have reloaded the member and repriced the returns even though nothing
    // was paid, so the list is rebuilt before it is shown again.
    Relist();
    show();
}
