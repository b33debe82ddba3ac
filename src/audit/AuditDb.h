#pragma once
#include "db/DbStatus.h"

#include <QString>

class CDBLocal;

// audit.db: its own SQLite file in the data folder, beside SYS.mdb. Its
// tables are made when missing, so any opening may be the first.
namespace AuditDb {
inline constexpr const char* kFile = "audit.db";

QString PathIn(const QString& folder);  // folder ends in "/"
// Opens (creating when missing) the file at `path` on `db` and makes sure
// its tables exist.
DbStatus Open(CDBLocal& db, const QString& path);
} // namespace AuditDb
