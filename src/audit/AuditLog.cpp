/*
 * Writes who changed what into audit.db and reads it back by time. The Audit functions add the
 * operator and the file's path and pass entries to AuditStore, which opens its own connection for
 * each call, apart from the main database's. The outcome goes to Told, which guards the only
 * shared state here: the installed notice and the flag that it has been used. Install the notice
 * before the first write, because a failure uses up the flag even when nobody is listening.
 */
#include "AuditLog.h"
#include "AuditDb.h"

#include "common/Clock.h"
#include "common/TextRules.h"
#include "db/DBLocal.h"
#include "session/AppState.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <atomic>
#include <mutex>

namespace {

// An empty list gives "[]", the same text as the column's default.
QString ChangesJson(const QList<AuditChange>& changes)
{
    QJsonArray list;
    for (const AuditChange& c : changes)
        list.append(QJsonObject{{QStringLiteral("field"), c.field},
                                {QStringLiteral("before"), c.before},
                                {QStringLiteral("after"), c.after}});
    return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

// Lenient on purpose of display: text that is not a JSON array yields no changes and a missing key
// an empty string, so the log row itself still loads.
QList<AuditChange> ChangesFromJson(const QString& text)
{
    QList<AuditChange> changes;
    for (const QJsonValue& v : QJsonDocument::fromJson(text.toUtf8()).array()) {
        const QJsonObject o = v.toObject();
        changes.append({o.value(QStringLiteral("field")).toString(), o.value(QStringLiteral("before")).toString(),
                        o.value(QStringLiteral("after")).toString()});
    }
    return changes;
}

// Guards g_notice only; the flag is atomic because failures may also come from worker threads.
std::mutex g_noticeLock;
std::function<void(const QString&)> g_notice;
std::atomic<bool> g_told{false};

void Told(const DbStatus& st)
{
    // A success returns before the flag is touched. exchange hands back the old value, so of two
    // threads failing together exactly one sees false and goes on.
    if (st || g_told.exchange(true))
        return;
    std::function<void(const QString&)> notice;
    {
        // Copied under the lock but called outside it, so a notice that is slow or installs
        // another one cannot block or deadlock.
        const std::lock_guard lock(g_noticeLock);
        notice = g_notice;
    }
    if (notice)
        notice(Audit::FailureText(st.reason));
}

} // namespace

QString AuditEntry::ChangesText() const
{
    QStringList parts;
    // The three-argument arg() replaces in one pass, so a value that itself contains "%1" stays as
    // it is.
    for (const AuditChange& c : changes)
        parts << QStringLiteral("%1: %2 → %3").arg(c.field, c.before, c.after);
    return parts.join(QStringLiteral("；"));
}

DbStatus AuditStore::Append(AuditEntry& entry)
{
    QList<AuditEntry> one{entry};
    const DbStatus st = Append(one);
    // Copied back on failure too; the id stands for a stored row only when the returned status is
    // a success.
    entry = one.first();
    return st;
}

DbStatus AuditStore::Append(QList<AuditEntry>& entries)
{
    CDBLocal db;
    if (const DbStatus st = AuditDb::Open(db, m_path); !st)
        return st;
    // An early return leaves without Commit, so no row of the batch is kept, whatever ids were
    // already filled in.
    DbTransaction tx(db);
    if (!tx.Ok())
        return db.StatusOf(tx.Status());
    // Read once, so rows of a batch without their own time share one, and Load then orders them by
    // log_id.
    const QString now = TimeText(Clock::Now());
    for (AuditEntry& entry : entries) {
        if (entry.time.isEmpty())
            entry.time = now;
        const int rc = db.Execute(QStringLiteral("insert into actionLog(log_time,log_operId,log_operName,log_action,"
                                                 "log_table,log_record,log_changes) values(?,?,?,?,?,?,?)"),
                                  {entry.time, entry.operId, entry.operName, entry.action, entry.table, entry.record,
                                   ChangesJson(entry.changes)});
        if (rc != 0)
            return db.StatusOf(rc);
        entry.id = db.LastInsertId();
    }
    if (const int rc = tx.Commit(); rc != 0)
        return db.StatusOf(rc);
    return DbStatus::Success();
}

DbStatus AuditStore::Load(const QString& from, const QString& to, QList<AuditEntry>& out) const
{
    CDBLocal db;
    if (const DbStatus st = AuditDb::Open(db, m_path); !st)
        return st;
    // Times are compared as text, both ends included, which works because the format is
    // zero-padded. A bare date as `to` would lose that day: "2024-05-01 08:00:00" sorts after
    // "2024-05-01".
    const int rc = db.ForEachRow(
        QStringLiteral("select log_id,log_time,log_operId,log_operName,log_action,log_table,log_record,log_changes"
                       " from actionLog where log_time between ? and ? order by log_time, log_id"),
        {from, to}, [&out](const dbStatementRow& row) {
            AuditEntry e;
            e.id = row.Int64(0);
            e.time = row.Text(1);
            e.operId = int(row.Int64(2));
            e.operName = row.Text(3);
            e.action = row.Text(4);
            e.table = row.Text(5);
            e.record = row.Text(6);
            e.changes = ChangesFromJson(row.Text(7));
            // Added to what `out` already holds; rows read before an error stay in it.
            out.append(std::move(e));
        });
    return db.StatusOf(rc);
}

void Audit::Record(const QString& action, const QString& table, const QString& record,
                   const QList<AuditChange>& changes)
{
    const CurrentOperator& op = App::Operator();
    Record(op.id, op.name, action, table, record, changes);
}

// Overwrites any operator the entries carry. The list is a copy, so the caller does not see the
// ids or times.
void Audit::Record(QList<AuditEntry> entries)
{
    if (entries.isEmpty())
        return;
    const CurrentOperator& op = App::Operator();
    for (AuditEntry& e : entries) {
        e.operId = op.id;
        e.operName = op.name;
    }
    Told(AuditStore(AuditDb::PathIn(App::ProgramFolder())).Append(entries));
}

void Audit::Record(int operId, const QString& operName, const QString& action, const QString& table,
                   const QString& record, const QList<AuditChange>& changes)
{
    RecordIn(App::ProgramFolder(), operId, operName, action, table, record, changes);
}

void Audit::RecordIn(const QString& folder, int operId, const QString& operName, const QString& action,
                     const QString& table, const QString& record, const QList<AuditChange>& changes)
{
    AuditEntry e;
    e.operId = operId;
    e.operName = operName;
    e.action = action;
    e.table = table;
    e.record = record;
    e.changes = changes;
    Told(AuditStore(AuditDb::PathIn(folder)).Append(e));
}

// Pairs are matched by position, never by name: (name A, phone 1) against (name A, phone 2) gives
// one change, phone 1 → 2. A missing before counts as empty, and befores beyond the end of `after`
// are ignored.
QList<AuditChange> Audit::Diff(const QList<std::pair<QString, QString>>& before,
                               const QList<std::pair<QString, QString>>& after)
{
    QList<AuditChange> changes;
    for (qsizetype i = 0; i < after.size(); ++i) {
        const QString old = i < before.size() ? before[i].second : QString();
        if (old != after[i].second)
            changes.append({after[i].first, old, after[i].second});
    }
    return changes;
}

// Keeps fields with an empty value too, unlike Diff, which would see no difference.
QList<AuditChange> Audit::Removed(const QList<std::pair<QString, QString>>& fields)
{
    QList<AuditChange> changes;
    for (const auto& [field, value] : fields)
        changes.append({field, value, QString()});
    return changes;
}

QList<AuditChange> Audit::Added(const QList<std::pair<QString, QString>>& fields)
{
    QList<AuditChange> changes;
    for (const auto& [field, value] : fields)
        changes.append({field, QString(), value});
    return changes;
}

// Shares the flag with the log rows, so a receipt failure already told silences later log
// failures, and the reverse.
void Audit::Failed(const DbStatus& status) { Told(status); }

QString Audit::FailureText(const QString& reason) { return QStringLiteral("操作记录无法写入：%1").arg(reason); }

void Audit::SetFailureNotice(std::function<void(const QString&)> notice)
{
    const std::lock_guard lock(g_noticeLock);
    g_notice = std::move(notice);
}

// Clears the flag only; the installed notice stays.
void Audit::ResetFailureNotice() { g_told = false; }
