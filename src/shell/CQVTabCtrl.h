#pragma once
#include <QPointer>
#include <QTabWidget>

// The tab area of the main window: tabs coloured in turn, the active tab
// with a close button.
class CQVTabCtrl : public QTabWidget {
    Q_OBJECT
public:
    explicit CQVTabCtrl(QWidget* parent = nullptr);
    ~CQVTabCtrl() override;
    static QColor TabColour(int index);
    QWidget* CloseButton() const { return m_close; }

private:
    void MoveCloseButton();
    QWidget* m_close = nullptr;      // ours for the tab control's whole life
    QPointer<QWidget> m_holder;      // what the active tab carries; the tab bar may delete it
};
