/*
 * Builds a small frameless notice box, centres it over its owner and fades it out with no input
 * from the operator. Show starts a timer, the timer starts the fade, and the end of the fade
 * closes and so deletes the box.
 */
#include "CDlgRemind.h"

#include "widgets/PageLook.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

CDlgRemind::CDlgRemind(QWidget* over, const QString& caption, const QString& text)
    : QWidget(over, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("CDlgRemind"));
    setWindowTitle(caption);
    setAccessibleName(caption);
    // the operator's typing stays where it was
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The box is made with new and the fade ends in close(), so this attribute is what frees it.
    setAttribute(Qt::WA_DeleteOnClose);
    PageLook::PaintBackground(this);

    auto* title = new QLabel(caption, this);
    title->setObjectName(QStringLiteral("caption"));
    auto* line = new QLabel(text, this);
    line->setObjectName(QStringLiteral("text"));
    line->setAccessibleName(QStringLiteral("提示内容"));
    line->setFont(QFont(QStringLiteral("宋体"), 15));
    QPalette red = line->palette();
    red.setColor(QPalette::WindowText, QColor(180, 0, 0));
    line->setPalette(red);
    line->setAlignment(Qt::AlignCenter);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(line);
    adjustSize();

    QRect area;
    if (over)
        area = QRect(over->mapToGlobal(QPoint(0, 0)), over->size());
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    // Needs the size set by adjustSize() above; moveCenter keeps that size, so only the corner is
    // left to apply.
    QRect box = rect();
    box.moveCenter(area.center());
    move(box.topLeft());
}

CDlgRemind* CDlgRemind::Show(QWidget* over, const QString& caption, const QString& text)
{
    auto* remind = new CDlgRemind(over, caption, text);
    remind->show();
    // With the box as context object, the call is dropped if the owner deletes the box first.
    QTimer::singleShot(kOpenMs, remind, &CDlgRemind::FadeOut);
    return remind;
}

void CDlgRemind::FadeOut()
{
    auto* fading = new QPropertyAnimation(this, "windowOpacity", this);
    fading->setDuration(kFadeMs);
    fading->setStartValue(1.0);
    fading->setEndValue(0.0);
    // With the present 80 and 500 ms, the box closes about 580 ms after Show.
    connect(fading, &QPropertyAnimation::finished, this, &QWidget::close);
    fading->start();
}
