#include "Backup.h"

#include "DBLocal.h"
#include "FileVersion.h"
#include "Schema.h"
#include "common/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

QString Native(const QString& path) { return QDir::toNativeSeparators(path); }

// Copies every page of source into destination. The step's own result
// counts: a source locked by a writer ends the step with SQLITE_BUSY, and
// finish would then still report success over a copy that never happened.
int RunBackup(sqlite3* destination, sqlite3* source, QString& reason)
{
    sqlite3_backup* backup = sqlite3_backup_init(destination, "main", source, "main");
    if (!backup) {
        const int rc = sqlite3_errcode(destination);
        reason = QString::fromUtf8(sqlite3_errmsg(destination));
        return rc != SQLITE_OK ? rc : -1;
    }
    const int step = sqlite3_backup_step(backup, -1);
    const int finished = sqlite3_backup_finish(backup);
    int rc = finished;
    if (rc == SQLITE_OK && step != SQLITE_DONE)
        rc = step;
    if (rc != SQLITE_OK)
        reason = sqlite3_errcode(destination) == rc ? QString::fromUtf8(sqlite3_errmsg(destination))
                                                    : QString::fromUtf8(sqlite3_errstr(rc));
    return rc;
}

// The first value of a statement's first row as text; SQLITE_OK or the engine's code.
int FirstValue(sqlite3* db, const char* sql, QString& value, QString& reason)
{
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW)
            value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        if (rc == SQLITE_ROW || rc == SQLITE_DONE)
            rc = SQLITE_OK;
    }
    if (rc != SQLITE_OK)
        reason = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(stmt);
    return rc;
}

// What a file must be before it may replace the live database: its pages
// sound (a table list alone says nothing of the rest) and a version this
// program knows; a newer file may hold what we would damage.
int CheckRestorable(sqlite3* source, QString& reason)
{
    QString value;
    int rc = FirstValue(source, "PRAGMA quick_check;", value, reason);
    if (rc != SQLITE_OK)
        return rc;
    if (value != QStringLiteral("ok")) {
        reason = QStringLiteral("文件已损坏：%1").arg(value);
        return SQLITE_CORRUPT;
    }
    int version = 0;
    if ((rc = ReadFileVersion(source, version, reason)) != SQLITE_OK)
        return rc;
    if (version > Schema::kCurrentVersion) {
        reason = QStringLiteral("文件的数据库版本为%1，本程序只能使用%2及以下版本").arg(version).arg(Schema::kCurrentVersion);
        return -1;
    }
    return SQLITE_OK;
}

// Opens `file` read-only when it may replace the live database; the handle
// (closed by the caller, also on failure) and SQLITE_OK, else the reason.
int OpenSource(const QString& file, sqlite3*& source, QString& reason)
{
    source = nullptr;
    if (!QFileInfo(file).isFile()) {
        reason = QStringLiteral("文件[%1]不存在").arg(Native(file));
        return SQLITE_CANTOPEN;
    }
    int rc = sqlite3_open_v2(file.toUtf8().constData(), &source, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) {
        reason = QStringLiteral("无法打开文件[%1]：%2")
                     .arg(Native(file), QString::fromUtf8(source ? sqlite3_errmsg(source) : sqlite3_errstr(rc)));
    } else if ((rc = CDBLocal::CheckProgramTables(source, reason)) != SQLITE_OK) {
        reason = QStringLiteral("[%1]不是本程序的数据库：%2").arg(Native(file), reason);
    } else if ((rc = CheckRestorable(source, reason)) != SQLITE_OK) {
        reason = QStringLiteral("[%1]不能用于恢复：%2").arg(Native(file), reason);
    }
    return rc;
}

int CopyIn(CDBLocal& live, const QString& file, QString& reason)
{
    sqlite3* source = nullptr;
    int rc = OpenSource(file, source, reason);
    if (rc == SQLITE_OK) {
        // a copy into a file in WAL mode needs equal page sizes, which an
        // older file may not have: copied in the rollback journal's mode
        sqlite3_exec(live.Handle(), "PRAGMA journal_mode=DELETE;", nullptr, nullptr, nullptr);
        rc = RunBackup(live.Handle(), source, reason);
        sqlite3_exec(live.Handle(), "PRAGMA journal_mode=WAL;", nullptr, nullptr, nullptr);
    }
    sqlite3_close(source);
    return rc;
}

int CopyOut(CDBLocal& live, const QString& file, QString& reason)
{
    const QFileInfo target(file);
    // Written under a temporary name beside the target, so that an incomplete
    // copy never carries the name that later runs take as done.
    QTemporaryFile temp(target.absolutePath() + u'/' + target.fileName() + QStringLiteral(".XXXXXX.part"));
    temp.setAutoRemove(false);
    if (!temp.open()) {
        reason = QStringLiteral("无法创建文件[%1]：%2").arg(Native(file), temp.errorString());
        return SQLITE_CANTOPEN;
    }
    // a temporary file is the owner's alone; a backup is readable as before
    temp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::ReadOther);
    const QString tempName = temp.fileName();
    temp.close();

    sqlite3* destination = nullptr;
    int rc = sqlite3_open_v2(tempName.toUtf8().constData(), &destination, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) {
        rc = RunBackup(destination, live.Handle(), reason);
        // a copy is one plain file, whatever mode the live file runs in
        if (rc == SQLITE_OK)
            sqlite3_exec(destination, "PRAGMA journal_mode=DELETE;", nullptr, nullptr, nullptr);
    } else
        reason = QString::fromUtf8(destination ? sqlite3_errmsg(destination) : sqlite3_errstr(rc));
    const int closed = sqlite3_close(destination);
    if (rc == SQLITE_OK && closed != SQLITE_OK) {
        rc = closed;
        reason = QString::fromUtf8(sqlite3_errstr(closed));
    }
    if (rc == SQLITE_OK && std::rename(QFile::encodeName(tempName).constData(), QFile::encodeName(file).constData()) != 0) {
        reason = QStringLiteral("无法写入文件[%1]：%2").arg(Native(file), QString::fromLocal8Bit(std::strerror(errno)));
        rc = -1;
    }
    if (rc != SQLITE_OK)
        QFile::remove(tempName);
    return rc;
}

} // namespace

int Backup::Copy(CDBLocal& live, const QString& file, int direction, QString* reason)
{
    QString why;
    int rc = 0;
    if (direction != FromLive && direction != IntoLive) {
        why = QStringLiteral("未知的复制方向");
        rc = -1;
    } else if (!live.IsOpen() && live.Open() != 0) {
        why = QStringLiteral("数据库打开失败！");
        rc = 1;
    } else if (QFileInfo::exists(file)
               && QFileInfo(file).canonicalFilePath() == QFileInfo(live.Path()).canonicalFilePath()) {
        // The live file itself: restoring it from itself changes nothing (and would
        // only wait on its own lock); a backup onto it would replace it.
        if (direction == FromLive) {
            why = QStringLiteral("不能备份到数据库文件本身：%1").arg(Native(file));
            rc = -1;
        }
    } else {
        rc = direction == FromLive ? CopyOut(live, file, why) : CopyIn(live, file, why);
    }
    if (reason)
        *reason = rc == 0 ? QString() : why;
    return rc;
}

int Backup::CheckSource(const QString& file, QString* reason)
{
    sqlite3* source = nullptr;
    QString why;
    const int rc = OpenSource(file, source, why);
    sqlite3_close(source);
    if (reason)
        *reason = rc == SQLITE_OK ? QString() : why;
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
    const QByteArray path = QFile::encodeName(QDir::cleanPath(folder));
    if (::mkdir(path.constData(), 0777) == 0)
        return true;
    message = QString::asprintf("创建路径[%s]失败：%d", Native(folder).toUtf8().constData(), errno);
    return false;
}

QString YesterdayStamp() { return Clock::Now().addSecs(-86400).toString(QStringLiteral("yyyyMMdd")); }

Backup::Outcome CopyOnce(CDBLocal& live, const QString& folder, const QString& name, const QString& failure)
{
    Backup::Outcome out;
    out.file = QDir(folder).filePath(name);
    if (!EnsureFolder(folder, out.message)) {
        out.code = -1;
        return out;
    }
    // An empty file is no backup (earlier versions could leave one behind):
    // it does not count as today's copy.
    const QFileInfo existing(out.file);
    if (existing.exists() && existing.size() > 0)
        return out;
    QString reason;
    out.code = Backup::Copy(live, out.file, Backup::FromLive, &reason);
    out.copied = out.code == 0;
    if (!out.copied)
        out.message = QStringLiteral("%1：%2\r\n%3").arg(failure, Native(out.file), reason);
    return out;
}

} // namespace

Backup::Outcome Backup::Daily(const QString& databasePath, const QString& folder)
{
    return DailyWaiting(databasePath, folder, CDBLocal::kBusyTimeoutMs);
}

Backup::Outcome Backup::DailyGivingWay(const QString& databasePath, const QString& folder)
{
    // the lowest share of the processor for this thread alone (Linux keeps
    // a nice value per thread); nothing is lost when it cannot be had
    static_cast<void>(setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 19));
    return Daily(databasePath, folder);
}

Backup::Outcome Backup::DailyWaiting(const QString& databasePath, const QString& folder, int busyTimeoutMs)
{
    CDBLocal own;
    own.SetConnection(databasePath);
    own.SetBusyTimeout(busyTimeoutMs);
    return CopyOnce(own, folder, YesterdayStamp() + QStringLiteral(".bak"), QStringLiteral("数据库自动备份失败"));
}

Backup::Outcome Backup::Manual(CDBLocal& live, const QString& folder)
{
    Outcome out;
    out.file = QDir(folder).filePath(QStringLiteral("manual_") + Clock::Now().toString(QStringLiteral("yyyyMMdd")) +
                                     QStringLiteral(".bak"));
    // a first manual copy to the default folder must not wait for a daily one to make it
    if (!EnsureFolder(folder, out.message)) {
        out.code = -1;
        return out;
    }
    QString reason;
    out.code = Copy(live, out.file, FromLive, &reason);
    out.copied = out.code == 0;
    if (!out.copied)
        out.message = reason;
    return out;
}

Backup::Outcome Backup::TimedCopy(CDBLocal& live, const QString& folder, const QString& suffix, const QDateTime& now)
{
    Outcome out;
    if (!EnsureFolder(folder, out.message)) {
        out.code = -1;
        return out;
    }
    // never an earlier copy's name: each one is kept
    const QString stem = now.toString(QStringLiteral("yyyyMMdd_HHmmss")) + suffix;
    out.file = QDir(folder).filePath(stem + QStringLiteral(".bak"));
    for (int n = 2; QFileInfo::exists(out.file); ++n)
        out.file = QDir(folder).filePath(QStringLiteral("%1_%2.bak").arg(stem).arg(n));
    QString reason;
    out.code = Copy(live, out.file, FromLive, &reason);
    out.copied = out.code == 0;
    if (!out.copied)
        out.message = QStringLiteral("数据库备份失败：%1\r\n%2").arg(Native(out.file), reason);
    return out;
}

Backup::Outcome Backup::SafetyCopy(CDBLocal& live, const QString& folder, const QString& suffix)
{
    return CopyOnce(live, folder, YesterdayStamp() + suffix + QStringLiteral(".bak"), QStringLiteral("数据库备份失败"));
}
