#pragma once
#include "SalePageRules.h"

#include "shell/CModulePage.h"

class CartState;
class CFilterBarGridCtrl;
class CMemberPicker;
class CounterBooks;
class CValueLabel;
class QCheckBox;
class QLineEdit;
class QMenu;
struct ListedMember;

// "图书销售": the counter where books go into a member's cart, or a walk-in
// buyer's, as purchases. Nothing is stored here; the settlement records the
// sales.
class CDlgBookSale : public CModulePage {
    Q_OBJECT
public:
    explicit CDlgBookSale(CartState& carts, QWidget* parent = nullptr);
    ~CDlgBookSale() override;

    CMemberPicker* Picker() const { return m_picker; }
    QCheckBox* WalkIn() const { return m_walkIn; }
    CFilterBarGridCtrl* Grid() const;
    QLineEdit* BookField() const;
    QMenu* RowMenu() const { return m_rowMenu; }

    // The purchase action on a row of the book list.
    void BuyRow(int row);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnPicked(const ListedMember* listed);
    void OnWalkIn(bool ticked);
    void ShowMember();

    CartState& m_carts;
    QCheckBox* m_walkIn = nullptr;
    CMemberPicker* m_picker = nullptr;
    CValueLabel* m_name = nullptr;
    CValueLabel* m_sex = nullptr;
    CValueLabel* m_type = nullptr;
    CValueLabel* m_discount = nullptr;
    CounterBooks* m_books = nullptr;
    QMenu* m_rowMenu = nullptr;
};
