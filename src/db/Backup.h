#pragma once
#include <QString>

class CDBLocal;

// Copies of the live database, page by page through the engine's online
// backup. A .bak file is itself a database file.
namespace Backup {

enum Direction { IntoLive = 0, FromLive = 1 };

// 0 on success, else the engine's code (1 when the live database cannot be opened).
int Copy(CDBLocal& live, const QString& file, int direction);

// bkPath, or the "backup" folder of the program folder when it is empty.
QString Folder(const QString& bkPath, const QString& programFolder);

struct Outcome {
    int code = 0;      // of the copy; 0 also when the file existed already
    bool copied = false;
    QString file;
    QString message;   // to show the operator; empty when there is nothing to say
};

// Once a day: <folder>/<yesterday yyyyMMdd>.bak; an existing file is left alone.
// Runs in a worker, so it opens its own connection on databasePath.
Outcome Daily(const QString& databasePath, const QString& folder);

// Before a clearing command: <folder>/<yesterday yyyyMMdd><suffix>.bak.
Outcome SafetyCopy(CDBLocal& live, const QString& folder, const QString& suffix);

inline constexpr const char* kClearMemTypeSuffix = "_CLEAR_MEMTYPE";
inline constexpr const char* kClearMemSuffix = "_CLEAR_MEM";

} // namespace Backup
