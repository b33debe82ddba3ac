#include "TestSupport.h"

#include "common/Clock.h"
#include "db/Backup.h"

#include <QDir>
#include <QFile>
#include <QTest>

class TestBackup : public QObject {
    Q_OBJECT
private slots:
    void init() { Clock::SetNow(QDateTime(QDate(2026, 3, 1), QTime(8, 0))); }
    void cleanup() { Clock::Reset(); }
    void copyOutAndBackIn();
    void restoringANonDatabaseFileChangesNothing();
    void safetyCopyOncePerSuffixAndDay();
    void missingFolderIsCreatedOneLevelOnly();
    void dailyCopyUsesItsOwnConnection();
};

void TestBackup::copyOutAndBackIn()
{
    TestDataFolder folder;
    CDBLocal& db = folder.Db();
    QCOMPARE(db.Execute(QStringLiteral("insert into sysParm(sysParmValue) values('before')")), 0);
    const QString file = folder.File(QStringLiteral("copy.bak"));
    QCOMPARE(Backup::Copy(db, file, Backup::FromLive), 0);
    QCOMPARE(db.Execute(QStringLiteral("update sysParm set sysParmValue='after'")), 0);
    QCOMPARE(Backup::Copy(db, file, Backup::IntoLive), 0);
    // the live connection stays usable and sees the restored content
    QCOMPARE(folder.Scalar(QStringLiteral("select sysParmValue from sysParm")), QStringLiteral("before"));
    QCOMPARE(folder.Scalar(QStringLiteral("select count(*) from bookCls")), QStringLiteral("275"));
}

void TestBackup::restoringANonDatabaseFileChangesNothing()
{
    TestDataFolder folder;
    CDBLocal& db = folder.Db();
    QCOMPARE(db.Execute(QStringLiteral("insert into sysParm(sysParmValue) values('live')")), 0);
    const QString file = folder.File(QStringLiteral("notes.txt"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(8192, 'x'));
    f.close();
    QVERIFY(Backup::Copy(db, file, Backup::IntoLive) != 0);
    QCOMPARE(folder.Scalar(QStringLiteral("select sysParmValue from sysParm")), QStringLiteral("live"));
}

void TestBackup::safetyCopyOncePerSuffixAndDay()
{
    TestDataFolder folder;
    const QString dir = Backup::Folder(QString(), App::ProgramFolder());
    QCOMPARE(dir, App::ProgramFolder() + QStringLiteral("backup/"));
    Backup::Outcome first = Backup::SafetyCopy(folder.Db(), dir, QString::fromLatin1(Backup::kClearMemSuffix));
    QVERIFY(first.copied);
    QCOMPARE(QFileInfo(first.file).fileName(), QStringLiteral("20260228_CLEAR_MEM.bak"));
    Backup::Outcome again = Backup::SafetyCopy(folder.Db(), dir, QString::fromLatin1(Backup::kClearMemSuffix));
    QVERIFY(!again.copied);
    QCOMPARE(again.code, 0);
    Backup::Outcome other = Backup::SafetyCopy(folder.Db(), dir, QString::fromLatin1(Backup::kClearMemTypeSuffix));
    QVERIFY(other.copied);
    QCOMPARE(QDir(dir).entryList(QDir::Files),
             (QStringList{QStringLiteral("20260228_CLEAR_MEM.bak"), QStringLiteral("20260228_CLEAR_MEMTYPE.bak")}));
}

void TestBackup::missingFolderIsCreatedOneLevelOnly()
{
    TestDataFolder folder;
    const QString deep = folder.File(QStringLiteral("no/such/place"));
    const Backup::Outcome out = Backup::Daily(App::DatabasePath(), deep);
    QVERIFY(!out.copied);
    QCOMPARE(out.message, QStringLiteral("创建路径[%1]失败：2").arg(deep));
    QVERIFY(!QDir(deep).exists());

    const QString oneLevel = folder.File(QStringLiteral("bk"));
    const Backup::Outcome ok = Backup::Daily(App::DatabasePath(), oneLevel);
    QVERIFY(ok.copied);
    QVERIFY(ok.message.isEmpty());
    QCOMPARE(ok.file, oneLevel + QStringLiteral("/20260228.bak"));
}

void TestBackup::dailyCopyUsesItsOwnConnection()
{
    TestDataFolder folder;
    // the interface thread holds a write transaction open; the copy still reads the committed state
    QCOMPARE(folder.Db().Execute(QStringLiteral("insert into sysParm(sysParmValue) values('committed')")), 0);
    QCOMPARE(folder.Db().Begin(), 0);
    QCOMPARE(folder.Db().Execute(QStringLiteral("insert into sysParm(sysParmValue) values('pending')")), 0);
    const Backup::Outcome out = Backup::Daily(App::DatabasePath(), folder.File(QStringLiteral("bk")));
    QCOMPARE(folder.Db().Rollback(), 0);
    QCOMPARE(out.code, 0);
    CDBLocal copy;
    copy.SetConnection(out.file);
    const auto rows = copy.Query(QStringLiteral("select group_concat(sysParmValue) from sysParm"));
    QVERIFY(rows);
    QCOMPARE(rows->Cell(1, 0), QStringLiteral("committed"));
}

QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
