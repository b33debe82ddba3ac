/*
 * Decides whether the database may be backed up, checked or restored, and carries out the backup
 * and the restore. The refusals depend only on the permission bits and the cart flag, and an empty
 * Notice means go ahead; for the two setters it means the value was written. Restore passes
 * through a fixed chain of refusal, source check, safety copy, copy into the live database,
 * upgrade and reopening, and each stage relies on the one before. ReReadOperator then lets a
 * caller bring the logged-in operator into line with the restored data.
 */
#include "DatabaseRules.h"

#include "OperatorStore.h"
#include "audit/AuditLog.h"
#include "db/DBLocal.h"
#include "db/Upgrade.h"
#include "session/Permissions.h"

#include <QDir>

namespace {

QString Native(const QString& path) { return QDir::toNativeSeparators(path); }

Notice WriteFailed(const CfgIni& cfg)
{
    return Notice::Failure(QStringLiteral("设置无法写入[%1]").arg(Native(cfg.Path())), QStringLiteral("保存失败"));
}

const QString kTitle = QString::fromUtf8(Notice::kTitle);

} // namespace

bool DatabaseRules::AutoBackupOn() const { return m_cfg.Int(Cfg::DbAutoBk) != 0; }

// "backup" is appended without a separator, so the program folder must end in one: on Windows
// "C:/App/" is shown as C:\App\backup.
QString DatabaseRules::FolderShown() const
{
    const QString bkPath = m_cfg.Text(Cfg::DbBkPath);
    return Native(bkPath.isEmpty() ? m_programFolder + QStringLiteral("backup") : bkPath);
}

Notice DatabaseRules::SetAutoBackup(bool on) const
{
    return m_cfg.Write(Cfg::DbAutoBk, on ? QStringLiteral("1") : QStringLiteral("0")) ? Notice{} : WriteFailed(m_cfg);
}

// An empty folder stored here makes FolderShown fall back to the default below the program folder.
Notice DatabaseRules::SetFolder(const QString& folder) const
{
    return m_cfg.Write(Cfg::DbBkPath, Native(folder)) ? Notice{} : WriteFailed(m_cfg);
}

Outcome<QString> DatabaseRules::BackUp(quint32 permission, const QString& folder) const
{
    if ((permission & Perm::DatabaseBackup) == 0)
        return Outcome<QString>::NotDone(PermissionRefused());
    const Backup::Outcome copy = Backup::Manual(m_db, QDir::fromNativeSeparators(folder));
    if (!copy.copied)
        return Outcome<QString>::NotDone(
            Notice::Failure(QStringLiteral("数据库手动备份失败") + QStringLiteral("\r\n") + copy.message, kTitle));
    Audit::Record(QStringLiteral("备份数据库"), QString(), Native(copy.file));
    return Outcome<QString>::Done(copy.file,
                                  Notice::Note(QStringLiteral("备份为：%1").arg(Native(copy.file)), QStringLiteral("备份成功")));
}

// Works from paths alone and touches neither m_db nor m_cfg, as it runs on a worker thread. The
// copy's outcome is returned in every case, so the caller also learns of a failure.
Backup::Outcome DatabaseRules::DailyBackUp(const QString& databasePath, const QString& folder, const QString& dataFolder)
{
    const Backup::Outcome copy = Backup::DailyGivingWay(databasePath, folder);
    if (copy.copied)  // not when the day's file was there already
        Audit::RecordIn(dataFolder, 0, QString::fromUtf8(kProgramOperator), QStringLiteral("备份数据库"), QString(),
                        Native(copy.file));
    return copy;
}

Notice DatabaseRules::RestoreRefused(quint32 permission, bool cartsHoldEntries)
{
    if ((permission & Perm::DatabaseRestore) == 0)
        return PermissionRefused();
    if (cartsHoldEntries)
        return Notice::Refusal(QStringLiteral("小推车里有未结算项目，请先结算或清空小推车再恢复数据库"), kTitle);
    return {};
}

Notice DatabaseRules::DataCheckRefused(quint32 permission)
{
    return (permission & Perm::DatabaseRestore) == 0 ? PermissionRefused() : Notice{};
}

Notice DatabaseRules::RestoreQuestion()
{
    return Notice::Question(QStringLiteral("恢复将覆盖当前所有数据，是否继续？"), kTitle);
}

Outcome<QString> DatabaseRules::Restore(quint32 permission, bool cartsHoldEntries, const QString& file,
                                        const QString& folder, const QDateTime& now)
{
    // Asked again here, so that the restore does not depend on the caller having asked before the
    // file was chosen.
    if (const Notice refused = RestoreRefused(permission, cartsHoldEntries); !refused.Empty())
        return Outcome<QString>::NotDone(refused);
    const auto failed = [](const QString& why) {
        return Outcome<QString>::NotDone(Notice::Failure(QStringLiteral("数据库恢复失败") + QStringLiteral("\r\n") + why, kTitle));
    };
    const QString backupFolder = QDir::fromNativeSeparators(folder);
    // a file that would be refused costs no copy
    if (QString why; Backup::CheckSource(file, &why) != 0)
        return failed(why);
    // Must come before the live database is overwritten: this file is the source for putting the
    // data back below, and its path is what a successful restore returns.
    const Backup::Outcome safety = Backup::TimedCopy(m_db, backupFolder, QString::fromUtf8(Backup::kBeforeRestoreSuffix), now);
    if (!safety.copied)
        return failed(QStringLiteral("恢复前无法备份当前数据库，未做任何改动。\r\n") + safety.message);
    if (QString why; Backup::Copy(m_db, file, Backup::IntoLive, &why) != 0)
        return failed(why);
    // The file copied in may have an older layout, so it is upgraded in place before anything else
    // reads it.
    if (const DbStatus upgraded = Upgrade::Run(m_db, backupFolder); !upgraded) {
        QString back;
        // The result only chooses the message. If putting back fails too, the operator is told
        // where the safety copy lies and why it could not be copied in.
        const bool putBack = Backup::Copy(m_db, safety.file, Backup::IntoLive, &back) == 0;
        // Needed whether or not the data was put back, since the live file's content has been
        // replaced at least once by now.
        m_db.Close();
        m_db.Open();
        m_db.DropNameMaps();
        return failed(upgraded.reason + QStringLiteral("\r\n") +
                      (putBack ? QStringLiteral("已还原为恢复前的数据。")
                               : QStringLiteral("恢复前的数据库已备份到：%1\r\n%2").arg(Native(safety.file), back)));
    }
    // what the connection and its lookups keep belongs to the old file
    m_db.Close();
    m_db.Open();
    m_db.DropNameMaps();
    Audit::Record(QStringLiteral("恢复数据库"), QString(), Native(file));
    return Outcome<QString>::Done(
        safety.file, Notice::Note(QStringLiteral("从%1恢复成功").arg(Native(file)), QStringLiteral("数据库恢复成功")));
}

// Name and id must both match, because a restored file may hold the same name under another id: an
// operator logged in with id 5 is not taken for one of that name with id 7. An id of 0 counts as
// not found. The locked flag is copied, not judged, so a true result does not mean that the
// account is still enabled.
bool DatabaseRules::ReReadOperator(CurrentOperator& current) const
{
    OperatorRecord op;
    if (!OperatorStore(m_db).ReadOperatorByName(current.name, op) || op.id == 0 || op.id != current.id)
        return false;
    current.locked = op.locked;
    current.roleId = op.roleId;
    current.roleName = op.roleName;
    current.permission = op.permission;
    return true;
}
