/*
 * Turns open loans into entries of a member's cart, to be returned or renewed when the cart is
 * settled. Load lists the loans; Add and AddAll put them into a cart. Both go through ServeHolder,
 * which makes the holder's cart the current one and reads his record and type again before a limit
 * is checked. The carts live in the CartState the caller passes in, and a refusal comes back as a
 * Notice with nothing added for that loan.
 */
#include "ReturnPageRules.h"

#include "CartState.h"
#include "LoanStore.h"

#include "membership/MemberStore.h"

#include <QSet>

#include <algorithm>

namespace {

// Stands in for a card number or barcode that was left blank: id 42 without a text is shown as
// "00000042".
QString Code(int id, const QString& text)
{
    return text.isEmpty() ? QStringLiteral("%1").arg(id, 8, 10, QLatin1Char('0')) : text;
}

} // namespace

QStringList ReturnPageRules::LoanCells(const LoanInfo& loan)
{
    return {Code(loan.memberId, loan.memCardNo), loan.memName, Code(loan.bookId, loan.barcode),
            loan.title, loan.author, loan.publisher, loan.shelf, loan.borrowTime, loan.dueDate};
}

Notice ReturnPageRules::ChooseMember()
{
    return Notice::Refusal(QStringLiteral("请选择会员"), QStringLiteral("必须先选择会员"));
}

Notice ReturnPageRules::RenewalsUsedUp()
{
    return Notice::Refusal(QStringLiteral("续借次数越限"), QStringLiteral("提示"));
}

Notice ReturnPageRules::AlreadyInCart()
{
    return Notice::Refusal(QStringLiteral("图书已经加入当前会员的小推车，不能重复添加"), QStringLiteral("提醒"));
}

Outcome<QList<LoanInfo>> ReturnPageRules::Load(const QString& barcode, int memberId, const CartState& carts)
{
    // Both must be absent: a barcode alone lists that book's loans, a member alone lists his. A
    // member id of 0 or below counts as no member.
    if (barcode.isEmpty() && memberId <= 0)
        return Outcome<QList<LoanInfo>>::NotDone({});
    LoanFilter filter;
    filter.barcode = barcode;
    filter.memberId = memberId;
    filter.status = LoanFilter::kOpen;
    QList<LoanInfo> loans;
    if (const DbStatus st = LoanStore(m_db).QueryLoans(loans, filter); !st)
        return Outcome<QList<LoanInfo>>::NotDone(Notice::Failure(st.reason, QString()));
    // a loan the current cart returns already is not offered again
    if (const MemberCart* cart = carts.Current()) {
        QSet<int> returning;
        // Only return entries take a loan off the list; one waiting in the cart for renewal is
        // still shown.
        for (const CartEntry& e : cart->entries)
            if (e.kind == CartEntry::kReturn)
                returning.insert(e.loan.id);
        loans.removeIf([&returning](const LoanInfo& loan) { return returning.contains(loan.id); });
    }
    return Outcome<QList<LoanInfo>>::Done(loans);
}

// The store is read before any cart is touched, so a failed read leaves the current cart as it
// was.
Notice ReturnPageRules::ServeHolder(CartState& carts, int memberId)
{
    MemberAndType fresh;
    if (const DbStatus st = MemberStore(m_db).LoadMemberCartById(memberId, fresh); !st)
        return Notice::Failure(st.reason, QString());
    MemberCart* current = carts.Current();
    // Only the MemberAndType part of the cart is overwritten. Switching to a newly built cart here
    // would lose the entries already picked.
    if (current && current->member.id == memberId) {
        // his cart stays with its entries; his record and type as stored now
        static_cast<MemberAndType&>(*current) = fresh;
        return {};
    }
    const MemberCart holder(fresh);
    carts.SwitchTo(&holder);
    return {};
}

Outcome<> ReturnPageRules::Add(CartState& carts, const LoanInfo& loan, Mode mode)
{
    // Checked before ServeHolder, so that a duplicate neither reads the store nor changes which
    // cart is current.
    if (carts.HoldingLoan(loan.id))
        return Outcome<>::NotDone(AlreadyInCart());
    if (const Notice n = ServeHolder(carts, loan.memberId); !n.Empty())
        return Outcome<>::NotDone(n);
    // Fetched after ServeHolder, which may have switched carts and has refreshed the type read
    // below.
    const MemberCart* cart = carts.Current();
    // With a limit of 2, a loan renewed once passes and one renewed twice is refused. Returns have
    // no such limit.
    if (mode == kRenew && loan.renewCount >= cart->type.renewals)
        return Outcome<>::NotDone(RenewalsUsedUp());
    carts.AddEntry(mode == kRenew ? CartEntry::Renew(loan) : CartEntry::Return(loan));
    return Outcome<>::Done();
}

Outcome<QList<int>> ReturnPageRules::AddAll(CartState& carts, const QList<LoanInfo>& loans, int memberServed,
                                            Mode mode)
{
    // one member's loans at a time: the list may hold several holders of a book
    const bool allHis = memberServed > 0 && std::all_of(loans.begin(), loans.end(), [memberServed](const LoanInfo& l) {
                            return l.memberId == memberServed;
                        });
    if (!allHis)
        return Outcome<QList<int>>::NotDone(ChooseMember());
    if (const Notice n = ServeHolder(carts, memberServed); !n.Empty())
        return Outcome<QList<int>>::NotDone(n);
    // A type without renewals would refuse each loan in turn, so one answer is given before the
    // loop.
    if (mode == kRenew && carts.Current()->type.renewals == 0)
        return Outcome<QList<int>>::NotDone(RenewalsUsedUp());
    Outcome<QList<int>> out = Outcome<QList<int>>::Done();
    // Keyed by the notice text: five loans at their limit give one message.
    QSet<QString> told;
    // The index is signed so that the loop can end below 0; an empty list skips it and comes back
    // done with no ids.
    for (qsizetype i = loans.size() - 1; i >= 0; --i) {
        const Outcome<> added = Add(carts, loans[i], mode);
        if (added.done) {
            out.record.append(loans[i].id);
        } else if (const Notice n = added.Message(); !told.contains(n.text)) {
            told.insert(n.text);
            out.Tell(n);
        }
    }
    // Done even when single loans were refused; the ids in the record tell which ones went in.
    return out;
}
