#include "CQVTabCtrl.h"

#include "widgets/CColouredTabBar.h"

#include <QToolButton>

CQVTabCtrl::CQVTabCtrl(QWidget* parent) : QTabWidget(parent)
{
    setObjectName(QStringLiteral("CQVTabCtrl"));
    CColouredTabBar::Look look;
    look.colour = [](const QTabBar&, int i) { return TabColour(i); };
    look.currentLighter = 105;
    look.otherLighter = 120;
    look.leftText = true;
    look.closeRoom = 18;  // the close button
    look.extraWidth = 28;
    look.minHeight = 28;
    setTabBar(new CColouredTabBar(look, this));
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("tabClose"));
    close->setText(QStringLiteral("×"));
    close->setToolTip(QStringLiteral("关闭"));
    close->setAccessibleName(QStringLiteral("关闭"));
    close->setAutoRaise(true);
    close->setFixedSize(18, 18);
    m_close = close;
    connect(close, &QToolButton::clicked, this, [this] {
        if (currentIndex() >= 0)
            emit tabCloseRequested(currentIndex());
    });
    connect(this, &QTabWidget::currentChanged, this, &CQVTabCtrl::MoveCloseButton);
    connect(tabBar(), &QTabBar::tabMoved, this, &CQVTabCtrl::MoveCloseButton);
    m_close->hide();
}

CQVTabCtrl::~CQVTabCtrl()
{
    // pages still here go with the base class, and their tabs must not call back into us
    disconnect(this, &QTabWidget::currentChanged, this, nullptr);
    disconnect(tabBar(), nullptr, this, nullptr);
}

QColor CQVTabCtrl::TabColour(int index)
{
    static const QColor colours[] = {QColor(121, 210, 231), QColor(190, 218, 153), QColor(255, 170, 100)};
    return colours[index % 3];
}

void CQVTabCtrl::MoveCloseButton()
{
    // The tab bar deletes a tab's button along with the tab (later, from the
    // event loop), so the button never goes to it directly: it sits in a
    // holder, and is taken out of the old holder before anything else. A
    // removal of the active tab always changes the current index, so this
    // runs before the old holder can be deleted.
    m_close->hide();
    m_close->setParent(this);
    if (m_holder) {
        for (int i = 0; i < count(); ++i)
            if (tabBar()->tabButton(i, QTabBar::RightSide) == m_holder)
                tabBar()->setTabButton(i, QTabBar::RightSide, nullptr);
        m_holder->deleteLater();
        m_holder = nullptr;
    }
    const int current = currentIndex();
    if (current < 0)
        return;
    auto* holder = new QWidget;
    holder->setFixedSize(m_close->size());
    m_close->setParent(holder);
    m_close->move(0, 0);
    m_close->show();
    m_holder = holder;
    tabBar()->setTabButton(current, QTabBar::RightSide, holder);
}
