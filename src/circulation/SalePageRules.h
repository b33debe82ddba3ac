#pragma once
#include "CartEntry.h"

#include "common/Notice.h"

class CartState;
class CDBLocal;

// What the selling counter shows of the buyer.
struct BuyerPanel {
    QString cardNo;    // "非会员" for a walk-in buyer
    QString name;
    QString sex;
    QString typeName;
    QString discount;  // his type's factor; "不打折" for none and for a walk-in buyer
};

// The selling counter's decisions apart from the page. Nothing is stored
// here; the settlement records the sale.
class SalePageRules {
public:
    explicit SalePageRules(CDBLocal& db) : m_db(db) {}

    static BuyerPanel Panel(const MemberCart* cart);
    static Rate Discount(const MemberCart& cart) { return cart.member.id == -1 ? Rate() : cart.type.discount; }

    // Whether the row may be bought into the current cart, in order: a cart,
    // a copy left (as listed, then as stored: the row takes the stored
    // counters when none is), not in the cart as a loan.
    Notice CheckCanBuy(const CartState& carts, BookRecord& row);
    // The purchase into the current cart; the row shows the copies sold
    // until the list is read again.
    static void AddPurchase(CartState& carts, BookRecord& row, int quantity, Money amount);

    static Notice NoRowChosen();

private:
    CDBLocal& m_db;
};
