#include "Startup.h"

#include "session/Config.h"
#include "db/DBLocal.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

QString Startup::ResolveProgramFolder(const QString& dataDirOption, const QString& executableFolder)
{
    QString folder;
    if (!dataDirOption.isEmpty()) {
        folder = QFileInfo(dataDirOption).absoluteFilePath();
    } else if (QFileInfo(executableFolder).isDir() && QFileInfo(executableFolder).isWritable()) {
        folder = executableFolder;
    } else {
        folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    }
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return QString();
    folder = QDir::cleanPath(folder);
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

Startup::UpdaterResult Startup::LaunchUpdater(const QString& folder)
{
    QString updater;
    for (const char* name : {"AutoUpdate", "AutoUpdate.exe"}) {
        const QFileInfo info(folder + QString::fromLatin1(name));
        if (info.isFile() && info.isExecutable()) {
            updater = info.absoluteFilePath();
            break;
        }
    }
    if (updater.isEmpty())
        return UpdaterResult::NotPresent;
    if (!QProcess::startDetached(updater, {}, folder))
        return UpdaterResult::FailedToStart;
    return QFileInfo::exists(folder + QStringLiteral("DOWNLOD_FINISH")) ? UpdaterResult::TakesOver
                                                                       : UpdaterResult::Started;
}

int Startup::PrepareDatabase(CDBLocal& db, const QString& path, const CfgIni& cfg)
{
    db.SetConnection(path);
    db.SetInitialPassword(cfg.Text(Cfg::SecurityInitialPassword));
    if (!QFileInfo::exists(path) && db.CreateFile() == 0)
        db.CreateDatabase();
    return db.Open();
}

void Startup::OneTimeCleanup(CDBLocal& db, const CfgIni& cfg)
{
    if (cfg.Text(Cfg::RepeatLock) != QStringLiteral("0"))
        return;
    if (db.Execute(QStringLiteral("delete from bkAsync;")) == 0)
        cfg.Write(Cfg::RepeatLock, QStringLiteral("1"));
}
