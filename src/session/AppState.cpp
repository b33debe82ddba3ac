/*
 * Holds the run-wide state in file-level variables, reached through the App functions. The paths
 * are built from the program folder on each call, so that folder must be set before they are used.
 */
#include "AppState.h"

#include "db/DBLocal.h"

namespace {
QString g_folder;
QString g_shared;
CDBLocal* g_db = nullptr;
CurrentOperator g_operator;
}

const QString& App::ProgramFolder() { return g_folder; }

void App::SetProgramFolder(const QString& folder)
{
    // An empty folder gets no slash, since "/" alone would name the root.
    g_folder = folder;
    if (!g_folder.isEmpty() && !g_folder.endsWith(u'/'))
        g_folder += u'/';
}

const QString& App::SharedFolder() { return g_shared; }
void App::SetSharedFolder(const QString& folder)
{
    g_shared = folder;
    if (!g_shared.isEmpty() && !g_shared.endsWith(u'/'))
        g_shared += u'/';
}

QString App::ConfigPath() { return g_folder + QString::fromUtf8(kConfigFile); }
QString App::DatabasePath() { return g_folder + QString::fromUtf8(kDatabaseFile); }
CfgIni App::Cfg() { return CfgIni(ConfigPath()); }

CDBLocal& App::Db()
{
    // SetDb() must have passed an object before the first call here.
    Q_ASSERT(g_db);
    return *g_db;
}

void App::SetDb(CDBLocal* db) { g_db = db; }

CurrentOperator& App::Operator() { return g_operator; }
