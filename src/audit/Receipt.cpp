/*
 * Keeps settled receipts in audit.db, each as one JSON text beside a few columns that exist to be
 * searched. ReceiptStore::Save writes both from the same Receipt; the loading methods choose rows
 * by the columns but rebuild the receipt from the JSON, through ReadRows and Receipt::FromJson.
 * ToJson and FromJson must therefore use the same keys, since a key missing on reading silently
 * becomes a default. Each store call opens the file anew and shares no state with the others.
 */
#include "Receipt.h"
#include "AuditDb.h"

#include "common/TextRules.h"
#include "db/DBLocal.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Amounts travel as their two-decimal text: exact, and readable in the file.
QJsonValue Amount(Money m) { return m.Text(); }
// Accepts only JSON strings, as written above; a JSON number would arrive here as empty text.
Money Amount(const QJsonValue& v) { return Money::FromText(v.toString()); }

// ReadRows relies on this column order, 0 for the id and 1 for the content. The trailing space
// lets a where clause be appended directly.
const QString kColumns = QStringLiteral("select rc_id,rc_content from receipt ");

// An unreadable receipt does not stop the reading. With rows 7, 8 and 9 and 8 damaged, `out`
// receives 7 and 9 and the returned failure names 8; with several damaged rows it names the last.
// A caller can thus hold usable receipts together with a failure.
DbStatus ReadRows(CDBLocal& db, const QString& where, const QVariantList& values, QList<Receipt>& out)
{
    DbStatus bad = DbStatus::Success();
    const int rc = db.ForEachRow(kColumns + where, values, [&](const dbStatementRow& row) {
        std::optional<Receipt> r = Receipt::FromJson(row.Text(1));
        if (!r) {
            bad = DbStatus::Failure(QStringLiteral("小票内容无法读取（%1）").arg(row.Int64(0)));
            return;
        }
        // The id comes from its column because the JSON does not contain it.
        r->id = row.Int64(0);
        out.append(std::move(*r));
    });
    // A database error outranks a damaged row, as the reading itself was then cut short.
    if (rc != 0)
        return db.StatusOf(rc);
    return bad;
}

} // namespace

// Leaves out the id, which the database assigns only after this text has been inserted. A new
// field has to be added here and in FromJson under the same key, and receipts stored earlier will
// read back with that field's default.
QString Receipt::ToJson() const
{
    QJsonArray list;
    for (const ReceiptLine& l : lines)
        list.append(QJsonObject{{QStringLiteral("kind"), l.kind},
                                {QStringLiteral("title"), l.title},
                                {QStringLiteral("barcode"), l.barcode},
                                {QStringLiteral("quantity"), l.quantity},
                                {QStringLiteral("due"), l.due},
                                {QStringLiteral("amount"), Amount(l.amount)},
                                {QStringLiteral("charged"), l.charged}});
    const QJsonObject o{{QStringLiteral("time"), time},
                        {QStringLiteral("libraryName"), libraryName},
                        {QStringLiteral("address"), address},
                        {QStringLiteral("phone"), phone},
                        {QStringLiteral("operId"), operId},
                        {QStringLiteral("operName"), operName},
                        {QStringLiteral("memberId"), memberId},
                        {QStringLiteral("cardNo"), cardNo},
                        {QStringLiteral("memberName"), memberName},
                        {QStringLiteral("lines"), list},
                        {QStringLiteral("total"), Amount(total)},
                        {QStringLiteral("rounding"), Amount(rounding)},
                        {QStringLiteral("payable"), Amount(payable)},
                        {QStringLiteral("account"), Amount(account)},
                        {QStringLiteral("cash"), Amount(cash)},
                        {QStringLiteral("change"), Amount(change)},
                        {QStringLiteral("coupon"), Amount(coupon)},
                        {QStringLiteral("couponCode"), couponCode},
                        {QStringLiteral("balance"), Amount(balance)},
                        {QStringLiteral("ledgerId"), ledgerId}};
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

std::optional<Receipt> Receipt::FromJson(const QString& text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Refuses only text that does not parse or is not an object: empty text and "[]" both give
    // nullopt, while "{}" gives a receipt of defaults.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    const auto s = [&o](const char* key) { return o.value(QLatin1String(key)).toString(); };
    // The fallback also applies when the value is there but is not a number.
    const auto n = [&o](const char* key, int fallback) { return o.value(QLatin1String(key)).toInt(fallback); };
    const auto m = [&o](const char* key) { return Amount(o.value(QLatin1String(key))); };
    Receipt r;
    r.time = s("time");
    r.libraryName = s("libraryName");
    r.address = s("address");
    r.phone = s("phone");
    r.operId = n("operId", 0);
    r.operName = s("operName");
    // A missing member becomes -1, unlike the operator and ledger ids, which become 0; for the
    // ledger, 0 means that no row was written.
    r.memberId = n("memberId", -1);
    r.cardNo = s("cardNo");
    r.memberName = s("memberName");
    // A missing or mistyped "lines" counts as an empty array, and an element that is not an object
    // becomes a line of defaults instead of failing the receipt.
    for (const QJsonValue& v : o.value(QLatin1String("lines")).toArray()) {
        const QJsonObject l = v.toObject();
        ReceiptLine line;
        line.kind = l.value(QLatin1String("kind")).toString();
        line.title = l.value(QLatin1String("title")).toString();
        line.barcode = l.value(QLatin1String("barcode")).toString();
        line.quantity = l.value(QLatin1String("quantity")).toInt();
        line.due = l.value(QLatin1String("due")).toString();
        line.amount = Amount(l.value(QLatin1String("amount")));
        line.charged = l.value(QLatin1String("charged")).toBool();
        r.lines.append(std::move(line));
    }
    r.total = m("total");
    r.rounding = m("rounding");
    r.payable = m("payable");
    r.account = m("account");
    r.cash = m("cash");
    r.change = m("change");
    r.coupon = m("coupon");
    r.couponCode = s("couponCode");
    r.balance = m("balance");
    r.ledgerId = n("ledgerId", 0);
    return r;
}

DbStatus ReceiptStore::Save(Receipt& receipt)
{
    CDBLocal db;
    if (const DbStatus st = AuditDb::Open(db, m_path); !st)
        return st;
    // Without the scope held open, the insert and LastInsertId could use different connections,
    // and the id would not belong to this row.
    DbOpenScope scope(db);  // one connection for the insert id
    if (!scope.Ok())
        return db.StatusOf(scope.Status());
    // Time, operator, member and ledger row are stored twice, in columns and inside the JSON.
    // Changing only a column would alter which searches find the receipt but not what it shows.
    // The time is taken as given, not filled in when empty as the audit log does.
    const int rc = db.Execute(QStringLiteral("insert into receipt(rc_time,rc_operId,rc_memberId,rc_ledgerId,rc_content)"
                                             " values(?,?,?,?,?)"),
                              {receipt.time, receipt.operId, receipt.memberId, receipt.ledgerId, receipt.ToJson()});
    if (rc != 0)
        return db.StatusOf(rc);
    // Set only on success, so a failed save leaves the caller's id as it was.
    receipt.id = db.LastInsertId();
    return DbStatus::Success();
}

DbStatus ReceiptStore::Load(qint64 id, Receipt& out) const
{
    CDBLocal db;
    if (const DbStatus st = AuditDb::Open(db, m_path); !st)
        return st;
    QList<Receipt> rows;
    if (const DbStatus st = ReadRows(db, QStringLiteral("where rc_id=?"), {id}, rows); !st)
        return st;
    // A receipt that does not exist is a failure with its own text, distinct from one that exists
    // but cannot be read. `out` is assigned only on success.
    if (rows.isEmpty())
        return DbStatus::Failure(QStringLiteral("没有这张小票"));
    out = rows.first();
    return DbStatus::Success();
}

DbStatus ReceiptStore::FindByLedger(int ledgerId, std::optional<Receipt>& found) const
{
    // Cleared first, so no earlier result survives a failure. Finding nothing is a success with
    // `found` empty, and callers must test both.
    found.reset();
    if (ledgerId <= 0)
        return DbStatus::Success();  // 0 marks the receipts of no ledger row
    CDBLocal db;
    if (const DbStatus st = AuditDb::Open(db, m_path); !st)
        return st;
    QList<Receipt> rows;
    // The highest id wins when a ledger row has several receipts: of 12 and 15 for the same row,
    // 15 is returned.
    if (const DbStatus st = ReadRows(db, QStringLiteral("where rc_ledgerId=? order by rc_id desc limit 1"), {ledgerId}, rows);
        !st)
        return st;
    if (!rows.isEmpty())
        found = rows.first();
    return DbStatus::Success();
}

DbStatus ReceiptStore::LoadDay(const QDate& day, QList<Receipt>& out) const
{
    CDBLocal db;
    if (const DbStatus st = AuditDb::Open(db, m_path); !st)
        return st;
    const QString date = DateText(day);
    // Text comparison over whole seconds, both ends included: 2024-05-01 covers "2024-05-01
    // 00:00:00" to "2024-05-01 23:59:59". Saved times must have that form to be found. Receipts
    // are added to `out` oldest first, and the id settles those of the same second.
    return ReadRows(db, QStringLiteral("where rc_time between ? and ? order by rc_time, rc_id"),
                    {date + QStringLiteral(" 00:00:00"), date + QStringLiteral(" 23:59:59")}, out);
}
