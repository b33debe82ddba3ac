/*
 * Paints the small floating cart box, lets the left button drag it, and emits openCart on a double
 * click.
 */
#include "CDlgCar.h"

#include <QMouseEvent>
#include <QPainter>

CDlgCar::CDlgCar(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("CDlgCar"));
    setAccessibleName(QStringLiteral("我的小推车"));
    setWindowTitle(QStringLiteral("我的小推车"));
    resize(100, 40);
}

void CDlgCar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 255, 0));
    p.setPen(QColor(255, 0, 0));
    p.drawText(rect(), Qt::AlignCenter, QStringLiteral("我的小推车"));
}

void CDlgCar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_dragging = true;
    // The grab point is kept relative to the frame: pressed at (500, 300) with the box at (480,
    // 290) it is (20, 10), and a move to (600, 350) puts the box at (580, 340).
    m_grab = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void CDlgCar::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - m_grab);
}

void CDlgCar::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
    QWidget::mouseReleaseEvent(event);
}

void CDlgCar::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The base handler is not called, as it would pass the event to mousePressEvent and start a
    // drag.
    if (event->button() == Qt::LeftButton)
        emit openCart();
}
