/*
 * Inserts coupons into the coupons table under a free code, lists them and marks them as spent.
 * Both list methods go through Load, which turns each row into a record with ReadCoupon. The state
 * lies in co_uCostMemId, where 0 means unspent: the unspent list filters on it, and SpendCoupon
 * changes a row only while it still holds 0.
 */
#include "CouponStore.h"

#include "common/TextRules.h"
#include "db/Changes.h"

namespace {

// Reads a SELECT * by position, so the indexes must follow the table's column order; a column
// added in the middle would shift the fields after it.
CouponInfo ReadCoupon(const qvSqliteRow& row)
{
    CouponInfo c;
    c.id = row.Int(0);
    c.code = row.Text(1);
    c.check = row.Text(2);
    c.kind = row.Int(3);
    c.value = Money::FromYuan(row.Int(4));
    c.validity = row.Text(5);
    c.issuerId = row.Int(6);
    c.issuerName = row.Text(7);
    c.issueDate = row.Text(8);
    c.spenderId = row.Int(9);
    c.spenderName = row.Text(10);
    c.spentTime = row.Text(11);
    c.remark = row.Text(12);
    return c;
}

} // namespace

DbStatus CouponStore::AddCoupon(CouponInfo& coupon)
{
    DbOpenScope scope(m_db);  // the new id is read from this same connection
    if (!scope.Ok())
        return m_db.StatusOf(scope.Status());
    // Looked up first so that a taken code comes back as Exists and not as a general insert error.
    const auto found = m_db.Query(QStringLiteral("SELECT * from coupons WHERE co_strSN = ?"), {coupon.code});
    if (!found)
        return m_db.StatusOf(-1);
    if (found->Rows() > 0)
        return DbStatus::Exists();
    const int rc = m_db.Execute(
        QStringLiteral("INSERT INTO [coupons]([co_strSN],[co_strChk],[co_uType],[co_uValue],[co_strValDate],"
                       "[co_uPubUsrId],[co_strPubUsrName],[co_strPubDate],[co_strRemark]) VALUES(?,?,?,?,?,?,?,?,?);"),
        {coupon.code, coupon.check, coupon.kind, coupon.value.WholeYuan(),
         coupon.validity, coupon.issuerId, coupon.issuerName, coupon.issueDate, coupon.remark});
    if (rc != 0)
        return m_db.StatusOf(rc);
    coupon.id = static_cast<int>(m_db.LastInsertId());
    return DbStatus::Success();
}

DbStatus CouponStore::LoadCoupons(QList<CouponInfo>& out)
{
    return Load(QStringLiteral("select * from coupons ;"), {}, out);
}

DbStatus CouponStore::LoadUnspentCoupons(QList<CouponInfo>& out)
{
    return Load(QStringLiteral("select * from coupons where co_uCostMemId=? ;"), {0}, out);
}

DbStatus CouponStore::Load(const QString& sql, const QVariantList& values, QList<CouponInfo>& out)
{
    out.clear();
    const auto r = m_db.Query(sql, values);
    if (!r)
        return m_db.StatusOf(-1);
    out.reserve(r->Rows());
    // Rows count from 1, while the columns inside a row count from 0.
    for (int i = 1; i <= r->Rows(); ++i)
        out.append(ReadCoupon(*r->Row(i)));
    return DbStatus::Success();
}

DbStatus CouponStore::SpendCoupon(int couponId, int memberId, const QString& memberName)
{
    DbOpenScope scope(m_db);  // the changed rows are read on the same connection
    // After member 7 has spent coupon 3, the same update for member 9 matches no row: rc is 0 but
    // the changed count is 0. memberId must not be 0, which would leave the coupon unspent.
    const int rc = m_db.Execute(
        QStringLiteral("UPDATE coupons SET co_uCostMemId=?,co_strCostMemName=?,co_strCostDate=? WHERE co_uId=? and "
                       "co_uCostMemId=?"),
        {memberId, memberName, NowText(), couponId, 0});
    // a coupon is spent once: one spent meanwhile at another counter is refused
    if (const std::optional<int> changed = rc == 0 ? ChangedRows(m_db) : std::nullopt; changed && *changed == 1)
        return DbStatus::Success();
    // A failed statement and a coupon already spent both end here, with the same reason.
    const QString reason = QString::fromUtf8("更新代金券状态失败");
    m_db.SetLastError(reason);
    return DbStatus::Failure(reason);
}
