#pragma once
#include "CirculationRecords.h"

#include "catalogue/BookStore.h"
#include "membership/MemberRecords.h"

#include <QString>

// A membership renewal waiting in the cart: what the settlement stores.
struct MemRenewal {
    QString expiry;     // the new expiry, "%Y-%m-%d"
    int leftTimes = 0;  // count-card loans left after the renewal
    Money amount;       // whole yuan
};

// One action collected at the counter and recorded by the settlement. The
// entry holds its own copy of what it concerns.
struct CartEntry {
    enum Kind { kBorrow = 0, kReturn = 1, kRenew = 2, kBuy = 3, kExtend = 4 };

    Kind kind = kBorrow;
    BookRecord book;     // kBorrow, kBuy
    int quantity = 0;    // kBuy
    Money charge;        // kBuy: what the copies cost the member
    LoanInfo loan;       // kReturn, kRenew (a return carries its fee)
    MemRenewal renewal;  // kExtend

    static CartEntry Borrow(const BookRecord& book);
    static CartEntry Return(const LoanInfo& loan);
    static CartEntry Renew(const LoanInfo& loan);
    static CartEntry Buy(const BookRecord& book, int quantity, Money charge);
    static CartEntry Extend(const MemRenewal& renewal);

    // "借书", "还书", "续借", "买书", "续期"
    static QString KindName(Kind kind);
    // What the entry adds to the bill.
    Money Amount() const;
};

// A member at the counter: his record, his type and the actions collected
// for him, in the order they were added. Member id -1 is the selling page's
// non-member.
struct MemberCart : MemberAndType {
    QList<CartEntry> entries;
    // Walk-in buyers' carts are numbered from 1 as they are made (0 for a
    // member's): all are written with member -1, but two are never one cart.
    int walkIn = 0;

    bool SameBuyer(const MemberCart& other) const { return member.id == other.member.id && walkIn == other.walkIn; }
    // A walk-in buyer's cart: member and type -1, named "非会员", no discount.
    static MemberCart WalkIn(int number);

    MemberCart() = default;
    explicit MemberCart(MemberAndType member) : MemberAndType(std::move(member)) {}
};
