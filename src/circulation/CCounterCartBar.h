#pragma once
#include <QWidget>

class CartState;
class CValueLabel;
class QLabel;

// What every counter page shows of the cart being filled: its count, with our
// short hint that F9 settles it, and F9 itself on the page that holds the
// bar: the scanner hand stays on the keyboard all the way to the payment.
class CCounterCartBar : public QWidget {
    Q_OBJECT
public:
    // F9 asks for `permission` (the bit that opens the page) as it runs: the
    // operator may have changed since the page opened.
    CCounterCartBar(CartState& carts, QWidget* page, quint32 permission);

    static QString HintText() { return QStringLiteral("F9 结算"); }
    CValueLabel* Count() const { return m_count; }
    QLabel* Hint() const { return m_hint; }

private:
    void ShowCount();

    CartState& m_carts;
    quint32 m_permission;
    CValueLabel* m_count = nullptr;
    QLabel* m_hint = nullptr;
};
