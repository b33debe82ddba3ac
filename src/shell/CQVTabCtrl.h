#pragma once
#include <QTabWidget>

// The tab area of the main window: tabs coloured in turn, the active tab
// with a close button.
class CQVTabCtrl : public QTabWidget {
    Q_OBJECT
public:
    explicit CQVTabCtrl(QWidget* parent = nullptr);
    static QColor TabColour(int index);
    QWidget* CloseButton() const { return m_close; }

private:
    void MoveCloseButton();
    QWidget* m_close = nullptr;
    int m_closeAt = -1;
};
