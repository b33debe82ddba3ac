#include "OldFiles.h"
#include "TestSupport.h"

#include "admin/DatabaseRules.h"
#include "audit/AuditDb.h"
#include "audit/AuditLog.h"
#include "common/Clock.h"
#include "db/Backup.h"
#include "db/Schema.h"
#include "session/Permissions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The database page's decisions without the page: the operator's backup,
// the restore with its refusals, its safety copies and its upgrade, and the
// operator read again from the restored file.
class TestDatabaseRules : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        Clock::SetNow(QDateTime(QDate(2026, 12, 14), QTime(10, 0)));
        m_folder = std::make_unique<TestDataFolder>();
        QCOMPARE(Db().Execute(QStringLiteral("insert into sysParm(sysParmValue) values('live')")), 0);
        App::Operator() = CurrentOperator();
        App::Operator().id = 2;
        App::Operator().name = QStringLiteral("小李");
    }
    void cleanup()
    {
        m_folder.reset();
        Clock::Reset();
    }

    void backupNeedsItsRightAndMakesTheFolder();
    void dailyCopyIsLoggedAsTheProgramsOwn();
    void restoreRefused_data();
    void restoreRefused();
    void twoRestoresInADayLeaveTwoSafetyCopies();
    void olderFileIsUpgradedAtOnce();
    void failedUpgradePutsTheLiveFileBack();
    void operatorIsReadAgain();

private:
    CDBLocal& Db() { return m_folder->Db(); }
    QString Q(const QString& sql) { return m_folder->Scalar(sql); }
    DatabaseRules Rules() { return DatabaseRules(Db(), App::Cfg(), App::ProgramFolder()); }
    QString BackupFolder() { return m_folder->File(QStringLiteral("backup")); }
    QStringList SafetyCopies()
    {
        return QDir(BackupFolder()).entryList({QStringLiteral("*_BEFORE_RESTORE*.bak")}, QDir::Files, QDir::Name);
    }
    // A backup of the live file with its sysParm marker set to `marker`.
    QString BackupMarked(const QString& name, const QString& marker)
    {
        const QString file = m_folder->File(name);
        if (Backup::Copy(Db(), file, Backup::FromLive) != 0)
            return QString();
        CDBLocal copy;
        copy.SetConnection(file);
        copy.Execute(QStringLiteral("update sysParm set sysParmValue=?"), {marker});
        copy.Close();
        return file;
    }
    // The log's rows as (operator id, operator, action, table, record).
    static QStringList Logged()
    {
        QStringList rows;
        for (const AuditEntry& e : LoggedActions())
            rows << QStringLiteral("%1|%2|%3|%4|%5").arg(e.operId).arg(e.operName, e.action, e.table, e.record);
        return rows;
    }
    std::unique_ptr<TestDataFolder> m_folder;
};

void TestDatabaseRules::backupNeedsItsRightAndMakesTheFolder()
{
    const QString folder = BackupFolder();
    const auto refused = Rules().BackUp(~Perm::DatabaseBackup, folder);
    QVERIFY(!refused.done);
    QCOMPARE(refused.Message().text, QStringLiteral("你没有权限进行此操作"));
    QVERIFY(!QFileInfo::exists(folder));

    // the default folder before any daily backup made it
    QCOMPARE(Rules().FolderShown(), QDir::toNativeSeparators(folder));
    const auto out = Rules().BackUp(Perm::DatabaseBackup, Rules().FolderShown());
    QVERIFY(out.done);
    QCOMPARE(out.record, folder + QStringLiteral("/manual_20261214.bak"));
    QCOMPARE(out.Message().title, QStringLiteral("备份成功"));
    QCOMPARE(out.Message().text, QStringLiteral("备份为：%1").arg(QDir::toNativeSeparators(out.record)));
    QVERIFY(Backup::CheckSource(out.record) == 0);
    const QString made = QStringLiteral("2|小李|备份数据库||") + QDir::toNativeSeparators(out.record);
    QCOMPARE(Logged(), QStringList{made});  // the refusal wrote nothing

    // a folder that cannot be made is the backup's failure, with why
    QFile blocker(m_folder->File(QStringLiteral("usb")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const auto failed = Rules().BackUp(Perm::DatabaseBackup, m_folder->File(QStringLiteral("usb/bk")));
    QVERIFY(!failed.done);
    QVERIFY2(failed.Message().text.startsWith(QStringLiteral("数据库手动备份失败\r\n创建路径")), qPrintable(failed.Message().text));
    QCOMPARE(failed.Message().title, QStringLiteral("提示"));
    QCOMPARE(Logged(), QStringList{made});
}

void TestDatabaseRules::dailyCopyIsLoggedAsTheProgramsOwn()
{
    const QString folder = BackupFolder() + QStringLiteral("/");
    const Backup::Outcome made = DatabaseRules::DailyBackUp(App::DatabasePath(), folder, m_folder->Folder());
    QVERIFY(made.copied);
    const QStringList logged{QStringLiteral("0|系统|备份数据库||") + QDir::toNativeSeparators(made.file)};
    QCOMPARE(Logged(), logged);
    // the day's file is there: nothing copied, nothing logged
    QVERIFY(!DatabaseRules::DailyBackUp(App::DatabasePath(), folder, m_folder->Folder()).copied);
    QCOMPARE(Logged(), logged);

    // the row goes to the folder the copy was started for, whatever is current when it ends
    QTemporaryDir started;
    QVERIFY(QFile::remove(made.file));
    QVERIFY(DatabaseRules::DailyBackUp(App::DatabasePath(), folder, started.path() + u'/').copied);
    QCOMPARE(Logged(), logged);
    QList<AuditEntry> there;
    QVERIFY(AuditStore(AuditDb::PathIn(started.path() + u'/')).Load(QStringLiteral("0"), QStringLiteral("9"), there));
    QCOMPARE(there.size(), 1);
    QCOMPARE(there[0].action, QStringLiteral("备份数据库"));
}

void TestDatabaseRules::restoreRefused_data()
{
    QTest::addColumn<quint32>("permission");
    QTest::addColumn<bool>("carts");
    QTest::addColumn<QString>("file");  // "good" for a sound backup
    QTest::addColumn<QString>("message");
    // The first two rows bring a good file, so only the right or the cart can cause the refusal;
    // the last two have the right and no cart, so the file must.
    QTest::newRow("without the right") << ~Perm::DatabaseRestore << false << "good" << "你没有权限进行此操作";
    QTest::newRow("a cart holds entries") << Perm::DatabaseRestore << true << "good"
                                          << "小推车里有未结算项目，请先结算或清空小推车再恢复数据库";
    QTest::newRow("not a database") << Perm::DatabaseRestore << false << "text" << "数据库恢复失败\r\n[";
    // For this row nothing is created at the path, so Restore() meets a name without a file.
    QTest::newRow("no such file") << Perm::DatabaseRestore << false << "missing" << "数据库恢复失败\r\n文件[";
}

void TestDatabaseRules::restoreRefused()
{
    QFETCH(quint32, permission);
    QFETCH(bool, carts);
    QFETCH(QString, file);
    QFETCH(QString, message);
    QString path = m_folder->File(QStringLiteral("chosen.bak"));
    if (file == QStringLiteral("good")) {
        path = BackupMarked(QStringLiteral("chosen.bak"), QStringLiteral("restored"));
    } else if (file == QStringLiteral("text")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
    const quint64 openings = Db().OpenCount();
    const auto out = Rules().Restore(permission, carts, path, BackupFolder(), Clock::Now());
    QVERIFY(!out.done);
    QVERIFY2(out.Message().text.startsWith(message), qPrintable(out.Message().text));
    // the live file as it was, on the same connection, and no copy made for nothing
    QCOMPARE(Q(QStringLiteral("select sysParmValue from sysParm")), QStringLiteral("live"));
    QCOMPARE(Db().OpenCount(), openings);
    QCOMPARE(SafetyCopies(), QStringList{});
    QCOMPARE(Logged(), QStringList{});
}

void TestDatabaseRules::twoRestoresInADayLeaveTwoSafetyCopies()
{
    const QString first = BackupMarked(QStringLiteral("first.bak"), QStringLiteral("first"));
    const QString second = BackupMarked(QStringLiteral("second.bak"), QStringLiteral("second"));
    Db().NameMapOf(QStringLiteral("publisher")).loaded = true;
    const quint64 openings = Db().OpenCount();

    const auto one = Rules().Restore(Perm::DatabaseRestore, false, first, BackupFolder(), Clock::Now());
    QVERIFY(one.done);
    QCOMPARE(one.Message().title, QStringLiteral("数据库恢复成功"));
    QCOMPARE(one.Message().text, QStringLiteral("从%1恢复成功").arg(QDir::toNativeSeparators(first)));
    QCOMPARE(Q(QStringLiteral("select sysParmValue from sysParm")), QStringLiteral("first"));
    // what was kept of the old file is gone: a new opening, no name maps
    QVERIFY(Db().OpenCount() > openings);
    QVERIFY(!Db().NameMapOf(QStringLiteral("publisher")).loaded);

    const auto two = Rules().Restore(Perm::DatabaseRestore, false, second, BackupFolder(), Clock::Now().addSecs(3600));
    QVERIFY(two.done);
    QCOMPARE(Q(QStringLiteral("select sysParmValue from sysParm")), QStringLiteral("second"));
    QCOMPARE(SafetyCopies(), (QStringList{QStringLiteral("20261214_100000_BEFORE_RESTORE.bak"),
                                          QStringLiteral("20261214_110000_BEFORE_RESTORE.bak")}));
    // each copy holds what the restore overwrote
    CDBLocal copy;
    copy.SetConnection(two.record);
    const auto rows = copy.Query(QStringLiteral("select sysParmValue from sysParm"));
    QVERIFY(rows && rows->Rows() == 1);
    QCOMPARE(rows->Cell(1, 0), QStringLiteral("first"));
    // the log is a file of its own: the second restore kept the first one's row
    QCOMPARE(Logged(), (QStringList{QStringLiteral("2|小李|恢复数据库||") + QDir::toNativeSeparators(first),
                                    QStringLiteral("2|小李|恢复数据库||") + QDir::toNativeSeparators(second)}));
}

void TestDatabaseRules::olderFileIsUpgradedAtOnce()
{
    const QString old = m_folder->File(QStringLiteral("v6.bak"));
    // Build() answers with an empty string when the file was made; any other text fails here.
    QCOMPARE(OldFiles::Build(old, 6), QString());
    const auto out = Rules().Restore(Perm::DatabaseRestore, false, old, BackupFolder(), Clock::Now());
    QVERIFY2(out.done, qPrintable(out.Message().text));
    int version = 0;
    // The return value is the status, 0 for success, and the version comes back through the
    // argument.
    QCOMPARE(Db().GetVersion(version), 0);
    QCOMPARE(version, Schema::kCurrentVersion);
    QCOMPARE(Q(QStringLiteral("select count(*) from member")), QStringLiteral("7"));
    // the restored file was kept as it came before its upgrade
    QCOMPARE(QDir(BackupFolder()).entryList({QStringLiteral("*_BEFORE_UPGRADE_v6.bak")}, QDir::Files).size(), 1);
    // SQLite keeps WAL mode in the database file itself, so a replaced file arrives with its own
    // mode and has to be in WAL again after the restore.
    QCOMPARE(Q(QStringLiteral("PRAGMA journal_mode")), QStringLiteral("wal"));
}

void TestDatabaseRules::failedUpgradePutsTheLiveFileBack()
{
    const QString old = m_folder->File(QStringLiteral("v10.bak"));
    QCOMPARE(OldFiles::Build(old, 10), QString());
    {
        // the last step's table rebuild meets a table of that name
        CDBLocal file;
        file.SetConnection(old);
        QCOMPARE(file.Execute(QStringLiteral("create table tmp_bookCls(x)")), 0);
        QCOMPARE(file.Close(), 0);
    }
    const auto out = Rules().Restore(Perm::DatabaseRestore, false, old, BackupFolder(), Clock::Now());
    QVERIFY(!out.done);
    QVERIFY2(out.Message().text.startsWith(QStringLiteral("数据库恢复失败\r\n创建临时表失败")), qPrintable(out.Message().text));
    QVERIFY2(out.Message().text.endsWith(QStringLiteral("已还原为恢复前的数据。")), qPrintable(out.Message().text));
    QCOMPARE(Q(QStringLiteral("select sysParmValue from sysParm")), QStringLiteral("live"));
    int version = 0;
    QCOMPARE(Db().GetVersion(version), 0);
    QCOMPARE(version, Schema::kCurrentVersion);
    QCOMPARE(Q(QStringLiteral("select count(*) from sqlite_master where name='tmp_bookCls'")), QStringLiteral("0"));
    QCOMPARE(Logged(), QStringList{});
}

void TestDatabaseRules::operatorIsReadAgain()
{
    CurrentOperator admin;
    admin.id = 1;
    admin.name = QStringLiteral("admin");
    admin.permission = Perm::Borrow;  // what the old file gave him
    QVERIFY(Rules().ReReadOperator(admin));
    QCOMPARE(admin.permission, 0xFFFFFFFFu);  // the seeded role's, read from the file
    QCOMPARE(admin.roleName, QStringLiteral("超级用户"));

    // The id still matches and only the name differs; the next case turns this round with the same
    // name and id 5. Both must match for an operator to be read again.
    CurrentOperator stranger = admin;
    stranger.name = QStringLiteral("后来的人");
    QVERIFY(!Rules().ReReadOperator(stranger));
    QCOMPARE(stranger.name, QStringLiteral("后来的人"));  // untouched
    // the same name under another id is someone else
    CurrentOperator other = admin;
    other.id = 5;
    QVERIFY(!Rules().ReReadOperator(other));
}

// No widgets are used, so a core application is enough. The .moc include is needed because the
// Q_OBJECT class stands in a .cpp file.
QTEST_GUILESS_MAIN(TestDatabaseRules)
#include "tst_databaserules.moc"
