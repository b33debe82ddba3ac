#pragma once
#include "db/DbStatus.h"

#include <QList>
#include <QString>
#include <functional>

// One field an action changed: what it held before and after. A deletion
// has only befores, an addition only afters.
struct AuditChange {
    QString field;
    QString before;
    QString after;
    bool operator==(const AuditChange&) const = default;
};

// One row of the log: who did what to which record, and when.
struct AuditEntry {
    qint64 id = 0;
    QString time;       // "%Y-%m-%d %H:%M:%S"; empty: now, when appended
    int operId = 0;
    QString operName;
    QString action;     // what was done, as the operator reads it ("删除会员")
    QString table;      // the table of the record concerned ("member"), or empty
    QString record;     // its id, or empty (a backup names its file)
    QList<AuditChange> changes;

    // "字段: 前 → 后" per change, one after the other, for the list.
    QString ChangesText() const;
};

// The log in audit.db. Rows are only ever added.
class AuditStore {
public:
    explicit AuditStore(QString path) : m_path(std::move(path)) {}

    DbStatus Append(AuditEntry& entry);  // fills id (and time when empty)
    // All in one transaction: all kept, or none.
    DbStatus Append(QList<AuditEntry>& entries);
    // Rows whose time lies in [from, to] (time texts), oldest first.
    DbStatus Load(const QString& from, const QString& to, QList<AuditEntry>& out) const;

private:
    QString m_path;
};

// Actions write their log row through here once their own commit is done.
// A failing log never blocks the action: the first failure of the run is
// handed to the installed notice ("操作记录无法写入：%s"), later ones are quiet.
namespace Audit {

// By the current operator, in the current data folder's audit.db.
void Record(const QString& action, const QString& table, const QString& record,
            const QList<AuditChange>& changes = {});
// Several rows at once (one per book of a deletion), in one write: their
// operator and time are filled in as above.
void Record(QList<AuditEntry> entries);
// Names the operator: for work that runs off the interface thread.
void Record(int operId, const QString& operName, const QString& action, const QString& table,
            const QString& record, const QList<AuditChange>& changes = {});
// The same into the audit.db of `folder`, read before the work started: a
// worker does not read the current data folder while it may change.
void RecordIn(const QString& folder, int operId, const QString& operName, const QString& action,
              const QString& table, const QString& record, const QList<AuditChange>& changes = {});

// The changed fields of two sets of (field, value) pairs in the same order:
// only those whose value differs.
QList<AuditChange> Diff(const QList<std::pair<QString, QString>>& before,
                        const QList<std::pair<QString, QString>>& after);
// Every field as a before (a deletion) or as an after (an addition).
QList<AuditChange> Removed(const QList<std::pair<QString, QString>>& fields);
QList<AuditChange> Added(const QList<std::pair<QString, QString>>& fields);

QString FailureText(const QString& reason);
// Something else kept in audit.db (a receipt) could not be written: told
// like a failing log row, once per run; a success is ignored.
void Failed(const DbStatus& status);
// Called with FailureText once per run, on the thread that failed.
void SetFailureNotice(std::function<void(const QString&)> notice);
// Tests: the next failure is told again.
void ResetFailureNotice();

} // namespace Audit
