#include "WindowActivation.h"

#include <QApplication>
#include <QWidget>

bool ActivateTaggedWindow()
{
    // during a re-login both windows are tagged: the login window is the one to answer
    QWidget* main = nullptr;
    QWidget* login = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->property("qvTomeKit").toInt() != 1 || w->isHidden())
            continue;
        if (w->property("qvFolioharbor").toInt() == 1)
            login = w;
        else if (!main)
            main = w;
    }
    if (login) {
        login->showNormal();
        login->raise();
        login->activateWindow();
        return true;
    }
    if (main) {
        main->showMaximized();
        main->raise();
        main->activateWindow();
        return true;
    }
    return false;
}
