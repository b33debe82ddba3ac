#pragma once
#include "db/DbStatus.h"

#include <QString>

class CDBLocal;
class CfgIni;

// The steps of start-up that need no window.
namespace Startup {

// The file beside the executable that makes its folder a portable
// installation (the build folder has it; an installed program does not).
inline constexpr const char* kPortableMarker = "portable";

// --data-dir wins; otherwise the executable's folder when it holds the
// portable marker and is writable, else the per-user data folder. An
// installed program thus never writes beside itself, even when run as root.
// Created when missing; the result ends in "/". Empty when no folder can be
// made; then `failedFolder` (when given) names the folder that could not be made.
QString ResolveProgramFolder(const QString& dataDirOption, const QString& executableFolder,
                             QString* failedFolder = nullptr);

// The installed read-only files (skin/): share/quillory under the prefix the
// executable's folder belongs to, found relative to it so a moved prefix
// still works. Empty when there is none (the build folder); the result ends in "/".
QString ResolveSharedFolder(const QString& executableFolder);

enum class UpdaterResult {
    NotPresent,
    Started,        // runs beside us
    TakesOver,      // a finished download waits: start-up ends here
    FailedToStart,
};
// Starts AutoUpdate (or AutoUpdate.exe) from the folder when it is there.
UpdaterResult LaunchUpdater(const QString& folder);

// Creates the database file with schema and seed when it is missing, then
// opens the connection that stays open for the run. The seeded operator's
// password is the cfg.ini setting. A failure carries the reason to show: the
// file cannot be created or filled (a file made here and left half-filled is
// removed again), cannot be opened, is held locked by another program (code
// kInUse), cannot be written (a read-only file or folder), or is not a
// database of this program (an existing file is never changed then, and the
// connection is left closed).
DbStatus PrepareDatabase(CDBLocal& db, const QString& path, const CfgIni& cfg);

// Upgrade::Run with the configured backup folder.
DbStatus UpgradeDatabase(CDBLocal& db, const CfgIni& cfg);
// The query indexes of ours, made when missing.
DbStatus EnsureQueryIndexes(CDBLocal& db);

// The database steps of start-up in their order: prepare, the one-time
// clean-up, the schema upgrade. A database that cannot be prepared is
// explained in a box titled with the program's name, a failed upgrade in a
// box titled "提示"; then start-up must end (false): no login, no backup, no
// main window over a half-upgraded file. A file locked by another program is
// asked about instead: try again, or end.
bool OpenDatabase(CDBLocal& db, const QString& path, const CfgIni& cfg);

// Empties bkAsync once per installation (repeat/lock "0" or missing), then marks it done.
void OneTimeCleanup(CDBLocal& db, const CfgIni& cfg);

} // namespace Startup
