#include "Backup.h"

#include "DBLocal.h"
#include "common/Clock.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <sqlite3.h>
#include <sys/stat.h>

int Backup::Copy(CDBLocal& live, const QString& file, int direction)
{
    if (!live.IsOpen() && live.Open() != 0)
        return 1;
    sqlite3* other = nullptr;
    int rc = sqlite3_open_v2(file.toUtf8().constData(), &other, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close(other);
        return rc;
    }
    sqlite3* destination = direction == FromLive ? other : live.Handle();
    sqlite3* source = direction == FromLive ? live.Handle() : other;
    if (sqlite3_backup* backup = sqlite3_backup_init(destination, "main", source, "main")) {
        sqlite3_backup_step(backup, -1);
        rc = sqlite3_backup_finish(backup);  // the step's error, e.g. a source that is no database
    } else {
        rc = sqlite3_errcode(destination);
    }
    sqlite3_close(other);
    return rc;
}

QString Backup::Folder(const QString& bkPath, const QString& programFolder)
{
    return bkPath.isEmpty() ? programFolder + QStringLiteral("backup/") : bkPath;
}

namespace {

// Creates the folder (one level) when needed; the message names the failure.
bool EnsureFolder(const QString& folder, QString& message)
{
    if (QFileInfo(folder).isDir())
        return true;
    const QByteArray path = QDir::cleanPath(folder).toLocal8Bit();
    if (::mkdir(path.constData(), 0777) == 0)
        return true;
    message = QString::asprintf("创建路径[%s]失败：%d", QDir::toNativeSeparators(folder).toUtf8().constData(), errno);
    return false;
}

QString YesterdayStamp() { return Clock::Now().addSecs(-86400).toString(QStringLiteral("yyyyMMdd")); }

Backup::Outcome CopyOnce(CDBLocal& live, const QString& folder, const QString& name)
{
    Backup::Outcome out;
    out.file = QDir(folder).filePath(name);
    if (!EnsureFolder(folder, out.message)) {
        out.code = -1;
        return out;
    }
    if (QFileInfo::exists(out.file))
        return out;
    out.code = Backup::Copy(live, out.file, Backup::FromLive);
    out.copied = out.code == 0;
    return out;
}

} // namespace

Backup::Outcome Backup::Daily(const QString& databasePath, const QString& folder)
{
    CDBLocal own;
    own.SetConnection(databasePath);
    return CopyOnce(own, folder, YesterdayStamp() + QStringLiteral(".bak"));
}

Backup::Outcome Backup::SafetyCopy(CDBLocal& live, const QString& folder, const QString& suffix)
{
    return CopyOnce(live, folder, YesterdayStamp() + suffix + QStringLiteral(".bak"));
}
