#include "CQVTabCtrl.h"

#include <QPainter>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QToolButton>

namespace {

class ColouredTabBar : public QTabBar {
public:
    using QTabBar::QTabBar;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        for (int i = 0; i < count(); ++i) {
            QStyleOptionTab opt;
            initStyleOption(&opt, i);
            QRect r = tabRect(i).adjusted(1, i == currentIndex() ? 0 : 3, -1, 0);
            p.setPen(QColor(120, 140, 160));
            p.setBrush(CQVTabCtrl::TabColour(i).lighter(i == currentIndex() ? 105 : 120));
            p.drawRoundedRect(r, 4, 4);
            QFont f = font();
            f.setBold(i == currentIndex());
            p.setFont(f);
            p.setPen(Qt::black);
            QRect textRect = r.adjusted(8, 0, -8, 0);
            if (i == currentIndex())
                textRect.setRight(textRect.right() - 18);  // room for the close button
            p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, opt.text);
        }
    }
    QSize tabSizeHint(int index) const override
    {
        QSize s = QTabBar::tabSizeHint(index);
        return QSize(s.width() + 28, qMax(s.height(), 28));
    }
};

} // namespace

CQVTabCtrl::CQVTabCtrl(QWidget* parent) : QTabWidget(parent)
{
    setObjectName(QStringLiteral("CQVTabCtrl"));
    setTabBar(new ColouredTabBar(this));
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
