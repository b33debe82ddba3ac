/*
 * Checks, builds and stores coupons, and supplies the columns and rows of their list. A single
 * coupon goes from CheckAddForm and ConfirmEndDate through FromForm to Add; a batch goes through
 * Generate, which draws a code for each coupon. Both build the record with NewCoupon and store it
 * through CouponStore. The draws come in as a function, so the caller decides their source.
 */
#include "CouponRules.h"

#include "common/TextRules.h"
#include "session/AppState.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <memory>

namespace {

QString U(const char* text) { return QString::fromUtf8(text); }

QString ValidityText(const QDate& from, const QDate& to)
{
    return QStringLiteral("%1~%2").arg(DateText(from), DateText(to));
}

// Issued now by the operator at the desk; kind and check text are fixed.
CouponInfo NewCoupon(const QString& code, int value, const QDate& from, const QDate& to, const QString& remark)
{
    CouponInfo c;
    c.code = code;
    c.check = QStringLiteral("");
    c.kind = 0;
    c.value = Money::FromYuan(value);
    c.validity = ValidityText(from, to);
    c.issuerId = App::Operator().id;
    c.issuerName = App::Operator().name;
    c.issueDate = TodayText();
    c.remark = remark;
    return c;
}

constexpr quint32 kCodeModulus = 99999999;
constexpr qint64 kDrawsPerCoupon = 100;

} // namespace

QList<CouponColumn> CouponRules::Columns()
{
    return {{U("编码"), 60},     {U("面值"), 60},       {U("有效期"), 120},  {U("发行人"), 60},
            {U("发行日期"), 60}, {U("消费者姓名"), 80}, {U("消费日期"), 80}, {U("备注"), 100}};
}

QStringList CouponRules::GridRow(const CouponInfo& c)
{
    // Always eight cells, in the order of Columns.
    QStringList row{c.code, QString::number(c.value.WholeYuan()), c.validity, c.issuerName, c.issueDate};
    // the last three cells, remark included, are filled for a spent coupon only
    if (c.Spent())
        row << c.spenderName << c.spentTime << c.remark;
    else
        row << QString() << QString() << QString();
    return row;
}

Notice CouponRules::CheckAddForm(const QString& code, int value)
{
    if (code.isEmpty())
        return Notice::Refusal(U("代金券编码必须填写"), U(Notice::kTitle));
    if (value == 0)
        return Notice::Refusal(U("代金券面值必须大于0"), U(Notice::kTitle));
    return {};
}

Notice CouponRules::ConfirmEndDate(const QDate& to)
{
    // An end date of today passes without a question. The dates are compared as text, which needs
    // a form that sorts by date.
    if (DateText(to) >= TodayText())
        return {};
    return Notice::Question(U("代金券过期时间设置错误，还没录入就失效了？"));
}

CouponInfo CouponRules::FromForm(const CouponForm& form)
{
    return NewCoupon(form.code, form.value, form.from, form.to, form.remark);
}

Outcome<CouponInfo> CouponRules::Add(CouponInfo coupon)
{
    if (CouponStore(m_db).AddCoupon(coupon))
        return Outcome<CouponInfo>::Done(std::move(coupon));
    return Outcome<CouponInfo>::NotDone(Notice::Failure(U("请检查代金券编码是否重复"), U("新增失败")));
}

QString CouponRules::BatchCode(const QString& prefix, quint32 drawn)
{
    // The remainder is at most 99999998, or 5F5E0FE in hex, so eight digits always suffice. A draw
    // of 255 gives 000000FF after the prefix; only the digits are put in upper case, the prefix
    // stays as typed.
    return prefix + QStringLiteral("%1").arg(drawn % kCodeModulus, 8, 16, QLatin1Char('0')).toUpper();
}

CouponRules::DrawSource CouponRules::TimeSeededDraws()
{
    const quint64 ms = static_cast<quint64>(QDateTime::currentMSecsSinceEpoch());
    auto generator = std::make_shared<QRandomGenerator>(static_cast<quint32>(ms ^ (ms >> 32)));
    // The generator is shared, so copies of this function continue one sequence instead of each
    // repeating it from the start.
    return [generator] { return generator->generate(); };
}

Outcome<QList<CouponInfo>> CouponRules::Generate(const CouponBatchForm& form, const DrawSource& draw)
{
    Outcome<QList<CouponInfo>> result;
    result.done = true;
    // A count of zero or less is a success with an empty list.
    if (form.count <= 0)
        return result;
    CouponStore store(m_db);
    // The 64-bit constant keeps the product from overflowing. For 5 coupons the loop stops after
    // 500 draws at the latest.
    const qint64 bound = kDrawsPerCoupon * form.count;
    QList<CouponInfo>& created = result.record;
    for (qint64 draws = 0; draws < bound && created.size() < form.count; ++draws) {
        CouponInfo c = NewCoupon(BatchCode(form.prefix, draw()), form.value, form.from, form.to, form.remark);
        // A coupon the store does not take, such as one with a code already used, costs one draw
        // and the loop goes on.
        if (store.AddCoupon(c))
            created.append(c);
    }
    // The coupons stored so far are not taken back: they stay in the record although `done` is
    // false, so a caller has to look at both.
    if (created.size() < form.count) {
        result.done = false;
        result.Tell(Notice::Note(U("仅生成了%1张代金券，编码可能已用尽").arg(created.size())));
    }
    return result;
}
