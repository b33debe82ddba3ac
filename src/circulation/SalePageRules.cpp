/*
 * Decides what the selling counter shows of the buyer and whether a listed book may go into the
 * current cart. CheckCanBuy has to pass before AddPurchase, which adds the entry without checking
 * again.
 */
#include "SalePageRules.h"

#include "BorrowRules.h"
#include "CartState.h"

BuyerPanel SalePageRules::Panel(const MemberCart* cart)
{
    BuyerPanel p;
    if (!cart)
        return p;
    // Member id -1 marks the walk-in buyer, whose stored card, name and type are not shown.
    const bool walkIn = cart->member.id == -1;
    p.cardNo = walkIn ? QStringLiteral("非会员") : cart->member.ShownCardNo();
    p.name = walkIn ? QStringLiteral("非会员") : cart->member.name;
    p.sex = cart->member.sex;
    p.typeName = walkIn ? QStringLiteral("非会员") : cart->type.name;
    const Rate discount = Discount(*cart);
    p.discount = discount.IsZero() ? QStringLiteral("不打折") : discount.Text(2);
    return p;
}

Notice SalePageRules::NoRowChosen()
{
    return Notice::Refusal(QStringLiteral("请先选中要购买的图书"), QStringLiteral("没有选中要购买的图书"));
}

Notice SalePageRules::CheckCanBuy(const CartState& carts, BookRecord& row)
{
    const MemberCart* cart = carts.Current();
    if (!cart)
        return Notice::Refusal(QStringLiteral("请选择要借书的会员"), QStringLiteral("必须先选择会员"));
    BorrowRules rules(m_db);
    // The listed counters are tried first; the store is asked last, once nothing else refuses.
    if (BorrowRules::Available(row) == 0)
        return BorrowRules::AllOut();
    // bought again as a second purchase, but not bought while lent in this cart
    if (const Notice n = BorrowRules::CheckNotInCart(*cart, row.id); !n.Empty())
        return n;
    return rules.CheckStillAvailable(row);
}

void SalePageRules::AddPurchase(CartState& carts, BookRecord& row, int quantity, Money amount)
{
    // The row's sold count rises only when the cart took the entry.
    if (carts.AddEntry(CartEntry::Buy(row, quantity, amount)))
        row.selnum += quantity;
}
