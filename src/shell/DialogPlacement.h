#pragma once
#include <QObject>

class QDialog;

// Dialogs open centred on the main window. Qt centres a dialog on its
// parent's window but keeps it on the screen: one taller than the room the
// screen has (the book editor on a 1280 x 720 laptop) went to the screen's
// top edge, over the tool bar. So every dialog, as it is shown, is first cut
// to the room it has on its screen around the main window's centre (never
// below its minimum size); Qt then centres it. The main window installs one
// for the application while it lives.
class DialogPlacement : public QObject {
public:
    explicit DialogPlacement(QObject* parent = nullptr);
    ~DialogPlacement() override;

    static void FitToScreen(QDialog* dlg);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
