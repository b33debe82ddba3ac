/*
 * Settles which folders the program works from, starts an updater found there, and takes the
 * database file from missing or unknown to open and upgraded. The folder paths end in a slash
 * because later code, such as LaunchUpdater, appends file names to them directly. OpenDatabase
 * drives the database half: PrepareDatabase, OneTimeCleanup, UpgradeDatabase and
 * EnsureQueryIndexes run in that order on one CDBLocal. The lower steps report through DbStatus
 * and show nothing themselves; OpenDatabase decides what becomes a question, an error box or a
 * mere log line.
 */
#include "Startup.h"

#include "session/AppState.h"
#include "session/Config.h"
#include "db/Backup.h"
#include "db/DBLocal.h"
#include "db/FileVersion.h"
#include "db/Schema.h"
#include "db/Upgrade.h"
#include "platform/Prompt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>

QString Startup::ResolveProgramFolder(const QString& dataDirOption, const QString& executableFolder,
                                     QString* failedFolder)
{
    QString folder;
    if (!dataDirOption.isEmpty()) {
        // A relative option is resolved against the current directory once, here, so a later
        // change of directory cannot move the data.
        folder = QFileInfo(dataDirOption).absoluteFilePath();
    } else if (QFileInfo(executableFolder).isDir() && QFileInfo(executableFolder).isWritable()
               && QFileInfo::exists(QDir(executableFolder).filePath(QString::fromLatin1(kPortableMarker)))) {
        folder = executableFolder;
    } else {
        folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    }
    // mkpath also succeeds for a folder that already exists, so passing here does not prove that
    // files can be written in it; PrepareDatabase tests that for the database's folder.
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        // No per-user folder is known: the executable's was the last choice.
        if (failedFolder)
            *failedFolder = QDir::toNativeSeparators(folder.isEmpty() ? executableFolder : folder);
        return QString();
    }
    folder = QDir::cleanPath(folder);
    // cleanPath drops a trailing slash except on the root: "/data//x/" becomes "/data/x" and gets
    // its slash back, while "/" already ends in one and must not become "//".
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

QString Startup::ResolveSharedFolder(const QString& executableFolder)
{
    // The macro is a path relative to the executable's folder, fixed at build time. With
    // "../share/quillory", for instance, /usr/bin gives /usr/share/quillory.
    const QString shared =
        QDir::cleanPath(QDir(executableFolder).absoluteFilePath(QStringLiteral(QUILLORY_SHARED_FROM_BIN)));
    return QFileInfo(shared).isDir() ? shared + u'/' : QString();
}

Startup::UpdaterResult Startup::LaunchUpdater(const QString& folder)
{
    QString updater;
    // The first name that is an executable file wins, so the one without a suffix is preferred
    // when both are there.
    for (const char* name : {"AutoUpdate", "AutoUpdate.exe"}) {
        const QFileInfo info(folder + QString::fromLatin1(name));
        if (info.isFile() && info.isExecutable()) {
            updater = info.absoluteFilePath();
            break;
        }
    }
    if (updater.isEmpty())
        return UpdaterResult::NotPresent;
    // Detached, so the updater outlives this process when start-up ends for it; the folder is its
    // working directory too.
    if (!QProcess::startDetached(updater, {}, folder))
        return UpdaterResult::FailedToStart;
    // The updater is already running in both cases. The marker's existence alone, not its content,
    // tells the caller whether to end.
    return QFileInfo::exists(folder + QStringLiteral("DOWNLOD_FINISH")) ? UpdaterResult::TakesOver
                                                                       : UpdaterResult::Started;
}

namespace {
// Whether a new file can be made in the folder (the engine's journal is one).
bool FolderTakesFiles(const QString& folder, QString& why)
{
    // Creating a real file answers for permissions, read-only mounts and a full disk alike. The
    // X's are replaced by a unique name, and the probe file is deleted when the object goes out of
    // scope.
    QTemporaryFile probe(folder + QStringLiteral("/.write-test-XXXXXX"));
    if (probe.open())
        return true;
    why = probe.errorString();
    return false;
}
}

DbStatus Startup::PrepareDatabase(CDBLocal& db, const QString& path, const CfgIni& cfg)
{
    db.SetConnection(path);
    // Must come before CreateDatabase, which seeds the operator this password belongs to.
    db.SetInitialPassword(cfg.Text(Cfg::SecurityInitialPassword));
    const QString shown = QDir::toNativeSeparators(path);
    if (!QFileInfo::exists(path)) {
        if (db.CreateFile() != 0)
            return DbStatus::Failure(QStringLiteral("无法创建数据库文件[%1]：%2").arg(shown, db.LastError()));
        if (db.CreateDatabase() != 0) {
            // Ours and only half made: a later start must not take it for a database.
            const QString reason = db.LastError();
            // Closed before the removal, since some platforms refuse to delete an open file; the
            // reason is copied first so that closing cannot replace it.
            db.Close();
            QFile::remove(path);
            return DbStatus::Failure(QStringLiteral("创建数据库[%1]失败：%2").arg(shown, reason));
        }
    }
    // Without a writable folder the engine can keep no journal: every
    // later save would fail, so it is said now.
    const QString folder = QFileInfo(path).absolutePath();
    if (QString why; !FolderTakesFiles(folder, why))
        return DbStatus::Failure(QStringLiteral("数据库所在的文件夹[%1]无法写入：%2\r\n"
                                                "程序将无法保存任何数据，请检查该文件夹的权限。")
                                     .arg(QDir::toNativeSeparators(folder), why));
    if (db.Open() != 0)
        return DbStatus::Failure(QStringLiteral("无法打开数据库[%1]：%2").arg(shown, db.LastError()));
    // Tells a foreign file from a busy one. Only the locked case gets kInUse, the code on which
    // OpenDatabase offers another try; anything else is final.
    if (const int rc = db.CheckProgramTables(); rc != 0) {
        const QString reason = db.LastError();
        db.Close();
        if (CDBLocal::IsLockedOut(rc))
            return DbStatus::Failure(QStringLiteral("数据库[%1]正被其他程序使用，暂时无法打开。\r\n"
                                                    "请关闭使用它的程序后重试。")
                                         .arg(shown),
                                     DbStatus::kInUse);
        return DbStatus::Failure(QStringLiteral("[%1]不是本程序的数据库：%2").arg(shown, reason));
    }
    // A separate test from the folder probe: a folder may take new files while this one is
    // write-protected.
    if (db.IsReadOnly()) {
        db.Close();
        return DbStatus::Failure(QStringLiteral("数据库[%1]是只读文件，无法写入。\r\n"
                                                "程序将无法保存任何数据，请检查该文件的权限。")
                                     .arg(shown));
    }
    // A newer program's file may hold what this one would damage: left as it is.
    int version = 0;
    QString reason;
    // Only a strictly higher version is refused. If kCurrentVersion were 5, a file at 5 or 3 would
    // go on to the upgrade step and one at 6 would be closed untouched.
    if (ReadFileVersion(db.Handle(), version, reason) == 0 && version > Schema::kCurrentVersion) {
        db.Close();
        return DbStatus::Failure(QStringLiteral("数据库[%1]的版本为%2，本程序只能使用%3及以下版本的数据库。\r\n"
                                                "为免损坏其中的数据，程序没有打开它，请使用新版程序。")
                                     .arg(shown)
                                     .arg(version)
                                     .arg(Schema::kCurrentVersion));
    }
    return DbStatus::Success();
}

bool Startup::OpenDatabase(CDBLocal& db, const QString& path, const CfgIni& cfg)
{
    // Each retry repeats the whole preparation, starting with SetConnection, because the locked
    // case has closed the connection.
    DbStatus prepared = PrepareDatabase(db, path, cfg);
    // Another program may let go of the file: the operator decides how long to wait.
    while (prepared.code == DbStatus::kInUse
           && Prompt::Ask(prepared.reason + QStringLiteral("\r\n\r\n是否重试？"), Prompt::ProgramTitle(),
                          Prompt::Icon::Warning))
        prepared = PrepareDatabase(db, path, cfg);
    if (!prepared) {
        // For a locked file the operator has just read the reason in the question and declined, so
        // a second box would only repeat it.
        if (prepared.code != DbStatus::kInUse)
            Prompt::Error(prepared.reason, Prompt::ProgramTitle());
        return false;
    }
    // Needs the open connection, and runs even if the upgrade that follows fails.
    OneTimeCleanup(db, cfg);
    const DbStatus upgraded = UpgradeDatabase(db, cfg);
    if (!upgraded) {
        Prompt::Error(upgraded.reason, QString::fromUtf8(Notice::kTitle));
        return false;
    }
    // only speed hangs on them: a file that refuses one still works
    if (const DbStatus st = EnsureQueryIndexes(db); !st)
        qWarning("query index: %s", qPrintable(st.reason));
    return true;
}

// Stops at the first statement that fails, leaving the later indexes unmade for this run; the
// caller only logs the status.
DbStatus Startup::EnsureQueryIndexes(CDBLocal& db)
{
    for (const char* statement : Schema::QueryIndexes())
        if (const int rc = db.Execute(QString::fromUtf8(statement)); rc != 0)
            return db.StatusOf(rc);
    return DbStatus::Success();
}

DbStatus Startup::UpgradeDatabase(CDBLocal& db, const CfgIni& cfg)
{
    // Reads the program folder from App, so App::SetProgramFolder must have been called before.
    return Upgrade::Run(db, Backup::Folder(cfg.Text(Cfg::DbBkPath), App::ProgramFolder()));
}

void Startup::OneTimeCleanup(CDBLocal& db, const CfgIni& cfg)
{
    if (cfg.Text(Cfg::RepeatLock) != QStringLiteral("0"))
        return;
    // The mark is written only after the delete succeeded, so a failed clean-up is simply tried
    // again at the next start.
    if (db.Execute(QStringLiteral("delete from bkAsync;")) == 0)
        cfg.Write(Cfg::RepeatLock, QStringLiteral("1"));
}
