/*
 * Exercises the backup code against real SQLite files: copying the live database out and back in,
 * refusing unsuitable sources, and naming the daily, manual, safety and timed copies. The tests
 * work in a TestDataFolder, whose Db() is the open live connection and whose path is
 * App::DatabasePath(). A test runs a copy, then opens the resulting file through a separate
 * CDBLocal, or lists the folder, to see what really reached the disk. The clock is fixed before a
 * test starts, because file names are derived from the date.
 */
#include "TestSupport.h"

#include "common/Clock.h"
#include "db/Backup.h"

#include <QDir>
#include <QFile>
#include <QTest>

class TestBackup : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before a test function, and again for a data row. With the day fixed at 1
    // March 2026, copies named after the previous day become 20260228, which also covers the step
    // back over a month end.
    void init() { Clock::SetNow(QDateTime(QDate(2026, 3, 1), QTime(8, 0))); }
    // Runs after a failed test too, so the fixed time does not leak into the next one.
    void cleanup() { Clock::Reset(); }
    void copyOutAndBackIn();
    void restoreRefusesWhatIsNotOurDatabase_data();
    void restoreRefusesWhatIsNotOurDatabase();
    void failedBackupLeavesNoFileAndSaysSo();
    void safetyCopyOncePerSuffixAndDay();
    void missingFolderIsCreatedOneLevelOnly();
    void manualCopyOncePerDayRewritten();
    void dailyCopyUsesItsOwnConnection();
    void aWriterDoesNotHoldUpTheDailyCopy();
    void restoreTakesAFileOfAnotherPageSize();
    void timedCopiesNeverShareAName();
};

// Copies the live database to a file, changes the live data and restores it. The value must go
// back from 'after' to 'before' on the same open connection.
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
    // bookCls is not written by this test, so its full row count shows that the restore brought
    // whole tables and not just the changed row.
    QCOMPARE(folder.Scalar(QStringLiteral("select count(*) from bookCls")), QStringLiteral("275"));

    // a second backup under the same name (the manual one, twice a day) replaces the first
    QCOMPARE(db.Execute(QStringLiteral("update sysParm set sysParmValue='later'")), 0);
    // The target file already exists here, so this call takes the replacing path.
    QCOMPARE(Backup::Copy(db, file, Backup::FromLive), 0);
    // A connection of its own reads the file. The live one would show 'later' whether or not the
    // copy had been rewritten.
    CDBLocal copy;
    copy.SetConnection(file);
    const auto rows = copy.Query(QStringLiteral("select sysParmValue from sysParm"));
    QVERIFY(rows && rows->Rows() == 1);
    // Rows are numbered from 1 and columns from 0, so this is the first cell.
    QCOMPARE(rows->Cell(1, 0), QStringLiteral("later"));
    QCOMPARE(copy.Close(), 0);
    // The wildcard and the Hidden flag make a journal or temporary file beside the copy show up as
    // an extra entry.
    QCOMPARE(QDir(folder.Folder()).entryList({QStringLiteral("copy.bak*")}, QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("copy.bak")});

    // the live file itself: restoring from it is nothing to do, backing up onto it is refused
    QCOMPARE(Backup::Copy(db, App::DatabasePath(), Backup::IntoLive), 0);
    QVERIFY(Backup::Copy(db, App::DatabasePath(), Backup::FromLive) != 0);
    QCOMPARE(folder.Scalar(QStringLiteral("select sysParmValue from sysParm")), QStringLiteral("later"));
}

// The kind string selects how the test below prepares chosen.bak. The text is the row's name in
// the test log.
void TestBackup::restoreRefusesWhatIsNotOurDatabase_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing file") << "missing";
    QTest::newRow("text file") << "text";
    QTest::newRow("empty file") << "empty";
    QTest::newRow("another program's database") << "foreign";
    // the table list intact, a page of a table damaged
    QTest::newRow("damaged pages") << "damaged";
    QTest::newRow("newer version") << "newer";
}

// Prepares one unsuitable file, tries to restore from it, and checks three things: the call fails
// with a reason, the live data is untouched, and the chosen file is unchanged.
void TestBackup::restoreRefusesWhatIsNotOurDatabase()
{
    QFETCH(QString, kind);
    TestDataFolder folder;
    CDBLocal& db = folder.Db();
    QCOMPARE(db.Execute(QStringLiteral("insert into sysParm(sysParmValue) values('live')")), 0);
    // The number of schema objects serves as a cheap fingerprint. A restore that let the foreign
    // file through would change it, since that file has just one table.
    const QString objects = folder.Scalar(QStringLiteral("select count(*) from sqlite_master"));
    const QString file = folder.File(QStringLiteral("chosen.bak"));
    // A sound SQLite file that lacks this program's tables, so an integrity check alone would
    // accept it.
    if (kind == QStringLiteral("foreign")) {
        CDBLocal other;
        other.SetConnection(file);
        QCOMPARE(other.CreateFile(), 0);
        QCOMPARE(other.Execute(QStringLiteral("create table notes(x); insert into notes values(1)")), 0);
    } else if (kind == QStringLiteral("damaged") || kind == QStringLiteral("newer")) {
        // Both kinds start from a good copy, so the single change made next is the only possible
        // ground for refusal.
        QCOMPARE(Backup::Copy(db, file, Backup::FromLive), 0);
        CDBLocal copy;
        copy.SetConnection(file);
        if (kind == QStringLiteral("newer")) {
            // One above the version 11 that the connection tests expect from a fresh database.
            QCOMPARE(copy.Execute(QStringLiteral("update DBINFO set VER=12")), 0);
            QCOMPARE(copy.Close(), 0);
        } else {
            // 200 rows of 600 bytes make 120,000 bytes, more than the largest SQLite page of
            // 65,536. The table therefore spans several pages and its root page points to others.
            QCOMPARE(copy.Execute(QStringLiteral("create table filler(x); "
                                                 "with recursive n(i) as (select 1 union all select i + 1 from n where i < 200) "
                                                 "insert into filler select randomblob(600) from n")),
                     0);
            const auto root = copy.Query(QStringLiteral("select rootpage from sqlite_master where name='filler'"));
            const auto pageSize = copy.Query(QStringLiteral("pragma page_size"));
            QVERIFY(root && pageSize);
            // SQLite numbers pages from 1, so page n starts at (n - 1) * size. A root page 5 with
            // 4096-byte pages would start at byte 16384.
            const qint64 offset = (root->Cell(1, 0).toLongLong() - 1) * pageSize->Cell(1, 0).toLongLong();
            // The connection must be gone before the raw write below, so that it neither holds
            // changes back nor writes over the damage.
            QCOMPARE(copy.Close(), 0);
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.seek(offset));
            // 64 bytes cover the page's b-tree header. The schema table starts on page 1 and stays
            // readable, so the damage shows only when the table's own pages are checked. The file
            // is closed at the end of this block, before CheckSource reads it.
            f.write(QByteArray(64, '\xA5'));
        }
        // The check must also refuse these two kinds when called on its own, without a restore.
        QCOMPARE(Backup::CheckSource(file) != 0, true);
    } else if (kind != QStringLiteral("missing")) {
        QFile f(file);
        // Opening for writing creates the file with no bytes, which is already the "empty" case.
        // SQLite itself opens a zero-length file as a valid empty database, so a successful open
        // proves nothing there.
        QVERIFY(f.open(QIODevice::WriteOnly));
        if (kind == QStringLiteral("text"))
            f.write(QByteArray(8192, 'x'));
    }
    // The bytes as they were before the attempt, for the comparison at the end. A missing file
    // gives an empty array.
    const QByteArray before = QFile::exists(file) ? [&] { QFile f(file); f.open(QIODevice::ReadOnly); return f.readAll(); }() : QByteArray();

    QString reason;
    QVERIFY(Backup::Copy(db, file, Backup::IntoLive, &reason) != 0);
    QVERIFY(!reason.isEmpty());
    // The reason has to name the file that was picked.
    QVERIFY(reason.contains(QStringLiteral("chosen.bak")));
    // the live database is as it was, and so is the chosen file
    QCOMPARE(folder.Scalar(QStringLiteral("select count(*) from sqlite_master")), objects);
    QCOMPARE(folder.Scalar(QStringLiteral("select sysParmValue from sysParm")), QStringLiteral("live"));
    if (kind == QStringLiteral("missing")) {
        // A restore must not create the file it was asked to read, which a plain SQLite open would
        // do.
        QVERIFY(!QFile::exists(file));
    } else {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }
}

// Makes a copy fail in three ways: an unreadable source, an open transaction, and a target name
// that is taken. After each failure the folder must hold just what it held before.
void TestBackup::failedBackupLeavesNoFileAndSaysSo()
{
    TestDataFolder folder;
    const QString dir = folder.File(QStringLiteral("bk"));
    // Hidden files are listed so that leftovers cannot escape notice. A folder that does not exist
    // gives an empty list.
    const auto filesIn = [](const QString& d) { return QDir(d).entryList(QDir::Files | QDir::Hidden); };

    // a file that reads as no database: no copy, nothing left behind, and why
    const QString broken = folder.File(QStringLiteral("broken.mdb"));
    {
        QFile f(broken);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(8192, 'x'));
    }
    // The 0 allows no waiting for locks.
    const Backup::Outcome failed = Backup::DailyWaiting(broken, dir, 0);
    QVERIFY(failed.code != 0);
    QVERIFY(!failed.copied);
    QVERIFY(failed.message.startsWith(QStringLiteral("数据库自动备份失败")));
    // The message names the file that was to be written. It carries 28 February, the day before
    // the clock's date.
    QVERIFY(failed.message.contains(QStringLiteral("20260228.bak")));
    QCOMPARE(filesIn(dir), QStringList());

    // so the next login of the day makes the real one
    const Backup::Outcome later = Backup::Daily(App::DatabasePath(), dir);
    QVERIFY(later.copied);
    QVERIFY(later.message.isEmpty());
    QCOMPARE(filesIn(dir), QStringList{QStringLiteral("20260228.bak")});
    QVERIFY(QFileInfo(later.file).size() > 0);

    // an empty file left by an earlier version is no backup: it is replaced
    QVERIFY(QFile::remove(later.file));
    // Puts a zero-length file under the very name that the next daily copy will use.
    QFile empty(later.file);
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    QVERIFY(Backup::Daily(App::DatabasePath(), dir).copied);
    QVERIFY(QFileInfo(later.file).size() > 0);

    // a safety copy taken inside an open write on the same connection fails the same way
    CDBLocal& db = folder.Db();
    QCOMPARE(db.Begin(), 0);
    QCOMPARE(db.Execute(QStringLiteral("insert into sysParm(sysParmValue) values('pending')")), 0);
    const Backup::Outcome safety = Backup::SafetyCopy(db, dir, QString::fromLatin1(Backup::kClearMemSuffix));
    // Rolled back before the checks, because a failing QVERIFY returns at once and would leave the
    // transaction open. The copy further down also needs the connection free, so that only the
    // name can stop it.
    QCOMPARE(db.Rollback(), 0);
    QVERIFY(!safety.copied);
    QVERIFY(safety.message.startsWith(QStringLiteral("数据库备份失败")));
    QCOMPARE(filesIn(dir), QStringList{QStringLiteral("20260228.bak")});

    // the final name cannot be written (a folder holds it): no temporary file stays behind
    QVERIFY(QDir(dir).mkdir(QStringLiteral("taken.bak")));
    QString reason;
    QVERIFY(Backup::Copy(db, QDir(dir).filePath(QStringLiteral("taken.bak")), Backup::FromLive, &reason) != 0);
    QVERIFY(!reason.isEmpty());
    QCOMPARE(filesIn(dir), QStringList{QStringLiteral("20260228.bak")});
}

// A safety copy is made once for a suffix and day. A second request with the same suffix makes no
// copy, while another suffix gets its own file.
void TestBackup::safetyCopyOncePerSuffixAndDay()
{
    TestDataFolder folder;
    const QString dir = Backup::Folder(QString(), App::ProgramFolder());
    // The folder comes back with a trailing slash, so a file name can be appended directly.
    QCOMPARE(dir, App::ProgramFolder() + QStringLiteral("backup/"));
    Backup::Outcome first = Backup::SafetyCopy(folder.Db(), dir, QString::fromLatin1(Backup::kClearMemSuffix));
    QVERIFY(first.copied);
    QCOMPARE(QFileInfo(first.file).fileName(), QStringLiteral("20260228_CLEAR_MEM.bak"));
    Backup::Outcome again = Backup::SafetyCopy(folder.Db(), dir, QString::fromLatin1(Backup::kClearMemSuffix));
    QVERIFY(!again.copied);
    // A skipped copy is no error: code is 0 although copied is false. A caller that needs to tell
    // the two apart must look at copied.
    QCOMPARE(again.code, 0);
    Backup::Outcome other = Backup::SafetyCopy(folder.Db(), dir, QString::fromLatin1(Backup::kClearMemTypeSuffix));
    QVERIFY(other.copied);
    // The list is sorted by name, and the dot in CLEAR_MEM.bak comes before the T of
    // CLEAR_MEMTYPE.
    QCOMPARE(QDir(dir).entryList(QDir::Files),
             (QStringList{QStringLiteral("20260228_CLEAR_MEM.bak"), QStringLiteral("20260228_CLEAR_MEMTYPE.bak")}));
}

// A missing last folder is created, but a path whose parents are missing too is refused with a
// message.
void TestBackup::missingFolderIsCreatedOneLevelOnly()
{
    TestDataFolder folder;
    const QString deep = folder.File(QStringLiteral("no/such/place"));
    const Backup::Outcome out = Backup::Daily(App::DatabasePath(), deep);
    QVERIFY(!out.copied);
    // Compared as a whole, so the wording, the path and the closing number are all fixed by this
    // test.
    QCOMPARE(out.message, QStringLiteral("创建路径[%1]失败：2").arg(deep));
    QVERIFY(!QDir(deep).exists());

    const QString oneLevel = folder.File(QStringLiteral("bk"));
    const Backup::Outcome ok = Backup::Daily(App::DatabasePath(), oneLevel);
    QVERIFY(ok.copied);
    QVERIFY(ok.message.isEmpty());
    // The folder was given without a trailing slash, and the separator is added.
    QCOMPARE(ok.file, oneLevel + QStringLiteral("/20260228.bak"));
}

// The manual copy is rewritten when repeated on the same day, unlike the safety copy, which is
// then skipped.
void TestBackup::manualCopyOncePerDayRewritten()
{
    TestDataFolder folder;
    // the default folder does not exist yet: the copy makes it
    const QString dir = Backup::Folder(QString(), App::ProgramFolder());
    QVERIFY(!QDir(dir).exists());
    Backup::Outcome first = Backup::Manual(folder.Db(), dir);
    QVERIFY2(first.copied, qPrintable(first.message));
    // Carries the clock's own day, 1 March, where the daily and safety copies carry the day
    // before.
    QCOMPARE(QFileInfo(first.file).fileName(), QStringLiteral("manual_20260301.bak"));
    QCOMPARE(folder.Db().Execute(QStringLiteral("insert into member(mem_xm) values('后来')")), 0);
    // twice a day: the same file, holding the later state
    Backup::Outcome again = Backup::Manual(folder.Db(), dir);
    QVERIFY(again.copied);
    QCOMPARE(again.file, first.file);
    QCOMPARE(QDir(dir).entryList(QDir::Files), QStringList{QStringLiteral("manual_20260301.bak")});
    CDBLocal copy;
    copy.SetConnection(again.file);
    QCOMPARE(copy.Open(), 0);
    // The member was added after the first copy, so finding it proves that the file was written
    // again.
    QCOMPARE(copy.Query(QStringLiteral("select count(*) from member where mem_xm='后来'"))->Cell(1, 0), QStringLiteral("1"));
    copy.Close();
}

// Daily is given a path and not a connection, so the pending row of the open transaction is
// invisible to it.
void TestBackup::dailyCopyUsesItsOwnConnection()
{
    TestDataFolder folder;
    // the interface thread holds a write transaction open; the copy still reads the committed state
    QCOMPARE(folder.Db().Execute(QStringLiteral("insert into sysParm(sysParmValue) values('committed')")), 0);
    QCOMPARE(folder.Db().Begin(), 0);
    QCOMPARE(folder.Db().Execute(QStringLiteral("insert into sysParm(sysParmValue) values('pending')")), 0);
    const Backup::Outcome out = Backup::Daily(App::DatabasePath(), folder.File(QStringLiteral("bk")));
    // Ends the transaction before the first check that could leave the function.
    QCOMPARE(folder.Db().Rollback(), 0);
    QCOMPARE(out.code, 0);
    CDBLocal copy;
    copy.SetConnection(out.file);
    const auto rows = copy.Query(QStringLiteral("select group_concat(sysParmValue) from sysParm"));
    QVERIFY(rows);
    // One joined value tests both sides: with the pending row it would read "committed,pending",
    // without the first it would be empty.
    QCOMPARE(rows->Cell(1, 0), QStringLiteral("committed"));
}

// Another counter in the middle of its work: the daily copy does not wait
// for it (no waiting allowed at all here) and holds what was committed.
void TestBackup::aWriterDoesNotHoldUpTheDailyCopy()
{
    TestDataFolder folder;
    QCOMPARE(folder.Db().Execute(QStringLiteral("insert into sysParm(sysParmValue) values('committed')")), 0);
    // A second connection to the same file plays the part of the other program.
    CDBLocal writer;
    writer.SetConnection(App::DatabasePath());
    QCOMPARE(writer.Open(), 0);
    // In WAL mode, which the restore test below confirms for the live file, an exclusive
    // transaction still lets readers in. With a rollback journal it would shut them out and the
    // copy would fail.
    QCOMPARE(writer.Execute(QStringLiteral("BEGIN EXCLUSIVE")), 0);
    QCOMPARE(writer.Execute(QStringLiteral("insert into sysParm(sysParmValue) values('open')")), 0);
    const QString dir = folder.File(QStringLiteral("bk"));
    const Backup::Outcome out = Backup::DailyWaiting(App::DatabasePath(), dir, 0);
    QVERIFY2(out.copied, qPrintable(out.message));
    // Committed only after the copy was made, so the live file gains 'open' while the copy must
    // not have it.
    QCOMPARE(writer.Execute(QStringLiteral("COMMIT")), 0);

    CDBLocal copy;
    copy.SetConnection(out.file);
    const auto rows = copy.Query(QStringLiteral("select group_concat(sysParmValue) from sysParm where sysParmValue in ('committed','open')"));
    QVERIFY(rows && rows->Rows() == 1);
    QCOMPARE(rows->Cell(1, 0), QStringLiteral("committed"));
    QCOMPARE(copy.Close(), 0);
    // one plain file, as before
    QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("20260228.bak")});
}

// An older file may have smaller pages than the live one in its journal
// mode allows a copy from: the restore still takes it.
void TestBackup::restoreTakesAFileOfAnotherPageSize()
{
    TestDataFolder folder;
    const QString file = folder.File(QStringLiteral("old.bak"));
    {
        CDBLocal old;
        old.SetConnection(file);
        QCOMPARE(old.CreateFile(), 0);
        QCOMPARE(old.Execute(QStringLiteral("PRAGMA page_size=1024;")), 0);
        QCOMPARE(old.CreateDatabase(), 0);
        QCOMPARE(old.Execute(QStringLiteral("insert into sysParm(sysParmValue) values('from the old file')")), 0);
        // Closed first, so the restore reads a finished file that no connection holds.
        QCOMPARE(old.Close(), 0);
    }
    QString reason;
    QCOMPARE(Backup::Copy(folder.Db(), file, Backup::IntoLive, &reason), 0);
    QCOMPARE(reason, QString());
    QCOMPARE(folder.Scalar(QStringLiteral("select count(*) from sysParm where sysParmValue='from the old file'")),
             QStringLiteral("1"));
    // The live database must still be in WAL mode afterwards, since letting readers and a writer
    // work side by side depends on it.
    QCOMPARE(folder.Scalar(QStringLiteral("PRAGMA journal_mode")), QStringLiteral("wal"));
}

// Two copies with the same suffix and the same second must both survive. The second gets _2
// appended to its name.
void TestBackup::timedCopiesNeverShareAName()
{
    TestDataFolder folder;
    const QString dir = folder.File(QStringLiteral("bk"));
    // The time is passed in, so the names show 09:30:15 and not the 8:00 set in init.
    const QDateTime now(QDate(2026, 3, 1), QTime(9, 30, 15));
    const Backup::Outcome first = Backup::TimedCopy(folder.Db(), dir, QStringLiteral("_X"), now);
    QCOMPARE(folder.Db().Execute(QStringLiteral("insert into sysParm(sysParmValue) values('between')")), 0);
    const Backup::Outcome second = Backup::TimedCopy(folder.Db(), dir, QStringLiteral("_X"), now);
    QVERIFY(first.copied && second.copied);
    QCOMPARE(QDir(dir).entryList(QDir::Files),
             (QStringList{QStringLiteral("20260301_093015_X.bak"), QStringLiteral("20260301_093015_X_2.bak")}));
    // each holds the database as it was when it was made
    CDBLocal copy;
    copy.SetConnection(second.file);
    const auto rows = copy.Query(QStringLiteral("select count(*) from sysParm where sysParmValue='between'"));
    QVERIFY(rows);
    QCOMPARE(rows->Cell(1, 0), QStringLiteral("1"));
}

// Supplies a main function without a GUI, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
