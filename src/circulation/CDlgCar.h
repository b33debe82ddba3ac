#pragma once
#include <QWidget>

// "我的小推车": a small frameless box the operator drags where it suits him;
// a double click opens the cart window.
class CDlgCar : public QWidget {
    Q_OBJECT
public:
    explicit CDlgCar(QWidget* parent = nullptr);

signals:
    void openCart();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QPoint m_grab;  // where in the box the left button went down
    bool m_dragging = false;
};
