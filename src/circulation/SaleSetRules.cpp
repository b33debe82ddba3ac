/*
 * Works out the quantity and amount of a purchase while the dialog is open, and checks both once
 * more on confirmation. All functions are static and keep nothing, so the caller passes the
 * previous figures back in.
 */
#include "SaleSetRules.h"
#include "BorrowRules.h"

#include <QtGlobal>

namespace {

Notice Refused(const QString& text) { return Notice::Refusal(text, QStringLiteral("提示")); }

} // namespace

int SaleSetRules::Available(const BookRecord& book) { return BorrowRules::Available(book); }

Outcome<Money> SaleSetRules::Amount(Money price, int quantity, Rate discount)
{
    if (discount < Rate())
        return Outcome<Money>::NotDone(Refused(QStringLiteral("折扣不能是负数")));
    const Money full = price.Times(qint64(quantity));  // exact: whole cents times a count
    // Discounting the total avoids adding up rounding: 3 × 5.55 at 0.85 is 14.15, while rounding
    // each copy to 4.72 would give 14.16.
    return Outcome<Money>::Done(discount.IsZero() ? full : full.Times(discount));
}

Outcome<SaleSetRules::Figures> SaleSetRules::Opening(const BookRecord& book, Rate discount)
{
    const Outcome<Money> amount = Amount(book.dingjia, kMinQuantity, discount);
    return {amount.done, amount.notices, Figures{kMinQuantity, amount.done ? amount.record : Money()}};
}

Outcome<SaleSetRules::Figures> SaleSetRules::QuantityChanged(const BookRecord& book, Rate discount,
                                                             const Figures& previous, int quantity)
{
    Outcome<Figures> out;
    const int available = Available(book);
    // With 3 copies left, a typed 5 becomes 3 with a note. With none left it becomes 0 here and 1
    // below.
    if (available < quantity) {
        out.Tell(Notice::Note(QStringLiteral("目前仅有%1册可售").arg(available)));
        quantity = available;
    }
    // the control holds no fewer than one copy; "确定" refuses a book with none left
    quantity = qBound(kMinQuantity, quantity, kMaxQuantity);
    const Outcome<Money> amount = Amount(book.dingjia, quantity, discount);
    for (const Notice& n : amount.notices)
        out.Tell(n);
    out.done = amount.done;
    // On a refused discount the previous quantity and amount return together, so the two still
    // match.
    out.record = amount.done ? Figures{quantity, amount.record} : previous;
    return out;
}

Notice SaleSetRules::CheckConfirm(const BookRecord& book, const Figures& figures)
{
    // Checked here because the quantity may be the minimum of 1 while no copy is left.
    if (Available(book) < figures.quantity)
        return Refused(QStringLiteral("购书数量超过图书剩余数量"));
    if (figures.amount < Money())
        return Refused(QStringLiteral("折后总价不能是负数"));
    return {};
}
