#pragma once
#include "CartEntry.h"

#include "common/Notice.h"

#include <QDateTime>
#include <QStringList>

// The cart window's decisions: what each entry shows and costs, and what
// removing entries asks.
class CartRules {
public:
    // Whole days held times the loan fee plus whole days overdue times the
    // surcharge, of the member's type; no type (no cart): 0. A due date
    // without a time counts from 23:00 of that day.
    static Money ReturnFee(const LoanInfo& loan, const MemTypeInfo* type, const QDateTime& now);
    // Every return of the cart gets its fee as of `now` (the payment is
    // worked out from them, whichever way the cart reached it).
    static void PriceReturns(MemberCart& cart, const QDateTime& now);

    // One grid row (编号, 图书名称, 行为, 金额) of an entry; a renewal of the
    // membership is not listed (empty). Listing stores a return's fee on its
    // loan; a purchase shows the amount agreed for all its copies.
    static QStringList ListEntry(CartEntry& entry, const MemTypeInfo* type, const QDateTime& now);
    static QString Caption(const MemberCart* cart);  // "空小推车" for none
    static QString CardNoShown(const MemberCart& cart);  // "非会员" for the walk-in cart

    static Notice CheckRemove(bool anySelected);
    static Notice RemoveQuestion(const CartEntry& entry);  // Yes/No
    static Notice ClearQuestion();                         // Yes/No

    // The bill: T, the sum of the entries; P, T cut to whole yuan.
    static Money Total(const MemberCart& cart);
    static Money Payable(Money total) { return total.CutToYuan(); }
};
