#include "DialogPlacement.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QScreen>

#include <algorithm>

DialogPlacement::DialogPlacement(QObject* parent) : QObject(parent)
{
    qApp->installEventFilter(this);
}

DialogPlacement::~DialogPlacement()
{
    qApp->removeEventFilter(this);
}

void DialogPlacement::FitToScreen(QDialog* dlg)
{
    const QWidget* owner = dlg->parentWidget() ? dlg->parentWidget()->window() : nullptr;
    if (owner && !owner->isVisible())
        owner = nullptr;
    const QScreen* screen = owner ? owner->screen() : dlg->screen();
    if (!screen)
        return;
    const QRect free = screen->availableGeometry();
    QSize room = free.size();
    if (owner) {
        // as much as can stand centred on the owner
        const QPoint c = owner->frameGeometry().center();
        room = room.boundedTo(QSize(2 * std::min(c.x() - free.left(), free.right() - c.x()),
                                    2 * std::min(c.y() - free.top(), free.bottom() - c.y())));
        // the dialog's frame is not known before it shows: its owner's is a fair guess
        room -= owner->frameGeometry().size() - owner->size();
    }
    const QSize fitted = dlg->size().boundedTo(room).expandedTo(dlg->minimumSizeHint()).expandedTo(dlg->minimumSize());
    if (fitted != dlg->size())
        dlg->resize(fitted);
}

bool DialogPlacement::eventFilter(QObject* watched, QEvent* event)
{
    // before the dialog's own handling, which centres it
    if (event->type() == QEvent::Show && !event->spontaneous() && watched->isWidgetType()) {
        if (auto* dlg = qobject_cast<QDialog*>(watched); dlg && dlg->isWindow())
            FitToScreen(dlg);
    }
    return QObject::eventFilter(watched, event);
}
