/*
 * Reads the ledger entries of a time range and turns them into grid text and sums. Run() checks
 * the range before it touches the database, then drops deposit money if asked and adds up what is
 * left, so the totals cover exactly the listed entries. GridRow() and TotalRow() format that
 * report for the grid that Columns() lays out.
 */
#include "LedgerQueryRules.h"

#include "accounts/LedgerStore.h"
#include "common/TextRules.h"

namespace {

// what a cancellation writes on its refund (the account rules' memo)
const char* const kCancellationMemo = "账户注销 退押金";

} // namespace

// GridRow() and TotalRow() fill these ten columns by position, so a column added or moved here
// must change in both.
QList<MemberColumn> LedgerQueryRules::Columns()
{
    return {{QStringLiteral("流水号"), 40},   {QStringLiteral("会员卡号"), 50}, {QStringLiteral("会员姓名"), 50},
            {QStringLiteral("现金"), 50},     {QStringLiteral("代金券"), 50},   {QStringLiteral("账户余额"), 50},
            {QStringLiteral("行为"), 50},     {QStringLiteral("发生时间"), 40}, {QStringLiteral("操作员"), 40},
            {QStringLiteral("备注"), 60}};
}

QStringList LedgerQueryRules::GridRow(const LedgerEntry& e)
{
    return {DisplayId(e.id),     e.memCardNo,   e.memName, e.cash.Text(), e.coupon.Text(), e.account.Text(),
            LedgerAction::Name(e.action), e.time, e.operName, e.memo};
}

QStringList LedgerQueryRules::TotalRow(const Totals& t)
{
    return {QString(),
            QString(),
            QStringLiteral("合计："),
            QStringLiteral("现金:") + t.cash.Text(),
            QStringLiteral("代金券:") + t.coupon.Text(),
            QStringLiteral("账户扣款:") + t.account.Text(),
            QString(),
            QString(),
            QString(),
            QString()};
}

Notice LedgerQueryRules::CheckRange(const QString& from, const QString& to)
{
    // Compared as text, which follows time only while both texts share one zero-padded layout with
    // the year first. Equal ends pass.
    if (from <= to)
        return {};
    return Notice::Refusal(QStringLiteral("开始时间 大于 结束时间，请重新设置查询时间段！"), QStringLiteral("提示"));
}

bool LedgerQueryRules::IsDepositMoney(const LedgerEntry& e)
{
    // by the action, not by the memo: a book returned from a sale may well
    // have "押金" in its title
    return e.action == LedgerAction::kDeposit ||
           (e.action == LedgerAction::kRefund && e.memo.startsWith(QString::fromUtf8(kCancellationMemo)));
}

Outcome<LedgerQueryRules::Report> LedgerQueryRules::Run(const Query& q)
{
    using Out = Outcome<Report>;
    if (const Notice n = CheckRange(q.from, q.to); !n.Empty())
        return Out::NotDone(n);
    QList<LedgerEntry> all;
    if (!LedgerStore(m_db).QueryLedger(all, q.from, q.to, q.keyword))
        return Out::NotDone(Notice::Failure(QStringLiteral("获取流水失败"), QStringLiteral("提示")));
    Report report;
    for (const LedgerEntry& e : all) {
        if (q.hideDeposits && IsDepositMoney(e))
            continue;
        // A refund's cash is subtracted: a deposit of 100 and a refund entry of 30 leave 70.
        // Coupon and account amounts are added as stored, whatever the action.
        if (e.action == LedgerAction::kRefund)
            report.totals.cash -= e.cash;
        else
            report.totals.cash += e.cash;
        report.totals.coupon += e.coupon;
        report.totals.account += e.account;
        report.entries.append(e);
    }
    return Out::Done(report);
}

Notice LedgerQueryRules::CheckPrint(int gridRows)
{
    // The total row is counted in gridRows, so 1 means no entries and 2 is the least that passes.
    if (gridRows > 1)
        return {};
    return Notice::Failure(QStringLiteral("没有可打印数据"), QStringLiteral("出错了"));
}
