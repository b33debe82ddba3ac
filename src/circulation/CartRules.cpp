/*
 * Works out fees and totals for a cart and prepares the texts and questions its window shows.
 * ReturnFee does the calculation; ListEntry and PriceReturns store its result on the loan, and
 * Total reads it from there. A later `now` therefore reaches the bill only after one of those two
 * has run again.
 */
#include "CartRules.h"

#include "common/TextRules.h"

namespace {

// The book's own barcode, or its id padded with zeros to eight digits when it has none: 42 gives
// 00000042.
QString BookCode(int id, const QString& barcode)
{
    return barcode.isEmpty() ? QStringLiteral("%1").arg(id, 8, 10, QLatin1Char('0')) : barcode;
}

} // namespace

// Overdue days are also held days and so pay both rates. Held 20 days at 0.10 and 5 days late at
// 0.20: 2.00 + 1.00 = 3.00.
Money CartRules::ReturnFee(const LoanInfo& loan, const MemTypeInfo* type, const QDateTime& now)
{
    if (!type)
        return Money();
    const QDateTime borrowed = ParseDateText(loan.borrowTime);
    const QDateTime due = ParseDateText(loan.dueDate);
    // Integer division drops a part day: 47 hours late counts as 1 day, 23 hours as 0.
    const qint64 overdue = now > due ? due.secsTo(now) / 86400 : 0;
    const qint64 held = borrowed.secsTo(now) / 86400;
    // both products exact, the sum rounded once
    return MoneyFromMicros(held * type->loanFee.Micros() + overdue * type->overdueFee.Micros());
}

void CartRules::PriceReturns(MemberCart& cart, const QDateTime& now)
{
    for (CartEntry& e : cart.entries)
        if (e.kind == CartEntry::kReturn)
            e.loan.fee = ReturnFee(e.loan, &cart.type, now);
}

QStringList CartRules::ListEntry(CartEntry& entry, const MemTypeInfo* type, const QDateTime& now)
{
    const QString action = CartEntry::KindName(entry.kind);
    switch (entry.kind) {
    case CartEntry::kBorrow:
        return {BookCode(entry.book.id, entry.book.tiaoma), entry.book.name, action, QStringLiteral("0")};
    case CartEntry::kReturn:
        entry.loan.fee = ReturnFee(entry.loan, type, now);
        return {BookCode(entry.loan.bookId, entry.loan.barcode), entry.loan.title, action,
                entry.loan.fee.Text()};
    case CartEntry::kRenew:
        return {BookCode(entry.loan.bookId, entry.loan.barcode), entry.loan.title, action, QStringLiteral("0")};
    case CartEntry::kBuy:
        // the amount agreed in the purchase dialog, for all its copies (0: a gift)
        return {BookCode(entry.book.id, entry.book.tiaoma), entry.book.name, action, entry.charge.Text()};
    case CartEntry::kExtend:
        break;
    }
    return {};
}

QString CartRules::Caption(const MemberCart* cart)
{
    return cart ? QStringLiteral("%1 的小推车").arg(cart->member.name) : QStringLiteral("空小推车");
}

QString CartRules::CardNoShown(const MemberCart& cart)
{
    if (cart.member.id != -1)
        return cart.member.ShownCardNo();
    // waiting walk-in buyers told apart
    return cart.walkIn > 1 ? QStringLiteral("非会员 %1").arg(cart.walkIn) : QStringLiteral("非会员");
}

Notice CartRules::CheckRemove(bool anySelected)
{
    return anySelected ? Notice() : Notice::Refusal(QStringLiteral("请选中你要移除的图书"), QStringLiteral("提示"));
}

// The title is taken from the part of the entry its kind fills: the book or the loan. A membership
// renewal has neither and gives an empty notice.
Notice CartRules::RemoveQuestion(const CartEntry& entry)
{
    switch (entry.kind) {
    case CartEntry::kBorrow: return Notice::Question(QStringLiteral("是否真的放弃借阅《%1》这本书？").arg(entry.book.name));
    case CartEntry::kReturn: return Notice::Question(QStringLiteral("是否真的暂不归还《%1》这本书？").arg(entry.loan.title));
    case CartEntry::kRenew: return Notice::Question(QStringLiteral("是否真的放弃续借《%1》这本书？").arg(entry.loan.title));
    case CartEntry::kBuy: return Notice::Question(QStringLiteral("是否真的放弃购买《%1》这本书？").arg(entry.book.name));
    case CartEntry::kExtend: break;
    }
    return {};
}

Notice CartRules::ClearQuestion()
{
    return Notice::Question(QStringLiteral("清空小推车 将移除所有已经添加到小推车中的图书，\r\n是否真的要清空？"),
                        QStringLiteral("提醒"));
}

// A return of 3.00, a purchase of 25.50 and a borrowed book give 28.50, which Payable cuts to 28.
Money CartRules::Total(const MemberCart& cart)
{
    Money total;
    for (const CartEntry& e : cart.entries)
        total += e.Amount();
    return total;
}
