/*
 * Paints the whole bar itself, without the base class's painting, and widens the tabs to suit. The
 * look's colour function is called for each tab at every paint, so it must be set.
 */
#include "CColouredTabBar.h"

#include <QPainter>
#include <QStyleOptionTab>

CColouredTabBar::CColouredTabBar(Look look, QWidget* parent) : QTabBar(parent), m_look(std::move(look)) {}

void CColouredTabBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    for (int i = 0; i < count(); ++i) {
        QStyleOptionTab opt;
        initStyleOption(&opt, i);
        const bool current = i == currentIndex();
        const QRect r = tabRect(i).adjusted(1, current ? 0 : 3, -1, 0);
        p.setPen(QColor(120, 140, 160));
        // A factor of 100 leaves the colour as it is; 115 raises its brightness by 15 percent,
        // from 200 to 230.
        p.setBrush(m_look.colour(*this, i).lighter(current ? m_look.currentLighter : m_look.otherLighter));
        p.drawRoundedRect(r, 4, 4);
        QFont f = font();
        f.setBold(current);
        p.setFont(f);
        p.setPen(Qt::black);
        if (!m_look.leftText) {
            p.drawText(r, Qt::AlignCenter, opt.text);
            continue;
        }
        QRect textRect = r.adjusted(8, 0, -8, 0);
        if (current)
            textRect.setRight(textRect.right() - m_look.closeRoom);
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, opt.text);
    }
}

QSize CColouredTabBar::tabSizeHint(int index) const
{
    const QSize s = QTabBar::tabSizeHint(index);
    // With the default look, a base hint of 60 x 22 becomes 76 x 26.
    return QSize(s.width() + m_look.extraWidth, qMax(s.height(), m_look.minHeight));
}
