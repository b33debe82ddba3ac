/*
 * Makes cart entries, one factory per kind, and answers what each adds to the bill. A factory
 * fills just the fields its kind uses and leaves the rest at their defaults, so readers must look
 * at the kind first.
 */
#include "CartEntry.h"

CartEntry CartEntry::Borrow(const BookRecord& book)
{
    CartEntry e;
    e.kind = kBorrow;
    e.book = book;
    return e;
}

CartEntry CartEntry::Return(const LoanInfo& loan)
{
    CartEntry e;
    e.kind = kReturn;
    e.loan = loan;
    return e;
}

CartEntry CartEntry::Renew(const LoanInfo& loan)
{
    CartEntry e;
    e.kind = kRenew;
    e.loan = loan;
    return e;
}

CartEntry CartEntry::Buy(const BookRecord& book, int quantity, Money charge)
{
    CartEntry e;
    e.kind = kBuy;
    e.book = book;
    e.quantity = quantity;
    e.charge = charge;
    return e;
}

CartEntry CartEntry::Extend(const MemRenewal& renewal)
{
    CartEntry e;
    e.kind = kExtend;
    e.renewal = renewal;
    return e;
}

QString CartEntry::KindName(Kind kind)
{
    switch (kind) {
    case kBorrow: return QStringLiteral("借书");
    case kReturn: return QStringLiteral("还书");
    case kRenew: return QStringLiteral("续借");
    case kBuy: return QStringLiteral("买书");
    case kExtend: return QStringLiteral("续期");
    }
    return QString();
}

// A return counts the fee last stored on its loan, so that fee has to be worked out first;
// borrowing and renewing a book add zero.
Money CartEntry::Amount() const
{
    switch (kind) {
    case kReturn: return loan.fee;
    case kBuy: return charge;
    case kExtend: return renewal.amount;
    default: return Money();
    }
}

MemberCart MemberCart::WalkIn(int number)
{
    MemberCart cart;
    cart.member.id = -1;
    cart.member.name = QStringLiteral("非会员");
    cart.member.typeId = -1;
    cart.type = MemTypeInfo();
    cart.type.id = -1;
    cart.type.name = QStringLiteral("非会员");
    // Walk-in carts share member id -1, so this number alone tells two buyers apart in SameBuyer.
    cart.walkIn = number;
    return cart;
}
