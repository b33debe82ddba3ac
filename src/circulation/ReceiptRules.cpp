/*
 * Turns a settled cart into a receipt, stores it, and finds it again for a reprint. Keep runs
 * after the settlement: it reads the library's parameters and the member's balance, passes them to
 * Build, and saves the result. Build touches no database and works only from its arguments, so the
 * amounts come from what was actually settled plus the figures ReceiptPayment::Of copied from the
 * dialog state. The lookups read the same audit store that Keep writes to.
 */
#include "ReceiptRules.h"
#include "CartRules.h"
#include "PayState.h"

#include "accounts/AccountStore.h"
#include "audit/AuditDb.h"
#include "audit/AuditLog.h"
#include "common/TextRules.h"
#include "session/SysParmStore.h"

namespace {

QString Barcode(const QString& stored, int bookId)
{
    return stored.isEmpty() ? BookStore::AutoBarcode(bookId) : stored;
}

// The due date of a borrowed book comes from e.loan although its title comes from e.book, so the
// entry's loan must be filled in before it gets here. Only purchases, returns and membership
// extensions are marked as charged; the amount is set for every kind.
ReceiptLine LineOf(const CartEntry& e)
{
    ReceiptLine line;
    line.kind = CartEntry::KindName(e.kind);
    switch (e.kind) {
    case CartEntry::kBorrow:
        line.title = e.book.name;
        line.barcode = Barcode(e.book.tiaoma, e.book.id);
        line.due = e.loan.dueDate;
        break;
    case CartEntry::kBuy:
        line.title = e.book.name;
        line.barcode = Barcode(e.book.tiaoma, e.book.id);
        // A quantity of 0 still prints as one copy.
        line.quantity = qMax(1, e.quantity);
        line.charged = true;
        break;
    case CartEntry::kReturn:
        line.title = e.loan.title;
        line.barcode = Barcode(e.loan.barcode, e.loan.bookId);
        line.charged = true;
        break;
    case CartEntry::kRenew:
        line.title = e.loan.title;
        line.barcode = Barcode(e.loan.barcode, e.loan.bookId);
        line.due = e.loan.dueDate;
        break;
    case CartEntry::kExtend:
        line.title = QStringLiteral("会员有效期至%1").arg(e.renewal.expiry);
        line.charged = true;
        break;
    }
    line.amount = e.Amount();
    return line;
}

} // namespace

ReceiptPayment ReceiptPayment::Of(const PayState& state)
{
    ReceiptPayment p;
    p.total = state.Total();
    p.rounding = state.Rounding();
    p.payable = state.Payable();
    // change is cash handed back: none when no cash was taken
    p.change = state.CashSwitch().on ? state.Change() : Money();
    const SettlementPayment settled = state.Settled();
    p.coupon = settled.couponValue;
    // The code is dropped only when it matched no coupon and is worth nothing; a matched coupon
    // keeps its code even at value 0.
    p.couponCode = settled.couponValue.IsZero() && settled.couponId == 0 ? QString() : settled.couponCode;
    return p;
}

Receipt ReceiptRules::Build(const MemberInfo& member, const Settlement::Taken& taken, const ReceiptPayment& pay,
                            const QMap<int, QString>& library, const CurrentOperator& op, Money balanceLeft)
{
    Receipt r;
    r.time = TimeText(taken.time);
    r.libraryName = library.value(SysParmStore::kLibraryName);
    r.address = library.value(SysParmStore::kAddress);
    r.phone = library.value(SysParmStore::kPhone);
    r.operId = op.id;
    r.operName = op.name;
    r.memberId = member.id;
    // A non-member has no card or account, so both fields keep their defaults.
    if (member.id == -1) {
        r.memberName = QStringLiteral("非会员");
    } else {
        r.cardNo = member.ShownCardNo();
        r.memberName = member.name;
        r.balance = balanceLeft;
    }
    for (const CartEntry& e : taken.done) {
        r.lines.append(LineOf(e));
        r.total += e.Amount();
    }
    // Equal totals mean the dialog's rounding, which the operator may have typed, still fits the
    // bill. Otherwise both figures are worked out again: a total of 12.50 gives 12 payable and
    // 0.50 rounding.
    if (r.total == pay.total) {
        r.rounding = pay.rounding;
        r.payable = pay.payable;
    } else {
        // a return failed and was not charged: the bill as booked
        r.payable = CartRules::Payable(r.total);
        r.rounding = r.total - r.payable;
    }
    r.account = taken.account;
    // The settlement's cash is net of change, so 37 kept with 13 handed back prints as 50
    // received.
    r.cash = taken.cash + pay.change;  // as handed over
    r.change = pay.change;
    r.coupon = pay.coupon;
    r.couponCode = pay.couponCode;
    // OfLedgerRow finds the receipt by this id.
    r.ledgerId = taken.ledgerId;
    return r;
}

Receipt ReceiptRules::Keep(const MemberInfo& member, const Settlement::Taken& taken, const ReceiptPayment& pay,
                           const CurrentOperator& op)
{
    // the settlement is done already: what cannot be read is left empty,
    // said like a receipt that cannot be kept, and the rest is kept
    QMap<int, QString> library;
    Audit::Failed(SysParmStore(m_db).ReadAll(library));
    Money balance;
    if (member.id != -1)
        Audit::Failed(AccountStore(m_db).ReadBalance(member.id, balance));
    Receipt r = Build(member, taken, pay, library, op, balance);
    Audit::Failed(ReceiptStore(AuditDb::PathIn(App::ProgramFolder())).Save(r));
    return r;
}

Outcome<Receipt> ReceiptRules::OfLedgerRow(int ledgerId)
{
    std::optional<Receipt> found;
    if (const DbStatus st = ReceiptStore(AuditDb::PathIn(App::ProgramFolder())).FindByLedger(ledgerId, found); !st)
        return Outcome<Receipt>::NotDone(Notice::Failure(st.reason, QStringLiteral("提示")));
    if (!found)
        return Outcome<Receipt>::NotDone(Notice::Note(QStringLiteral("这条流水没有小票")));
    return Outcome<Receipt>::Done(*found);
}

// Unlike OfLedgerRow, finding nothing is no refusal here: a successful load without receipts gives
// an empty list.
Outcome<QList<Receipt>> ReceiptRules::OfDay(const QDate& day)
{
    QList<Receipt> list;
    if (const DbStatus st = ReceiptStore(AuditDb::PathIn(App::ProgramFolder())).LoadDay(day, list); !st)
        return Outcome<QList<Receipt>>::NotDone(Notice::Failure(st.reason, QStringLiteral("提示")));
    return Outcome<QList<Receipt>>::Done(list);
}
