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

    MemberCart() = default;
    explicit MemberCart(MemberAndType member) : MemberAndType(std::move(member)) {}
};
