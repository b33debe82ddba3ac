#pragma once
#include "CouponStore.h"

#include "common/Outcome.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class CDBLocal;

// One column of the coupon list.
struct CouponColumn {
    QString title;
    int width = 0;
};

// What the add dialog collects.
struct CouponForm {
    QString code;
    int value = 0;
    QDate from;
    QDate to;
    QString remark;
};

// What the batch dialog collects.
struct CouponBatchForm {
    QString prefix;
    int count = 0;
    int value = 0;
    QDate from;
    QDate to;
    QString remark;
};

// The decisions of the coupon page and its two dialogs. An empty notice
// means nothing to say, go on.
class CouponRules {
public:
    // Where the batch generation takes its numbers from.
    using DrawSource = std::function<quint32()>;


    explicit CouponRules(CDBLocal& db) : m_db(db) {}

    // --- the list ---------------------------------------------------------
    static QList<CouponColumn> Columns();
    static QStringList GridRow(const CouponInfo& coupon);

    // --- the add dialog ---------------------------------------------------
    // The first failing check of the form, in screen order.
    static Notice CheckAddForm(const QString& code, int value);
    // A Yes/No question when the validity already ended before today.
    static Notice ConfirmEndDate(const QDate& to);
    // A new coupon from the form: issued today by the current operator.
    static CouponInfo FromForm(const CouponForm& form);
    // Stores `coupon` (its id set). Empty on success; one notice whatever
    // went wrong, since a taken code is by far the likeliest cause.
    Outcome<CouponInfo> Add(CouponInfo coupon);  // the record as stored, id set

    // --- the batch --------------------------------------------------------
    // prefix + the drawn number (mod 99999999) as eight upper-case hex digits.
    static QString BatchCode(const QString& prefix, quint32 drawn);
    // A generator seeded from the current time.
    static DrawSource TimeSeededDraws();
    // Stores `form.count` coupons with fresh codes, drawing again after a
    // taken code or a failed insert. Gives up after 100 draws per coupon
    // asked for, so an exhausted prefix or a broken table cannot keep it
    // running, and says how many it stored.
    // The record: the coupons as stored, ids set, for the export; not done
    // (and said so) when fewer than asked were stored.
    Outcome<QList<CouponInfo>> Generate(const CouponBatchForm& form, const DrawSource& draw = TimeSeededDraws());

private:
    CDBLocal& m_db;
};
