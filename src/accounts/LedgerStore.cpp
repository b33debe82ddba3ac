/*
 * Writes money movements to the liushui table and reads them back through its view, turning each
 * row into a LedgerEntry by column position. Both methods report failure as a DbStatus made from
 * the database's return code, where 0 means success. A write fills in the caller's id, and a read
 * touches the caller's list only after the whole query has succeeded.
 */
#include "LedgerStore.h"

#include "common/TextRules.h"
#include "db/DBLocal.h"

namespace {

// One liushuiview row by column position; the coupon code is not read back.
LedgerEntry EntryOf(const dbStatementRow& r)
{
    const auto D = [&](int c) { return Money::FromText(r.Text(c)); };
    LedgerEntry e;
    // The query selects *, so these numbers follow the column order of the view; a column inserted
    // or moved there shifts the fields after it.
    e.memCardNo = r.Text(0);
    e.memName = r.Text(1);
    e.memPym = r.Text(2);
    e.id = r.Int(3);
    e.memberId = r.Int(4);
    e.action = r.Int(5);
    e.cash = D(6);
    e.account = D(7);
    e.coupon = D(8);
    e.owed = D(10);
    e.owedReason = r.Text(11);
    e.time = r.Text(12);
    e.operId = r.Int(13);
    e.memo = r.Text(14);
    e.operName = r.Text(15);
    // A member without a card number is shown by id, padded to eight digits: id 42 becomes
    // 00000042.
    if (e.memberId == -1)
        e.memName = QString::fromUtf8("<非会员>");
    else if (e.memCardNo.isEmpty())
        e.memCardNo = QStringLiteral("%1").arg(e.memberId, 8, 10, QLatin1Char('0'));
    return e;
}

} // namespace

DbStatus LedgerStore::AppendLedger(LedgerEntry& e)
{
    // Success here does not prove that a row exists: e.id keeps the value the caller gave it.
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
    QString sql = QStringLiteral("select * from liushuiView  where shijian >= ? and shijian <= ? ");
    // Values are bound by position, so they must be appended in the order in which the question
    // marks enter the SQL.
    QVariantList values{from, to};
    if (!keyword.isEmpty()) {
        const QString pattern = CDBLocal::ContainsPattern(keyword);
        sql += QStringLiteral("and (mem_cid like ? escape '\\' or mem_xm like ? escape '\\' or mem_srm like ? escape '\\') ");
        values << pattern << pattern << pattern;
    }
    sql += QStringLiteral("order by ls_ID");
    // read row by row: a month of a busy hall is thousands of rows
    QList<LedgerEntry> read;
    if (const int rc = m_db.ForEachRow(sql, values, [&read](const dbStatementRow& row) { read.append(EntryOf(row)); });
        rc != 0)
        return m_db.StatusOf(rc);
    if (out.isEmpty())
        out.swap(read);
    else
        out.append(std::move(read));
    return DbStatus::Success();
}
