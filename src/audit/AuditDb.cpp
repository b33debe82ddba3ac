#include "AuditDb.h"

#include "db/DBLocal.h"

namespace {

// The file's whole schema; each statement may run on every opening.
const char* const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS actionLog ("
    " log_id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " log_time TEXT NOT NULL,"         // "%Y-%m-%d %H:%M:%S"
    " log_operId INTEGER NOT NULL,"
    " log_operName TEXT NOT NULL DEFAULT '',"
    " log_action TEXT NOT NULL,"
    " log_table TEXT NOT NULL DEFAULT '',"
    " log_record TEXT NOT NULL DEFAULT '',"
    " log_changes TEXT NOT NULL DEFAULT '[]')",  // JSON: [{"field","before","after"}]
    "CREATE INDEX IF NOT EXISTS actionLog_time ON actionLog(log_time)",
    // append-only: the file keeps what was done even against a later hand
    "CREATE TRIGGER IF NOT EXISTS actionLog_keep_update BEFORE UPDATE ON actionLog"
    " BEGIN SELECT RAISE(ABORT,'操作记录不能修改'); END",
    "CREATE TRIGGER IF NOT EXISTS actionLog_keep_delete BEFORE DELETE ON actionLog"
    " BEGIN SELECT RAISE(ABORT,'操作记录不能删除'); END",
    "CREATE TABLE IF NOT EXISTS receipt ("
    " rc_id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " rc_time TEXT NOT NULL,"
    " rc_operId INTEGER NOT NULL,"
    " rc_memberId INTEGER NOT NULL,"
    " rc_ledgerId INTEGER NOT NULL DEFAULT 0,"   // 0: the settlement wrote no ledger row
    " rc_content TEXT NOT NULL)",                // JSON, as printed
    "CREATE INDEX IF NOT EXISTS receipt_time ON receipt(rc_time)",
    "CREATE INDEX IF NOT EXISTS receipt_ledger ON receipt(rc_ledgerId)",
};

} // namespace

QString AuditDb::PathIn(const QString& folder) { return folder + QLatin1String(kFile); }

DbStatus AuditDb::Open(CDBLocal& db, const QString& path)
{
    db.SetPath(path);
    if (db.CreateFile() != 0)
        return db.StatusOf(-1);
    for (const char* statement : kSchema)
        if (const int rc = db.Execute(QString::fromUtf8(statement)); rc != 0)
            return db.StatusOf(rc);
    return DbStatus::Success();
}
