#pragma once
#include "Config.h"

#include <QString>

class CDBLocal;

// The logged-in operator. No password is kept here.
struct CurrentOperator {
    int id = 0;
    char locked = 0;
    QString name;
    QString roleName;
    int roleId = 0;
    quint32 permission = 0;
};

// Run-wide state, set up during start-up and alive until exit.
namespace App {

inline constexpr const char* kDatabaseFile = "SYS.mdb";
inline constexpr const char* kConfigFile = "cfg.ini";
inline constexpr const char* kVersion = "1.98";

// The data folder, always ending in "/".
const QString& ProgramFolder();
void SetProgramFolder(const QString& folder);
// The installed read-only files, ending in "/"; empty when not installed.
const QString& SharedFolder();
void SetSharedFolder(const QString& folder);
QString ConfigPath();
QString DatabasePath();
CfgIni Cfg();

// The interface thread's database object. Workers open their own on DatabasePath().
CDBLocal& Db();
void SetDb(CDBLocal* db);  // start-up passes the object; exit clears it

CurrentOperator& Operator();

} // namespace App
