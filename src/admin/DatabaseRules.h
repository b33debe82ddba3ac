#pragma once
#include "common/Outcome.h"
#include "db/Backup.h"
#include "session/AppState.h"

#include <QDateTime>
#include <QString>

class CDBLocal;

// The database page of the settings: the daily backup's switch and folder,
// the operator's backup, and the restore with everything it must refuse.
class DatabaseRules {
public:
    DatabaseRules(CDBLocal& db, CfgIni cfg, QString programFolder)
        : m_db(db), m_cfg(std::move(cfg)), m_programFolder(std::move(programFolder))
    {
    }

    bool AutoBackupOn() const;
    // bkPath, or the program folder followed by "backup" when it is empty.
    QString FolderShown() const;
    // Each written at once; a failed write says so.
    Notice SetAutoBackup(bool on) const;
    Notice SetFolder(const QString& folder) const;

    // manual_<today>.bak in `folder`, made when missing. Done: the file.
    Outcome<QString> BackUp(quint32 permission, const QString& folder) const;
    // The day's copy as the login starts it, on a worker thread. Nobody has
    // logged in yet: a copy made is logged as the program's own, in the log
    // of `dataFolder` (the data folder when the copy was started).
    static Backup::Outcome DailyBackUp(const QString& databasePath, const QString& folder, const QString& dataFolder);
    static constexpr const char* kProgramOperator = "系统";

    // What stops a restore before a file is chosen: the right, and carts
    // holding entries (they belong to the file in use).
    static Notice RestoreRefused(quint32 permission, bool cartsHoldEntries);
    static Notice RestoreQuestion();
    // The data check and its repair need the restore's right.
    static Notice DataCheckRefused(quint32 permission);
    // Checks `file`, keeps a time-stamped copy of the live database in
    // `folder` (none, no restore), copies the file in and upgrades it when
    // older; a failed upgrade puts the copy back. The connection is opened
    // anew and the name maps dropped, so nothing read from the old file
    // stays. Done: the safety copy's path.
    Outcome<QString> Restore(quint32 permission, bool cartsHoldEntries, const QString& file, const QString& folder,
                             const QDateTime& now);

    // The operator as the database now holds him, found by name with the
    // same id; false (and `current` untouched) when he is no longer there.
    bool ReReadOperator(CurrentOperator& current) const;

private:
    CDBLocal& m_db;
    CfgIni m_cfg;
    QString m_programFolder;
};
