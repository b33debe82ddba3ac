#pragma once
#include <QDialog>

class QProgressBar;
class QPushButton;

// The imports' progress window: a bar and one button. The button says
// "确定" until the rows are counted, then "停止"; pressing it only asks the
// import to stop (it finishes the row in hand and closes the window itself).
class CDlgProgress : public QDialog {
    Q_OBJECT
public:
    explicit CDlgProgress(QWidget* parent = nullptr);

    // The notices of the import: (low, high) with high > 0 sets the range,
    // (position, 0) the position, (0, -1) closes the window.
    void Notify(int first, int second);
    QProgressBar* Bar() const { return m_bar; }

signals:
    void StopRequested();

protected:
    void reject() override;  // Escape and the window's close box stop, as the button does

private:
    QProgressBar* m_bar = nullptr;
    QPushButton* m_button = nullptr;
    bool m_closing = false;
};
