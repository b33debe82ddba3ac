/*
 * Checks the file's version, makes the backup and then upgrades, turning the first failing call
 * into a DbStatus that carries its reason.
 */
#include "Backup.h"
#include "DBLocal.h"
#include "Schema.h"
#include "Upgrade.h"

#include <QDir>

DbStatus Upgrade::Run(CDBLocal& db, const QString& backupFolder)
{
    int version = 0;
    if (db.GetVersion(version) != 0)
        return DbStatus::Failure(QStringLiteral("获取数据库版本失败。\r\n") + db.LastError());
    // A file newer than this program also counts as success and is left as it is.
    if (version >= Schema::kCurrentVersion)
        return DbStatus::Success();
    const Backup::Outcome copy =
        Backup::SafetyCopy(db, backupFolder, QString::asprintf(Backup::kBeforeUpgradeSuffix, version));
    if (copy.code != 0)
        return DbStatus::Failure(copy.message);
    if (db.UpgradeTo(Schema::kCurrentVersion) != 0)
        return DbStatus::Failure(QStringLiteral("%1\r\n升级前的数据库已备份到：%2")
                                     .arg(db.LastError(), QDir::toNativeSeparators(copy.file)));
    return DbStatus::Success();
}
