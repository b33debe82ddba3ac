#pragma once
#include "membership/MemberRecords.h"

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
    static float ReturnFee(const LoanInfo& loan, const MemTypeInfo* type, const QDateTime& now);

    // One grid row (编号, 图书名称, 行为, 金额) of an entry; a renewal of the
    // membership is not listed (empty). Listing stores a return's fee on its
    // loan and gives a purchase without a charge the book's price.
    static QStringList ListEntry(CartEntry& entry, const MemTypeInfo* type, const QDateTime& now);
    static QString Caption(const MemberCart* cart);  // "空小推车" for none
    static QString CardNoShown(const MemberCart& cart);  // "非会员" for the walk-in cart

    static Notice CheckRemove(bool anySelected);
    static Notice RemoveQuestion(const CartEntry& entry);  // Yes/No
    static Notice ClearQuestion();                         // Yes/No

    // The bill: T, the sum of the entries; P, T cut to whole yuan.
    static double Total(const MemberCart& cart);
    static double Payable(double total) { return static_cast<double>(static_cast<long long>(total)); }
};
