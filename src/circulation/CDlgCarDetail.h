#pragma once
#include <QDialog>
#include <QList>

class CartState;
class CFilterBarGridCtrl;
class CValueLabel;
class QPushButton;

// The cart window: the current cart's entries with what each costs, their
// removal, and the way to the settlement. Follows the cart state; closing
// it destroys it.
class CDlgCarDetail : public QDialog {
    Q_OBJECT
public:
    explicit CDlgCarDetail(CartState& carts, QWidget* parent = nullptr);

    CFilterBarGridCtrl* Grid() const { return m_grid; }
    void Relist();
    void RemoveSelected();
    void ClearCart();
    void GoSettle();

protected:
    void showEvent(QShowEvent* event) override;

private:
    CartState& m_carts;
    CFilterBarGridCtrl* m_grid = nullptr;
    CValueLabel* m_card = nullptr;  // caption and value reach a screen reader together
    CValueLabel* m_name = nullptr;
    QPushButton* m_remove = nullptr;
    QPushButton* m_clear = nullptr;
    QPushButton* m_settle = nullptr;
    QList<int> m_positions;  // the cart entry behind each grid row
};
