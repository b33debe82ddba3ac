#pragma once
#include "SaleSetRules.h"

#include <QDialog>

class QLineEdit;
class QSpinBox;

// "图书购买": how many copies of a book the member buys and what they cost
// him after his type's discount. The amount may be typed over; after OK the
// accessors give what goes into the cart.
class CDlgBookSaleSet : public QDialog {
    Q_OBJECT
public:
    // `discount`: the purchase discount of the member's type (0: none).
    CDlgBookSaleSet(const BookRecord& book, Rate discount, QWidget* parent = nullptr);

    int Quantity() const { return m_figures.quantity; }
    Money Amount() const { return m_figures.amount; }

private:
    void QuantityChanged(int quantity);
    void Confirm();
    void ShowFigures();
    Money TypedAmount() const;

    BookRecord m_book;
    Rate m_discount;
    SaleSetRules::Figures m_figures;

    QSpinBox* m_quantity = nullptr;
    QLineEdit* m_amount = nullptr;
};
