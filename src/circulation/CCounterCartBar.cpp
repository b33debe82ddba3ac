/*
 * Builds the cart strip of a counter page and keeps its number in step with CartState through the
 * EntriesChanged signal. It also puts F9 on the page, which settles the current cart if the
 * operator holds the permission.
 */
#include "CCounterCartBar.h"
#include "shell/PermissionCheck.h"
#include "CDlgPay.h"
#include "CartState.h"

#include "widgets/CValueLabel.h"

#include <QHBoxLayout>
#include <QShortcut>

CCounterCartBar::CCounterCartBar(CartState& carts, QWidget* page, quint32 permission)
    : QWidget(page), m_carts(carts), m_permission(permission)
{
    setObjectName(QStringLiteral("cartBar"));
    auto* caption = new QLabel(QStringLiteral("小推车:"), this);
    m_count = new CValueLabel(QStringLiteral("小推车"), this);
    m_count->setObjectName(QStringLiteral("cartCount"));
    m_hint = new QLabel(HintText(), this);
    m_hint->setObjectName(QStringLiteral("settleHint"));
    m_hint->setAccessibleName(HintText());
    QPalette grey = m_hint->palette();
    grey.setColor(QPalette::WindowText, QColor(90, 90, 90));
    m_hint->setPalette(grey);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(caption);
    row->addWidget(m_count);
    row->addSpacing(6);
    row->addWidget(m_hint);

    // Belongs to the page rather than the bar: with this context F9 works while the focus is on
    // the page or any child, such as the book field.
    auto* settle = new QShortcut(QKeySequence(Qt::Key_F9), page);
    settle->setContext(Qt::WidgetWithChildrenShortcut);
    connect(settle, &QShortcut::activated, this, [this, page] {
        if (CheckPermission(m_permission))
            SettleCurrentCart(m_carts, page->window());
    });
    connect(&m_carts, &CartState::EntriesChanged, this, &CCounterCartBar::ShowCount);
    // The signal reports later changes only, so the count at opening is fetched here.
    ShowCount();
}

void CCounterCartBar::ShowCount()
{
    m_count->SetValue(QString::number(m_carts.EntryCount()));
}
