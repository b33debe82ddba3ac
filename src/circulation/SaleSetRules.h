#pragma once
#include "catalogue/BookStore.h"
#include "common/Money.h"
#include "common/Outcome.h"

// The purchase dialog's decisions: what a number of copies costs the member
// after his discount, how many he may take, and whether the purchase may go
// into the cart. An empty notice means go on.
class SaleSetRules {
public:
    // The quantity control's range.
    static constexpr int kMinQuantity = 1;
    static constexpr int kMaxQuantity = 1000;

    // What the dialog holds: the quantity and the amount charged for all of it.
    struct Figures {
        int quantity = kMinQuantity;
        Money amount;
        bool operator==(const Figures&) const = default;
    };

    // Copies neither out on loan nor sold.
    static int Available(const BookRecord& book);

    // price × quantity × discount, rounded once to the cent; a discount of 0
    // means full price. A negative discount is refused.
    static Outcome<Money> Amount(Money price, int quantity, Rate discount);

    // One copy, as the dialog opens. Not done (amount 0) on a refused discount.
    static Outcome<Figures> Opening(const BookRecord& book, Rate discount);

    // The quantity as typed: more than the copies left becomes the copies
    // left, with a note, and the amount is worked out for what remains. When
    // the amount cannot be worked out, `previous` comes back, not done.
    static Outcome<Figures> QuantityChanged(const BookRecord& book, Rate discount, const Figures& previous,
                                            int quantity);

    // "确定" with the quantity and the amount as shown (the operator may
    // have typed the amount: 0 is a gift, below 0 is refused).
    static Notice CheckConfirm(const BookRecord& book, const Figures& figures);
};
