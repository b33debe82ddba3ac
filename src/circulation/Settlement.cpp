#include "Settlement.h"
#include "LedgerStore.h"
#include "LoanStore.h"
#include "SaleStore.h"

#include "common/Clock.h"
#include "common/TextRules.h"
#include "db/DBLocal.h"
#include "membership/CouponStore.h"
#include "membership/MemberStore.h"

namespace {

const QString kFailed = QStringLiteral("失败");

Notice StepFailed(int position, const QString& what, const QString& reason)
{
    return Notice::Failure(QStringLiteral("执行第%1条，%2，失败原因：\r\n%3").arg(position).arg(what, reason), kFailed);
}

Notice Failed(const QString& what, const QString& reason)
{
    return Notice::Failure(QStringLiteral("%1，失败原因：\r\n%2").arg(what, reason), kFailed);
}

} // namespace

Notice Settlement::ConfirmQuestion()
{
    return Notice::Note(QStringLiteral("确认 钱、券都已收妥？"));
}

Settlement::Outcome Settlement::Settle(MemberCart& cart, const SettlementPayment& pay, int operId,
                                       const QString& operName)
{
    const QDateTime now = Clock::Now();
    Outcome out;
    const auto fail = [&out](const Notice& notice) {
        out.notices.append(notice);
        return out;
    };
    DbTransaction tx(m_db);
    if (!tx.Ok())
        return fail(Notice::Failure(m_db.StatusOf(tx.Status()).reason, kFailed));

    const MemberInfo& m = cart.member;
    LoanStore loans(m_db);
    LedgerStore ledger(m_db);
    QString description;
    int loansMade = 0;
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
            if (stored.num - stored.borwnum - stored.selnum < wanted)
                return fail(Notice::Failure(QStringLiteral("《%1》已无可借（可售）册数").arg(e.book.name), kFailed));
            if (e.kind == CartEntry::kBorrow) {
                ++loansMade;
                LoanInfo loan;
                loan.memberId = m.id;
                loan.bookId = e.book.id;
                loan.borrowTime = TimeText(now);
                loan.dueDate = DateText(now.addSecs(qint64(cart.type.loanDays) * 86400));
                loan.lendOperId = operId;
                if (const DbStatus st = loans.AddLoan(loan); !st)
                    return fail(StepFailed(int(i), QStringLiteral("添加借书记录时失败"), st.reason));
                if (const DbStatus st = ledger.AddReadCount(m.id); !st)
                    return fail(Notice::Failure(st.reason, kFailed));
            } else {
                if (const DbStatus st = SaleStore(m_db).AddSale(e.book.id, m.id, e.charge, e.quantity, operId); !st)
                    return fail(StepFailed(int(i), QStringLiteral("添加买书记录时失败"), st.reason));
            }
            break;
        }
        case CartEntry::kReturn: {
            LoanInfo loan = e.loan;
            loan.returnOperId = operId;
            if (const DbStatus st = loans.ReturnLoan(loan); !st)
                out.notices.append(Notice::Failure(st.reason, QString()));
            break;
        }
        case CartEntry::kRenew: {
            LoanInfo loan = e.loan;
            if (const DbStatus st = loans.RenewLoan(loan, operName); !st)
                out.notices.append(Notice::Failure(QStringLiteral("%1 续借失败").arg(loan.title), QString()));
            break;
        }
        case CartEntry::kExtend: {
            MemberInfo renewed = cart.member;
            if (DateText(now) < e.renewal.expiry && renewed.status == MemberStatus::kExpired)
                renewed.status = MemberStatus::kNormal;
            renewed.expiry = e.renewal.expiry;
            if (cart.type.feeMode == MemTypeInfo::kCountCard)
                renewed.leftTimes = e.renewal.leftTimes;
            if (const DbStatus st = MemberStore(m_db).UpdateMember(renewed); !st)
                return fail(Notice::Failure(st.reason, kFailed));
            break;
        }
        }
    }

    if (pay.account > 0) {
        // the balance as it stands now, not as the dialog read it
        const auto balance = m_db.Query(QStringLiteral("select mem_zhye from member where mem_id=?"), {m.id});
        if (!balance || balance->Rows() < 1 || pay.account > balance->Row(1)->Double(0) + 0.005)
            return fail(Notice::Refusal(QStringLiteral("余额付款不能大于账户余额"), QStringLiteral("提示")));
    }
    LedgerEntry entry;
    entry.memberId = m.id;
    entry.action = LedgerAction::kConsume;
    entry.memo = description;
    entry.operId = operId;
    entry.account = static_cast<float>(pay.account);
    entry.coupon = pay.couponValue;
    entry.couponCode = pay.couponValue != 0 || pay.couponId != 0 ? pay.couponCode : QString();
    entry.cash = static_cast<float>(pay.cash);
    if (pay.couponId != 0 && !CouponStore(m_db).SpendCoupon(pay.couponId, m.id, m.name))
        return out;  // the coupon silently: nothing is kept
    if (const DbStatus st = ledger.AppendLedger(entry); !st)
        return fail(Failed(QStringLiteral("添加流水记录时失败"), st.reason));
    if (cart.type.feeMode == MemTypeInfo::kCountCard && loansMade > 0)
        if (const DbStatus st = ledger.UseOneLoanCount(m.id); !st)
            return fail(Failed(QStringLiteral("结算会员余额时失败"), st.reason));
    if (pay.account > 0)
        if (const DbStatus st = ledger.DeductBalance(m.id, pay.account); !st)
            return fail(Failed(QStringLiteral("结算会员余额时失败"), st.reason));
    if (const int rc = tx.Commit(); rc != 0)
        return fail(Notice::Failure(m_db.StatusOf(rc).reason, kFailed));
    cart.entries.clear();
    out.settled = true;
    return out;
}
