#pragma once
#include <QString>

struct sqlite3;

// A file's version as the program reads it (the last DBINFO row; none is
// version 1), on any connection and without writing anything. SQLITE_OK or
// the engine's code, the reason to `reason`.
int ReadFileVersion(sqlite3* handle, int& version, QString& reason);
