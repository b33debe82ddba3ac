/*
 * Books a member's cart inside one transaction. The entries are worked through in cart order, then
 * the charge is lowered for returns that failed, then coupon, ledger row, count card and balance
 * follow, and the commit comes last. Two levels of failure run through it: a return or renewal
 * works in an optional inner step and may fail alone, while other failures leave before the
 * commit. Up to the commit the cart is only read and results gather in copies, so a settlement
 * that fails leaves the cart as it was.
 */
#include "Settlement.h"
#include "CartRules.h"
#include "LoanStore.h"
#include "SaleStore.h"

#include "accounts/AccountStore.h"
#include "accounts/LedgerStore.h"

#include "common/Clock.h"
#include "common/TextRules.h"
#include "db/DBLocal.h"
#include "membership/CouponStore.h"
#include "membership/MemberEvents.h"
#include "membership/MemberStore.h"

#include <functional>

namespace {

const QString kFailed = QStringLiteral("失败");

// For a step that belongs to one cart entry. The two texts go in through a single arg() call, so a
// "%3" inside the first is not taken for a placeholder.
Notice StepFailed(int position, const QString& what, const QString& reason)
{
    return Notice::Failure(QStringLiteral("执行第%1条，%2，失败原因：\r\n%3").arg(position).arg(what, reason), kFailed);
}

// For the steps after the entry loop, which belong to no single entry.
Notice Failed(const QString& what, const QString& reason)
{
    return Notice::Failure(QStringLiteral("%1，失败原因：\r\n%2").arg(what, reason), kFailed);
}

} // namespace

// Settle does not ask this itself: the screen shows it first and goes on only on Yes.
Notice Settlement::ConfirmQuestion()
{
    return Notice::Question(QStringLiteral("确认 钱、券都已收妥？"));
}

Outcome<Settlement::Taken> Settlement::Settle(MemberCart& cart, const SettlementPayment& pay, int operId,
                                       const QString& operName)
{
    // Read once, so that borrow time, due date and receipt agree even if the clock passes midnight
    // during the work.
    const QDateTime now = Clock::Now();
    Outcome<Taken> out;
    // Returns a copy of the outcome with done still false and the earlier notices kept. Returning
    // it also leaves the scope of the transaction without a commit.
    const auto fail = [&out](const Notice& notice) {
        out.notices.append(notice);
        return out;
    };
    DbTransaction tx(m_db);
    if (!tx.Ok())
        return fail(Notice::Failure(m_db.StatusOf(tx.Status()).reason, kFailed));

    // A return or renewal that fails goes on with the next entry, its work
    // undone whatever the cause.
    const auto optionalStep = [this](const std::function<DbStatus()>& work) {
        // Leaving without Commit drops this step's work only; the outer transaction stays usable
        // for the next entry.
        DbTransaction step(m_db, DbTransaction::kOptional);
        DbStatus st = step.Ok() ? work() : m_db.StatusOf(step.Status());
        if (st && step.Commit() != 0)
            st = m_db.StatusOf(-1);
        return st;
    };
    const MemberInfo& m = cart.member;
    LoanStore loans(m_db);
    AccountStore accounts(m_db);
    QString description;
    int loansMade = 0;
    Money notCharged;  // fees of returns that failed
    // Copies for the receipt; the cart's own entries must stay unchanged until the commit.
    QList<CartEntry> done;
    const qsizetype count = cart.entries.size();
    for (qsizetype i = 0; i < count; ++i) {
        CartEntry& e = cart.entries[i];
        description += CartEntry::KindName(e.kind) + QLatin1Char(' ');
        switch (e.kind) {
        case CartEntry::kBorrow:
        case CartEntry::kBuy: {
            // other carts may have taken the last copy since the book was picked
            BookRecord stored;
            stored.id = e.book.id;
            stored.num = 0;  // a book deleted meanwhile has no copy
            const DbStatus found = BookStore(m_db).FindBookById(stored);
            if (!found)
                return fail(Notice::Failure(found.reason, kFailed));
            const int wanted = e.kind == CartEntry::kBuy ? qMax(1, e.quantity) : 1;
            // Counted afresh for each entry, so purchases booked earlier in this cart count too.
            // With 5 copies, 3 on loan and 1 sold, 1 is left: buying 2 is refused.
            if (stored.num - stored.borwnum - stored.selnum < wanted)
                return fail(Notice::Failure(QStringLiteral("《%1》已无可借（可售）册数").arg(e.book.name), kFailed));
            if (e.kind == CartEntry::kBorrow) {
                ++loansMade;
                LoanInfo loan;
                loan.memberId = m.id;
                loan.bookId = e.book.id;
                loan.borrowTime = TimeText(now);
                // Widened before multiplying: as a 32-bit product, 24,856 days or more would
                // overflow.
                loan.dueDate = DateText(now.addSecs(qint64(cart.type.loanDays) * 86400));
                loan.lendOperId = operId;
                if (const DbStatus st = loans.AddLoan(loan); !st)
                    return fail(StepFailed(int(i), QStringLiteral("添加借书记录时失败"), st.reason));
                if (const DbStatus st = accounts.AddReadCount(m.id); !st)
                    return fail(Notice::Failure(st.reason, kFailed));
                done.append(e);
                // The receipt's copy takes the new loan with its due date.
                done.last().loan = loan;
            } else {
                if (const DbStatus st = SaleStore(m_db).AddSale(e.book.id, m.id, e.charge, e.quantity, operId); !st)
                    return fail(StepFailed(int(i), QStringLiteral("添加买书记录时失败"), st.reason));
                done.append(e);
            }
            break;
        }
        case CartEntry::kReturn: {
            // its fee is not charged when it fails
            LoanInfo loan = e.loan;
            loan.returnOperId = operId;
            if (const DbStatus st = optionalStep([&] { return loans.ReturnLoan(loan); }); !st) {
                out.notices.append(Notice::Failure(st.reason, QString()));
                notCharged += e.Amount();
            } else {
                done.append(e);
            }
            break;
        }
        case CartEntry::kRenew: {
            LoanInfo loan = e.loan;
            if (!optionalStep([&] { return loans.RenewLoan(loan, operName); })) {
                out.notices.append(Notice::Failure(QStringLiteral("%1 续借失败").arg(loan.title), QString()));
            } else {
                done.append(e);
                done.last().loan = loan;
            }
            break;
        }
        case CartEntry::kExtend: {
            // relative to the stored member: loans counted by this settlement
            // and count-card uses elsewhere stay as they are
            MembershipExtension ext;
            ext.expiry = e.renewal.expiry;
            // Other statuses are left unset here. The new expiry must lie after today: one equal
            // to today keeps the member expired.
            if (m.status == MemberStatus::kExpired)
                ext.status = DateText(now) < e.renewal.expiry ? MemberStatus::kNormal : MemberStatus::kExpired;
            // A difference, not a total: 3 uses as read and 13 after the extension add 10 to
            // whatever is stored.
            if (cart.type.feeMode == MemTypeInfo::kCountCard)
                ext.addedTimes = e.renewal.leftTimes - m.leftTimes;
            if (const DbStatus st = MemberStore(m_db).ExtendMembership(m.id, ext); !st)
                return fail(Notice::Failure(st.reason, kFailed));
            done.append(e);
            break;
        }
        }
    }

    // Charge only what was done: the bill without the failed returns, cut to
    // whole yuan as before; the difference comes off the account first.
    Money account = pay.account;
    Money cash = pay.cash;
    // The cart still holds the failed returns, so its total is the full bill. Example: 25.60 with
    // 1.70 not charged goes from 25 to 23 payable, a reduction of 2. With 1.50 from the account,
    // that falls to 0 and cash drops by 0.50. Both cuts are capped, so neither amount goes below
    // zero, and the coupon is not reduced.
    if (notCharged > Money()) {
        const Money total = CartRules::Total(cart);
        Money reduction = CartRules::Payable(total) - CartRules::Payable(total - notCharged);
        const Money fromAccount = std::min(reduction, account);
        account -= fromAccount;
        reduction -= fromAccount;
        cash -= std::min(reduction, cash);
    }

    // Checks the reduced amount; a balance that cannot be read is refused like one too small.
    if (account > Money()) {
        // the balance as it stands now, not as the dialog read it
        Money balance;
        if (!accounts.ReadBalance(m.id, balance) || account > balance)
            return fail(Notice::Refusal(QStringLiteral("余额付款不能大于账户余额"), QStringLiteral("提示")));
    }
    LedgerEntry entry;
    entry.memberId = m.id;
    entry.action = LedgerAction::kConsume;
    entry.memo = description;
    entry.operId = operId;
    entry.account = account;
    entry.coupon = pay.couponValue;
    entry.couponCode = !pay.couponValue.IsZero() || pay.couponId != 0 ? pay.couponCode : QString();
    entry.cash = cash;
    if (pay.couponId != 0 && !CouponStore(m_db).SpendCoupon(pay.couponId, m.id, m.name))
        return out;  // the coupon silently: nothing is kept
    if (const DbStatus st = LedgerStore(m_db).AppendLedger(entry); !st)
        return fail(Failed(QStringLiteral("添加流水记录时失败"), st.reason));
    // One use per settlement, however many books were borrowed; renewals do not count.
    if (cart.type.feeMode == MemTypeInfo::kCountCard && loansMade > 0)
        if (const DbStatus st = accounts.UseOneLoanCount(m.id); !st)
            return fail(Failed(QStringLiteral("结算会员余额时失败"), st.reason));
    if (account > Money())
        if (const DbStatus st = accounts.DeductBalance(m.id, account); !st)
            return fail(Failed(QStringLiteral("结算会员余额时失败"), st.reason));
    // A walk-in buyer has id -1 and nobody to announce. The callback is registered before the
    // commit that triggers it, and holds the id by value so that it does not depend on the cart.
    if (m.id != -1) {
        const int memberId = m.id;
        m_db.AfterCommit([memberId] { emit MemberEvents::Instance().MemberChanged(memberId); });
    }
    if (const int rc = tx.Commit(); rc != 0)
        return fail(Notice::Failure(m_db.StatusOf(rc).reason, kFailed));
    // Told only when a failed return lowered the charge, and only after the commit, when the
    // amounts are final.
    if (account != pay.account || cash != pay.cash)
        out.notices.append(Notice::Note(QStringLiteral("未完成的还书不收费。\r\n本次实收：余额 %1 元，现金 %2 元，代金券 %3 元")
                                            .arg(account.Text(), cash.Text())
                                            .arg(pay.couponValue.WholeYuan())));
    // Must stay after the commit: a failed commit has to leave the entries for another try.
    cart.entries.clear();
    out.done = true;
    out.record.account = account;
    out.record.cash = cash;
    out.record.done = std::move(done);
    out.record.ledgerId = entry.id;
    out.record.time = now;
    return out;
}
