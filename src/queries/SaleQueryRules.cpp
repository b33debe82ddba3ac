/*
 * Decides what the sales page lists and how a sold copy is taken back. Pick(), Typed() and
 * PageRange() prepare the member and time conditions, Run() turns a filter into a store query, and
 * GridRow() turns each sale into cells. Return() repeats the page's checks itself, then stores the
 * return and writes the audit entry. Times are cut to the minute throughout, which Run() allows
 * for at the upper bound.
 */
#include "SaleQueryRules.h"

#include "audit/AuditLog.h"
#include "circulation/SaleStore.h"
#include "common/TextRules.h"

namespace {

constexpr int kMinuteLength = 16;  // "yyyy-MM-dd HH:mm"

// A shorter text comes back whole, so an empty bound stays empty and still means no limit.
QString Minute(const QString& time) { return time.left(kMinuteLength); }

} // namespace

QList<MemberColumn> SaleQueryRules::Columns()
{
    return {{QStringLiteral("会员卡号"), 50}, {QStringLiteral("会员姓名"), 40},   {QStringLiteral("自编条码"), 40},
            {QStringLiteral("图书名称"), 80}, {QStringLiteral("价格"), 40},       {QStringLiteral("购买时间"), 40},
            {QStringLiteral("售货操作员"), 40}, {QStringLiteral("退货金额"), 60}, {QStringLiteral("退货时间"), 60},
            {QStringLiteral("退货操作员"), 60}};
}

QStringList SaleQueryRules::GridRow(const SaleInfo& s)
{
    // A member id of -1 marks a sale without a member; its card cell stays empty.
    const bool walkIn = s.memberId == -1;
    return {walkIn ? QString() : DisplayId(s.memCardNo, s.memberId),
            walkIn ? QStringLiteral("<非会员>") : s.memName,
            DisplayId(s.barcode, s.bookId),
            s.title,
            s.amount.Text(),
            s.saleTime,
            s.saleOperName,
            s.refund.Text(),
            s.returnTime,
            s.returnOperName};
}

TimeRange::Range SaleQueryRules::PageRange(const TimeRange::Range& chosen, const QDateTime& now)
{
    // Starting from a copy keeps the choice and the button text; only the bounds are rewritten.
    TimeRange::Range r = chosen;
    switch (chosen.choice) {
    case TimeRange::Choice::None:
        r.from.clear();
        r.to.clear();
        break;
    case TimeRange::Choice::Free:
        r.from = Minute(chosen.from);
        r.to = Minute(chosen.to);
        break;
    default:  // a recent period: up to now
        // With now at 14:30:45 the end becomes 14:30, and Run() widens it to 14:30:59.
        r.from = Minute(chosen.from);
        r.to = Minute(TimeText(now));
        break;
    }
    return r;
}

void SaleQueryRules::Pick(Filter& f, int memberId, const QString& name)
{
    // by id: a name found with "like" would also list 张三丰 for 张三
    f.memberId = memberId;
    f.memberName = memberId > 0 ? name : QString();
    f.memberText.clear();
}

void SaleQueryRules::Typed(Filter& f, const QString& typed)
{
    // Querying again with the picked name untouched keeps the search by id. Any other text drops
    // the id, and an emptied field then leaves no member condition.
    if (f.memberId > 0 && typed == f.memberName)
        return;
    f.memberId = 0;
    f.memberName.clear();
    f.memberText = typed;
}

Outcome<QList<SaleInfo>> SaleQueryRules::Run(const Filter& f)
{
    using Out = Outcome<QList<SaleInfo>>;
    // the end names a minute: every second of it is in the range, so a sale
    // made this minute is listed
    const QString to = f.to.size() == kMinuteLength ? f.to + QStringLiteral(":59") : f.to;
    QList<SaleInfo> sales;
    const DbStatus st = SaleStore(m_db).QuerySales(sales, f.hideReturned ? 1 : -1, f.memberText, f.bookText, f.from, to,
                                                   f.memberId);
    if (!st)
        return Out::NotDone(Notice::Failure(st.reason, QStringLiteral("获取售书信息出错")));
    return Out::Done(sales);
}

Notice SaleQueryRules::CheckReturn(const SaleInfo* chosen)
{
    // The null test comes first because the status is read through the pointer.
    if (!chosen)
        return Notice::Refusal(QStringLiteral("请先选中你要退的货（已经购买的图书）"), QStringLiteral("提示"));
    if (chosen->status == 1)
        return Notice::Refusal(QStringLiteral("已经退货的图书不能再次退货"), QStringLiteral("提示"));
    return {};
}

Notice SaleQueryRules::CheckRefund(Money refund, Money charged)
{
    // Both ends are allowed: for 30 charged, 0 and 30 pass, while -1 and 31 are refused.
    if (refund >= Money() && refund <= charged)
        return {};
    return Notice::Refusal(QStringLiteral("退回金额应在0到售出价格之间"), QStringLiteral("提示"));
}

Outcome<SaleInfo> SaleQueryRules::Return(const SaleInfo& sale, Money refund, const QString& reason, int operId,
                                         const QDateTime& now)
{
    using Out = Outcome<SaleInfo>;
    if (const Notice n = CheckReturn(&sale); !n.Empty())
        return Out::NotDone(n);
    if (const Notice n = CheckRefund(refund, sale.amount); !n.Empty())
        return Out::NotDone(n);
    // The changes go into a copy, so the caller's sale keeps its old state when a check or the
    // store refuses.
    SaleInfo returned = sale;
    returned.refund = refund;
    returned.reason = reason;
    returned.returnOperId = operId;
    returned.returnTime = Minute(TimeText(now));
    returned.status = 1;
    if (const DbStatus st = SaleStore(m_db).ReturnSale(returned); !st)
        return Out::NotDone(Notice::Failure(st.reason, QStringLiteral("退书失败")));
    QList<AuditChange> changes{{QStringLiteral("状态"), QStringLiteral("已售"), QStringLiteral("已退")},
                               {QStringLiteral("退款"), QString(), refund.Text()}};
    if (!reason.isEmpty())
        changes.append({QStringLiteral("退货原因"), QString(), reason});
    // Reached only after the store reported success, so a failed return leaves no audit entry.
    Audit::Record(QStringLiteral("销售退货"), QStringLiteral("BookSale"), QString::number(sale.id), changes);
    return Out::Done(returned);
}
