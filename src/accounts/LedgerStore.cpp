#include "LedgerStore.h"

#include "common/TextRules.h"
#include "db/DBLocal.h"

namespace {

// One liushuiview row by column position; the coupon code is not read back.
LedgerEntry EntryOf(const dbResult& r, int row)
{
    const auto I = [&](int c) { return NumericTextInt(r.Cell(row, c)); };
    const auto D = [&](int c) { return Money::FromText(r.Cell(row, c)); };
    LedgerEntry e;
    e.memCardNo = r.Cell(row, 0);
    e.memName = r.Cell(row, 1);
    e.memPym = r.Cell(row, 2);
    e.id = I(3);
    e.memberId = I(4);
    e.action = I(5);
    e.cash = D(6);
    e.account = D(7);
    e.coupon = D(8);
    e.owed = D(10);
    e.owedReason = r.Cell(row, 11);
    e.time = r.Cell(row, 12);
    e.operId = I(13);
    e.memo = r.Cell(row, 14);
    e.operName = r.Cell(row, 15);
    if (e.memberId == -1)
        e.memName = QString::fromUtf8("<非会员>");
    else if (e.memCardNo.isEmpty())
        e.memCardNo = QStringLiteral("%1").arg(e.memberId, 8, 10, QLatin1Char('0'));
    return e;
}

} // namespace

DbStatus LedgerStore::AppendLedger(LedgerEntry& e)
{
    if (e.cash.IsZero() && e.account.IsZero() && e.coupon.IsZero())
        return DbStatus::Success();
    DbOpenScope scope(m_db);  // one connection for the insert id
    if (!scope.Ok())
        return m_db.StatusOf(scope.Status());
    const int rc = m_db.Execute(
        QStringLiteral("INSERT INTO liushui(mem_id,action,xianjin,zhanghu,daijinquan,daijinid,fQianKuan,strQKYuanYin,"
                       "Oper_id,memo) VALUES(?,?,?,?,?,?,?,?,?,?);"),
        {e.memberId, e.action, e.cash.Stored(), e.account.Stored(), e.coupon.WholeYuan(), e.couponCode, e.owed.Stored(),
         e.owedReason,
         e.operId, e.memo});
    if (rc != 0)
        return m_db.StatusOf(rc);
    e.id = static_cast<int>(m_db.LastInsertId());
    return DbStatus::Success();
}

DbStatus LedgerStore::QueryLedger(QList<LedgerEntry>& out, const QString& from, const QString& to,
                                  const QString& keyword)
{
    std::optional<dbResult> r;
    if (keyword.isEmpty()) {
        r = m_db.Query(QStringLiteral("select * from liushuiView  where shijian >= ? and shijian <= ? order by ls_ID"),
                       {from, to});
    } else {
        const QString pattern = u'%' + keyword + u'%';
        r = m_db.Query(QStringLiteral("select * from liushuiview where shijian >= ? and shijian <= ? and "
                                      "(mem_cid like ? or mem_xm like ? or mem_srm like ?) order by ls_ID"),
                       {from, to, pattern, pattern, pattern});
    }
    if (!r)
        return m_db.StatusOf(-1);
    out.reserve(out.size() + r->Rows());
    for (int i = 1; i <= r->Rows(); ++i)
        out.append(EntryOf(*r, i));
    return DbStatus::Success();
}
