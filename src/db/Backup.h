#pragma once
#include <QDateTime>
#include <QString>

class CDBLocal;

// Copies of the live database, page by page through the engine's online
// backup. A .bak file is itself a database file.
namespace Backup {

enum Direction { IntoLive = 0, FromLive = 1 };

// 0 on success, else the engine's code (1 when the live database cannot be
// opened, -1 for a failure found here); the reason goes to `reason` when given.
// FromLive writes a file beside the target and renames it only when the copy is
// complete, replacing an older file of that name; a failed copy leaves no file.
// IntoLive opens the file read-only and copies nothing unless it is a database
// of this program that passes the engine's quick check and is of the current
// version or older: on failure the live database is unchanged.
int Copy(CDBLocal& live, const QString& file, int direction, QString* reason = nullptr);

// The checks of IntoLive alone: 0 when `file` may be restored.
int CheckSource(const QString& file, QString* reason = nullptr);

// bkPath, or the "backup" folder of the program folder when it is empty.
QString Folder(const QString& bkPath, const QString& programFolder);

struct Outcome {
    int code = 0;      // of the copy; 0 also when the file existed already
    bool copied = false;
    QString file;
    QString message;   // to show the operator; set whenever the backup failed
};

// Once a day: <folder>/<yesterday yyyyMMdd>.bak; an existing file is left alone.
// Runs in a worker, so it opens its own connection on databasePath, which
// waits the database object's usual time for a writer on another connection.
Outcome Daily(const QString& databasePath, const QString& folder);
// The same on a thread that serves nothing else: the thread gives way to the
// operator's work for good (the copy takes the processor only when the
// counter does not need it).
Outcome DailyGivingWay(const QString& databasePath, const QString& folder);
// The same with a wait of busyTimeoutMs before a busy database fails the copy.
Outcome DailyWaiting(const QString& databasePath, const QString& folder, int busyTimeoutMs);

// The operator's copy: <folder>/manual_<today yyyyMMdd>.bak, written again
// when made twice a day; the folder is made when missing.
Outcome Manual(CDBLocal& live, const QString& folder);

// A copy of its own every time: <folder>/<now yyyyMMdd_HHmmss><suffix>.bak,
// numbered _2, _3 … when that name is taken; the folder is made when missing.
Outcome TimedCopy(CDBLocal& live, const QString& folder, const QString& suffix, const QDateTime& now);
inline constexpr const char* kBeforeRestoreSuffix = "_BEFORE_RESTORE";

// Before a clearing command: <folder>/<yesterday yyyyMMdd><suffix>.bak.
Outcome SafetyCopy(CDBLocal& live, const QString& folder, const QString& suffix);

inline constexpr const char* kClearMemTypeSuffix = "_CLEAR_MEMTYPE";
inline constexpr const char* kClearMemSuffix = "_CLEAR_MEM";
// Before the first upgrade step; %d is the version the file had.
inline constexpr const char* kBeforeUpgradeSuffix = "_BEFORE_UPGRADE_v%d";

} // namespace Backup
