#pragma once
#include "common/Money.h"
#include "db/DbStatus.h"

#include <QList>
#include <QString>

class CDBLocal;

// One coupon: a voucher of whole yuan a member hands in at the settlement.
// Fields in the table's column order.
struct CouponInfo {
    int id = 0;            // co_uId
    QString code;          // co_strSN, unique; matched exactly, letter case included
    QString check;         // co_strChk, always empty, nothing reads it
    int kind = 0;          // co_uType, always 0
    Money value;           // co_uValue, whole yuan
    QString validity;      // co_strValDate, "from~to"; shown only, never compared
    int issuerId = 0;      // co_uPubUsrId
    QString issuerName;    // co_strPubUsrName
    QString issueDate;     // co_strPubDate, a date text
    int spenderId = 0;     // co_uCostMemId, 0 while unspent
    QString spenderName;   // co_strCostMemName
    QString spentTime;     // co_strCostDate, a time text
    QString remark;        // co_strRemark

    bool Spent() const { return spenderId != 0; }
};

// The coupons table. Coupons are never edited or deleted, only spent.
class CouponStore {
public:
    explicit CouponStore(CDBLocal& db) : m_db(db) {}

    // Exists (code 1) when a coupon already has this code; else stores it and
    // sets coupon.id.
    DbStatus AddCoupon(CouponInfo& coupon);
    // Replace `out` with every coupon / the unspent ones, in the table's order.
    DbStatus LoadCoupons(QList<CouponInfo>& out);
    DbStatus LoadUnspentCoupons(QList<CouponInfo>& out);
    // Records who spent the coupon, and now as the time. One statement, so it
    // joins whatever transaction the caller (the settlement) has open. On
    // failure the reason, and the database object's last error, is
    // "更新代金券状态失败".
    DbStatus SpendCoupon(int couponId, int memberId, const QString& memberName);

private:
    DbStatus Load(const QString& sql, const QVariantList& values, QList<CouponInfo>& out);

    CDBLocal& m_db;
};
