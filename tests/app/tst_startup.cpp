#include "OldFiles.h"
#include "TestSupport.h"

#include "app/Startup.h"
#include "common/ThreadHandoff.h"
#include "circulation/CartState.h"
#include "platform/SingleInstance.h"
#include "platform/WindowActivation.h"
#include "shell/CVellumstackDlg.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QThreadPool>
#include <unistd.h>

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void programFolderChoice_data();
    void programFolderChoice();
    void unusableProgramFolderIsNamed();
    void sharedFolderRelativeToTheExecutable();
    void newFolderGetsDatabaseAtCurrentVersion();
    void foreignFileIsRefusedUntouched_data();
    void foreignFileIsRefusedUntouched();
    void failedCreationLeavesNoFile();
    void readOnlyFolderFailsWithoutFile();
    void unwritableDatabaseIsSaid_data();
    void unwritableDatabaseIsSaid();
    void lockedDatabaseIsSaidAndRetried();
    void oldFileOpensUpgraded();
    void failedUpgradeEndsStartup();
    void oneTimeCleanup_data();
    void oneTimeCleanup();
    void mainWindowShowsDefaultTitleWithoutCfg();
    void updaterStartsAndMayTakeOver();
    void secondCopyActivatesTheFirst();
    void secondCopyWithoutWindowGetsNoAnswer();
    void programRunsOncePerDatabase();

private:
    static bool WaitFor(const std::function<bool()>& condition, int ms = 20000);
};

// Tests the condition about every 50 ms until it holds or more than ms milliseconds have passed.
// QTest::qWait keeps this thread's event loop turning between the tests, which a plain sleep would
// not, so objects living here can still react. The condition is tried before the clock is read:
// one that already holds gives true even with ms = 0.
bool TestStartup::WaitFor(const std::function<bool()>& condition, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms)
            return false;
        QTest::qWait(50);
    }
    return true;
}

void TestStartup::programFolderChoice_data()
{
    QTest::addColumn<bool>("option");
    QTest::addColumn<bool>("marker");
    QTest::addColumn<QString>("expected");
    QTest::newRow("--data-dir") << true << false << "option";
    QTest::newRow("--data-dir beside the marker") << true << true << "option";
    QTest::newRow("portable: the marker beside the executable") << false << true << "executable";
    // an installed program, even one run as root, never writes beside itself
    QTest::newRow("installed: no marker") << false << false << "per-user";
}

void TestStartup::programFolderChoice()
{
    QFETCH(bool, option);
    QFETCH(bool, marker);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString executableFolder = dir.filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(executableFolder));
    if (marker) {
        QFile file(executableFolder + QStringLiteral("/portable"));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QString dataDir = dir.filePath(QStringLiteral("data/inner"));
    const QString perUser = dir.filePath(QStringLiteral("home-data"));
    const bool hadDataHome = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    const QByteArray oldDataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", perUser.toLocal8Bit());
    const QString chosen = Startup::ResolveProgramFolder(option ? dataDir : QString(), executableFolder);
    if (hadDataHome)
        qputenv("XDG_DATA_HOME", oldDataHome);
    else
        qunsetenv("XDG_DATA_HOME");
    const QString wanted = expected == QStringLiteral("option")       ? dataDir
                           : expected == QStringLiteral("executable") ? executableFolder
                                                                      : perUser + u'/' + QCoreApplication::applicationName();
    QCOMPARE(chosen, QDir::cleanPath(wanted) + u'/');
    QVERIFY(QFileInfo(chosen).isDir());
    QCOMPARE(QDir(executableFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             marker ? QStringList{QStringLiteral("portable")} : QStringList());
}

void TestStartup::unusableProgramFolderIsNamed()
{
    QTemporaryDir dir;
    // a folder that cannot be made is named (a file stands where its parent should be)
    QFile blocker(dir.filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString impossible = dir.filePath(QStringLiteral("file/data"));
    QString failed;
    QCOMPARE(Startup::ResolveProgramFolder(impossible, dir.path(), &failed), QString());
    QCOMPARE(failed, QDir::toNativeSeparators(impossible));
}

void TestStartup::sharedFolderRelativeToTheExecutable()
{
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("prefix/bin"))));
    // the build folder: nothing installed beside it
    QCOMPARE(Startup::ResolveSharedFolder(dir.filePath(QStringLiteral("prefix/bin"))), QString());
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("prefix/share/quillory/skin"))));
    QCOMPARE(Startup::ResolveSharedFolder(dir.filePath(QStringLiteral("prefix/bin"))),
             dir.filePath(QStringLiteral("prefix/share/quillory/")));
    // a moved prefix takes its files along
    QVERIFY(QDir().rename(dir.filePath(QStringLiteral("prefix")), dir.filePath(QStringLiteral("moved"))));
    QCOMPARE(Startup::ResolveSharedFolder(dir.filePath(QStringLiteral("moved/bin"))),
             dir.filePath(QStringLiteral("moved/share/quillory/")));
}

// TestDataFolder(false) starts without a database, so the first PrepareDatabase has to create one.
// The second call, on a connection of its own, must find that same file.
void TestStartup::newFolderGetsDatabaseAtCurrentVersion()
{
    TestDataFolder folder(false);
    QVERIFY(!QFile::exists(App::DatabasePath()));
    const DbStatus prepared = Startup::PrepareDatabase(folder.Db(), App::DatabasePath(), App::Cfg());
    QVERIFY2(prepared.Ok(), qPrintable(prepared.reason));
    QVERIFY(folder.Db().IsOpen());
    int version = 0;
    // GetVersion returns a result code, 0 for success, and hands the version over through its
    // argument, so both values need a check.
    QCOMPARE(folder.Db().GetVersion(version), 0);
    QCOMPARE(version, 11);
    QCOMPARE(folder.Scalar(QStringLiteral("select count(*) from bookCls")), QStringLiteral("275"));

    // an existing file is opened, not created again
    QCOMPARE(folder.Db().Execute(QStringLiteral("insert into sysParm(sysParmValue) values('mine')")), 0);
    // The first connection is closed before the second opens, so the row inserted above can only
    // come back from the file. A newly made database has no rows in sysParm, so a count of exactly
    // 1 shows that the file was kept.
    folder.Db().Close();
    CDBLocal again;
    QVERIFY(Startup::PrepareDatabase(again, App::DatabasePath(), App::Cfg()).Ok());
    const auto r = again.Query(QStringLiteral("select sysParmValue from sysParm"));
    QVERIFY(r && r->Rows() == 1);
}

void TestStartup::foreignFileIsRefusedUntouched_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("text file") << "text";
    QTest::newRow("empty file") << "empty";
    QTest::newRow("another program's database") << "foreign";
    // it may hold what this program would damage
    QTest::newRow("a newer version of ours") << "newer";
}

// Puts the same file through both routes, PrepareDatabase and then OpenDatabase, and compares its
// bytes after each. A refusal that opened the file for writing and altered its header would show
// up here.
void TestStartup::foreignFileIsRefusedUntouched()
{
    QFETCH(QString, kind);
    TestDataFolder folder(false);
    const QString path = App::DatabasePath();
    if (kind == QStringLiteral("newer")) {
        // A genuine database of this program, so that the version number is the only ground for
        // refusing it.
        CDBLocal newer;
        QVERIFY(Startup::PrepareDatabase(newer, path, App::Cfg()).Ok());
        // 12 is one above the 11 that PrepareDatabase creates, the smallest step that counts as
        // newer.
        QCOMPARE(newer.Execute(QStringLiteral("update DBINFO set VER=12")), 0);
        // Leaving write-ahead mode moves pending changes into the main file. Without this the new
        // version could still sit in the -wal file, and the byte comparison, which reads just the
        // main file, would miss part of the content.
        QCOMPARE(newer.Execute(QStringLiteral("PRAGMA journal_mode=DELETE")), 0);
        QCOMPARE(newer.Close(), 0);
    } else if (kind == QStringLiteral("foreign")) {
        CDBLocal other;
        other.SetConnection(path);
        QCOMPARE(other.CreateFile(), 0);
        QCOMPARE(other.Execute(QStringLiteral("create table notes(x); insert into notes values('mine')")), 0);
    } else {
        // Serves both remaining kinds: opening creates a file of zero bytes, and "text" alone gets
        // content.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        if (kind == QStringLiteral("text"))
            f.write("my shopping list\nbread\nmilk\n");
    }
    const auto bytes = [&path] {
        QFile f(path);
        // The placeholder keeps a file that cannot be read apart from the empty one, which also
        // reads as no bytes.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    };
    const QByteArray before = bytes();

    const DbStatus status = Startup::PrepareDatabase(folder.Db(), path, App::Cfg());
    QVERIFY(!status.Ok());
    QVERIFY(status.reason.contains(QStringLiteral("SYS.mdb")));
    QVERIFY(!folder.Db().IsOpen());
    QCOMPARE(bytes(), before);

    // as start-up shows it: the reason under the program's name, then the end
    Prompt::RecordingPrompt prompt;
    QVERIFY(!Startup::OpenDatabase(folder.Db(), path, App::Cfg()));
    QCOMPARE(prompt.boxes.size(), 1);
    QCOMPARE(prompt.LastTitle(), QStringLiteral("Quillory图书管理系统"));
    QCOMPARE(prompt.LastText(), status.reason);
    QCOMPARE(prompt.boxes.first().icon, Prompt::Icon::Error);
    QCOMPARE(bytes(), before);
    // The refusal comes before a safety copy is taken, so not even the backup folder appears.
    QVERIFY(!QDir(folder.Folder() + QStringLiteral("backup")).exists());
}

void TestStartup::failedCreationLeavesNoFile()
{
    TestDataFolder folder(false);
    // the engine cannot write its journal where a folder takes the name:
    // the file is created, filling it fails
    QVERIFY(QDir(folder.Folder()).mkdir(QStringLiteral("SYS.mdb-journal")));
    // Creation gets halfway here, which is the case to guard: a half-filled file left behind would
    // be refused as foreign or broken at the next start.
    const DbStatus status = Startup::PrepareDatabase(folder.Db(), App::DatabasePath(), App::Cfg());
    QVERIFY(!status.Ok());
    QVERIFY(!status.reason.isEmpty());
    QVERIFY(!folder.Db().IsOpen());
    QVERIFY(!QFile::exists(App::DatabasePath()));
}

void TestStartup::readOnlyFolderFailsWithoutFile()
{
    if (::geteuid() == 0)
        QSKIP("root ignores folder permissions");
    TestDataFolder folder(false);
    // Read and enter without write: the folder can be listed, but no entry can be added to it.
    QFile::setPermissions(folder.Folder(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const DbStatus status = Startup::PrepareDatabase(folder.Db(), App::DatabasePath(), App::Cfg());
    // Write permission returns before the checks, because a failing QVERIFY leaves the function at
    // once and the temporary folder could then not be emptied.
    QFile::setPermissions(folder.Folder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY(!status.Ok());
    QVERIFY(status.reason.contains(QStringLiteral("SYS.mdb")));
    QVERIFY(!QFile::exists(App::DatabasePath()));
}

// The flag says which side stays writable: true locks the file inside an open folder, false locks
// the folder around an open file. The two causes need different wording, hence the expected text
// per row.
void TestStartup::unwritableDatabaseIsSaid_data()
{
    QTest::addColumn<bool>("folderWritable");
    QTest::addColumn<QString>("expected");
    QTest::newRow("read-only file") << true << QStringLiteral("是只读文件，无法写入");
    QTest::newRow("read-only folder") << false << QStringLiteral("数据库所在的文件夹");
}

void TestStartup::unwritableDatabaseIsSaid()
{
    QFETCH(bool, folderWritable);
    QFETCH(QString, expected);
    TestDataFolder folder;
    folder.Db().Close();
    const QString path = App::DatabasePath();
    const auto bytes = [&path] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    };
    const QByteArray before = bytes();
    // Owner, group and others get the same bits, so the result does not depend on which of the
    // three the opening process falls under.
    const auto readable = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    const auto enterable = QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    const auto writable = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    // Exactly one of the two calls grants write access: with folderWritable true the folder gets
    // it and the file loses it, with false the other way round.
    QVERIFY(QFile::setPermissions(folder.Folder(), readable | enterable | (folderWritable ? writable : QFileDevice::Permissions())));
    QVERIFY(QFile::setPermissions(path, readable | (folderWritable ? QFileDevice::Permissions() : writable)));
    DbStatus status;
    // Starts as true so that the later check fails unless the block really stored the state of the
    // connection.
    bool opened = true;
    {
        // Declared first and so destroyed last: the connection is closed while this user still
        // applies, and the permissions are put back only after the block has ended.
        AsOrdinaryUser user;
        CDBLocal db;
        Prompt::RecordingPrompt prompt;
        status = Startup::PrepareDatabase(db, path, App::Cfg());
        opened = db.IsOpen();
        // start-up says it under the program's name and ends
        QVERIFY(!Startup::OpenDatabase(db, path, App::Cfg()));
        // PrepareDatabase ran with the same prompt in place, so a count of 1 also shows that it
        // reports through its status and puts up no box itself.
        QCOMPARE(prompt.boxes.size(), 1);
        QCOMPARE(prompt.boxes.first().icon, Prompt::Icon::Error);
        QCOMPARE(prompt.LastText(), status.reason);
    }
    QVERIFY(QFile::setPermissions(folder.Folder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QVERIFY(!status.Ok());
    QVERIFY2(status.reason.contains(expected), qPrintable(status.reason));
    QVERIFY(!opened);
    QCOMPARE(bytes(), before);
    // nothing of ours is left beside it (the engine may keep its shared-memory files)
    const QStringList left = QDir(folder.Folder()).entryList({QStringLiteral("*")}, QDir::Files | QDir::Hidden)
                                 .filter(QRegularExpression(QStringLiteral("^(?!SYS\\.mdb(-wal|-shm)?$)")));
    // The pattern drops SYS.mdb, SYS.mdb-wal and SYS.mdb-shm and keeps the rest: a leftover
    // SYS.mdb-journal or a temporary copy would be listed in the failure message.
    QVERIFY2(left.isEmpty(), qPrintable(left.join(u',')));
}

namespace {
// Answers start-up's question after the other program let go of the file.
class LetGoThenRetry : public Prompt::Service {
public:
    // Prompt::Install returns the service that was active, and the destructor puts it back. Such
    // objects must therefore end in the reverse order of their creation, as scoped variables do.
    explicit LetGoThenRetry(std::function<void()> letGo) : m_letGo(std::move(letGo)) { m_previous = Prompt::Install(this); }
    ~LetGoThenRetry() override { Prompt::Install(m_previous); }
    // A plain notice is acknowledged and nothing more. For a question the lock is released before
    // Yes is returned, so the file is already free when start-up tries again.
    Prompt::Answer Show(Prompt::Icon, const QString&, const QString& text, bool question) override
    {
        texts.append(text);
        if (!question)
            return Prompt::Answer::Ok;
        m_letGo();
        return Prompt::Answer::Yes;
    }
    QStringList texts;

private:
    std::function<void()> m_letGo;
    // The service to reinstate, held without owning it.
    Prompt::Service* m_previous = nullptr;
};
}

// One lock seen three ways: as the status from PrepareDatabase, as a question answered no, and as
// a question answered yes once the other connection has let go.
void TestStartup::lockedDatabaseIsSaidAndRetried()
{
    TestDataFolder folder;
    const QString path = App::DatabasePath();
    // The journal mode is stored in the file, and leaving write-ahead mode needs the sole
    // connection, so this happens before the second one opens.
    QCOMPARE(folder.Db().Execute(QStringLiteral("PRAGMA journal_mode=DELETE")), 0);
    QCOMPARE(folder.Db().Close(), 0);
    // another program holds the file in the old journal mode, locked
    CDBLocal other;
    other.SetConnection(path);
    // The switch belongs to the class, not to one connection. It is off just while the other
    // program's connection opens and on again before start-up's own is used.
    CDBLocal::UseWriteAheadJournal(false);
    QCOMPARE(other.Open(), 0);
    CDBLocal::UseWriteAheadJournal(true);
    // In the old journal mode an exclusive transaction shuts out readers too. Under a write-ahead
    // journal they would still get in, and start-up would not meet the lock at all.
    QCOMPARE(other.Execute(QStringLiteral("BEGIN EXCLUSIVE")), 0);

    CDBLocal db;
    // 200 ms keeps the test short, since each attempt on the locked file waits this long before
    // giving up.
    db.SetBusyTimeout(200);
    const DbStatus status = Startup::PrepareDatabase(db, path, App::Cfg());
    QCOMPARE(status.code, DbStatus::kInUse);
    QVERIFY2(status.reason.contains(QStringLiteral("正被其他程序使用")) && status.reason.contains(QStringLiteral("SYS.mdb")),
             qPrintable(status.reason));
    QVERIFY(!db.IsOpen());
    {
        // "no" ends start-up with the question as its only box
        Prompt::RecordingPrompt prompt;
        QVERIFY(!Startup::OpenDatabase(db, path, App::Cfg()));
        QCOMPARE(prompt.boxes.size(), 1);
        QVERIFY(prompt.boxes.first().question);
        QVERIFY(prompt.LastText().startsWith(status.reason));
    }
    LetGoThenRetry prompt([&other] {
        QCOMPARE(other.Execute(QStringLiteral("COMMIT")), 0);
        QCOMPARE(other.Close(), 0);
    });
    QVERIFY(Startup::OpenDatabase(db, path, App::Cfg()));
    // One question is enough: the lock went while it was being answered, so the second attempt
    // succeeded.
    QCOMPARE(prompt.texts.size(), 1);
    QVERIFY(db.IsOpen());
    // Changes no row, but it is still a write statement, so success shows that the connection is
    // usable for more than reading.
    QCOMPARE(db.Execute(QStringLiteral("update sysParm set sysParmValue=sysParmValue where 0")), 0);
}

void TestStartup::oldFileOpensUpgraded()
{
    TestDataFolder folder(false);
    // Build returns an error text, empty on success. The file is made at version 1, so the upgrade
    // has to pass through all steps up to 11.
    const QString built = OldFiles::Build(App::DatabasePath(), 1);
    QVERIFY2(built.isEmpty(), qPrintable(built));
    Prompt::RecordingPrompt prompt;
    QVERIFY(Startup::OpenDatabase(folder.Db(), App::DatabasePath(), App::Cfg()));
    QCOMPARE(prompt.boxes.size(), 0);
    QVERIFY(folder.Db().IsOpen());
    int version = 0;
    QCOMPARE(folder.Db().GetVersion(version), 0);
    QCOMPARE(version, 11);
    QCOMPARE(folder.Scalar(QStringLiteral("select count(*) from member")), QString::number(OldFiles::Rows().members));
    // the query indexes of ours are made after the upgrade rebuilt the tables
    QCOMPARE(folder.Scalar(QStringLiteral("select group_concat(name) from (select name from sqlite_master where "
                                          "type='index' and name like 'qy_%' order by name)")),
             QStringLiteral("qy_bookbrow_member,qy_bookbrow_time,qy_liushui_time"));
    const QStringList copies = QDir(folder.Folder() + QStringLiteral("backup")).entryList(QDir::Files);
    // A single copy for the whole climb from 1 to 11, not one per step; its name carries the
    // version the file had before.
    QCOMPARE(copies.size(), 1);
    QVERIFY2(copies.first().endsWith(QStringLiteral("_BEFORE_UPGRADE_v1.bak")), qPrintable(copies.first()));

    // the next start finds the current version: no second copy
    folder.Db().Close();
    CDBLocal again;
    QVERIFY(Startup::OpenDatabase(again, App::DatabasePath(), App::Cfg()));
    // Comparing the names as well as the number would also catch a copy that was replaced by a new
    // one.
    QCOMPARE(QDir(folder.Folder() + QStringLiteral("backup")).entryList(QDir::Files), copies);
}

void TestStartup::failedUpgradeEndsStartup()
{
    TestDataFolder folder(false);
    const QString built = OldFiles::Build(App::DatabasePath(), 5);
    QVERIFY2(built.isEmpty(), qPrintable(built));
    {
        // an index already holds the name of the coupon table that step 5 → 6 creates
        CDBLocal db;
        db.SetConnection(App::DatabasePath());
        // Tables and indexes share one set of names in SQLite, so this index makes the later
        // "create table coupons" fail. The block closes the connection before start-up opens the
        // file.
        QCOMPARE(db.Execute(QStringLiteral("create index coupons on publisher(publish_mc)")), 0);
    }
    Prompt::RecordingPrompt prompt;
    QVERIFY(!Startup::OpenDatabase(folder.Db(), App::DatabasePath(), App::Cfg()));
    QCOMPARE(prompt.boxes.size(), 1);
    QCOMPARE(prompt.LastTitle(), QStringLiteral("提示"));
    QVERIFY2(prompt.LastText().startsWith(QStringLiteral("创建代金券表失败")), qPrintable(prompt.LastText()));
    // The box names the copy taken before the upgrade, so the operator knows what to restore from.
    QVERIFY2(prompt.LastText().contains(QStringLiteral("_BEFORE_UPGRADE_v5.bak")), qPrintable(prompt.LastText()));
    int version = 0;
    QCOMPARE(folder.Db().GetVersion(version), 0);
    // The failing step did not raise the number, so the file still counts as version 5 and the
    // next start would begin with the same step.
    QCOMPARE(version, 5);
}

void TestStartup::oneTimeCleanup_data()
{
    QTest::addColumn<QString>("lock");  // "" = key missing
    QTest::addColumn<bool>("emptied");
    QTest::newRow("missing") << "" << true;
    QTest::newRow("zero") << "0" << true;
    QTest::newRow("one") << "1" << false;
}

// Traced for "missing": two rows are emptied to 0, the key becomes "1", and one more row then
// survives the second call, giving 1. For "one" nothing is deleted: 2, then 3.
void TestStartup::oneTimeCleanup()
{
    QFETCH(QString, lock);
    QFETCH(bool, emptied);
    TestDataFolder folder;
    const CfgIni cfg = App::Cfg();
    // The key is left out, not written as an empty value, so that the absent case is really
    // tested.
    if (!lock.isEmpty())
        QVERIFY(cfg.Write(Cfg::RepeatLock, lock));
    QCOMPARE(folder.Db().Execute(QStringLiteral("insert into BkAsync(as_state) values(0),(0)")), 0);

    Startup::OneTimeCleanup(folder.Db(), cfg);
    QCOMPARE(folder.Scalar(QStringLiteral("select count(*) from BkAsync")), emptied ? QStringLiteral("0") : QStringLiteral("2"));
    QCOMPARE(cfg.Text(Cfg::RepeatLock), QStringLiteral("1"));

    // once done, later starts leave the table alone
    QCOMPARE(folder.Db().Execute(QStringLiteral("insert into BkAsync(as_state) values(0)")), 0);
    Startup::OneTimeCleanup(folder.Db(), cfg);
    QCOMPARE(folder.Scalar(QStringLiteral("select count(*) from BkAsync")), emptied ? QStringLiteral("1") : QStringLiteral("3"));
}

void TestStartup::mainWindowShowsDefaultTitleWithoutCfg()
{
    TestDataFolder folder;
    QVERIFY(!QFile::exists(App::ConfigPath()));
    CartState carts;
    // Reading succeeds although sysParm has no rows yet; the library name is then just empty.
    QVERIFY(carts.ReadLibraryInfo(folder.Db()));
    CVellumstackDlg window({}, &carts);
    QCOMPARE(window.windowTitle(), QStringLiteral("Quillory图书管理系统"));
    QCOMPARE(App::Cfg().Text(Cfg::AppTitle), QStringLiteral("Quillory图书管理系统"));
    // the library name is the hall's own, from its parameters: none yet
    QCOMPARE(window.LibraryName(), QString());
    QCOMPARE(folder.Db().Execute(QStringLiteral("insert into sysParm(sysParmId, sysParmValue) values(2, ?)"),
                                 {QStringLiteral("星光绘本馆")}), 0);
    // a change of the parameters shows at once
    QVERIFY(carts.ReadLibraryInfo(folder.Db()));
    // The window was given the address of carts, so reading the parameters again is enough and the
    // window needs no call of its own.
    QCOMPARE(window.LibraryName(), QStringLiteral("星光绘本馆"));
}

// Walks through the three results in order: no usable updater, an updater running beside the
// program, and an updater that takes over because its marker file is there.
void TestStartup::updaterStartsAndMayTakeOver()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    QCOMPARE(Startup::LaunchUpdater(folder), Startup::UpdaterResult::NotPresent);

    QFile script(folder + QStringLiteral("AutoUpdate"));
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The script writes a log beside itself, which proves that it ran and not merely that a
    // process was launched.
    script.write("#!/bin/sh\necho ran >> \"$(dirname \"$0\")/updater.log\"\n");
    script.close();
    // not executable: not an updater
    QCOMPARE(Startup::LaunchUpdater(folder), Startup::UpdaterResult::NotPresent);
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    QCOMPARE(Startup::LaunchUpdater(folder), Startup::UpdaterResult::Started);
    // The script runs on its own after LaunchUpdater has returned, so its log may appear a little
    // later.
    QVERIFY(WaitFor([&] { return QFile::exists(folder + QStringLiteral("updater.log")); }));

    QFile marker(folder + QStringLiteral("DOWNLOD_FINISH"));
    QVERIFY(marker.open(QIODevice::WriteOnly));
    // The marker stays empty: its presence decides, not its content.
    marker.close();
    QCOMPARE(Startup::LaunchUpdater(folder), Startup::UpdaterResult::TakesOver);
}

void TestStartup::secondCopyActivatesTheFirst()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("SYS.mdb"));
    SingleInstance first(file);
    QCOMPARE(first.Acquire(), SingleInstance::Result::First);
    // Called in the first copy when another one reports. The windows it looks for are made later,
    // so it has to search at the moment of the call.
    first.SetActivationHandler(ActivateTaggedWindow);

    QWidget window;
    window.setProperty("qvTomeKit", 1);
    window.showMinimized();
    QWidget login;  // a re-login over the main window answers first
    login.setProperty("qvTomeKit", 1);
    login.setProperty("qvFolioharbor", 1);
    login.show();
    login.showMinimized();

    // Acquire returns with the first copy's answer, and that copy lives on this thread. Called
    // here directly, it would block the event loop that has to answer it.
    auto second = ThreadHandoff::RunOnPool(*QThreadPool::globalInstance(), [&file] {
        SingleInstance copy(file);
        return copy.Acquire();
    });
    QVERIFY(WaitFor([&] { return second.IsFinished(); }));
    QCOMPARE(second.Result(), SingleInstance::Result::Activated);
    QVERIFY(!login.isMinimized());
    // Just the login window came up; the main window underneath was left alone.
    QVERIFY(!window.isMaximized());
    // With the login window hidden, the next call has to fall through to the main window.
    login.hide();
    // another folder whose database is a link to this one is the same copy
    QFile created(file);
    QVERIFY(created.open(QIODevice::WriteOnly));  // the file exists once the first copy started
    created.close();
    QTemporaryDir linked;
    QVERIFY(QFile::link(file, linked.filePath(QStringLiteral("SYS.mdb"))));
    auto third = ThreadHandoff::RunOnPool(*QThreadPool::globalInstance(), [&linked] {
        SingleInstance copy(linked.filePath(QStringLiteral("SYS.mdb")));
        return copy.Acquire();
    });
    QVERIFY(WaitFor([&] { return third.IsFinished(); }));
    QCOMPARE(third.Result(), SingleInstance::Result::Activated);
    // Minimized before the third copy called, maximized and visible after it.
    QVERIFY(window.isMaximized());
    QVERIFY(window.isVisible());

    // another data folder with its own file is another copy
    QTemporaryDir other;
    SingleInstance elsewhere(other.filePath(QStringLiteral("SYS.mdb")));
    // The file name is the same and the folder differs, so the identity comes from the whole path.
    QCOMPARE(elsewhere.Acquire(), SingleInstance::Result::First);
}

void TestStartup::secondCopyWithoutWindowGetsNoAnswer()
{
    QTemporaryDir dir;
    SingleInstance first(dir.filePath(QStringLiteral("SYS.mdb")));
    QCOMPARE(first.Acquire(), SingleInstance::Result::First);
    first.SetActivationHandler(ActivateTaggedWindow);  // still starting: no tagged window yet
    auto second = ThreadHandoff::RunOnPool(*QThreadPool::globalInstance(), [&dir] {
        SingleInstance copy(dir.filePath(QStringLiteral("SYS.mdb")));
        return copy.Acquire();
    });
    QVERIFY(WaitFor([&] { return second.IsFinished(); }));
    // NoAnswer is kept apart from First: the copy knows that another one holds the database, even
    // though no window could be brought up.
    QCOMPARE(second.Result(), SingleInstance::Result::NoAnswer);
}

void TestStartup::programRunsOncePerDatabase()
{
    const QString binary = qEnvironmentVariable("QUILLORY_BINARY");
    if (binary.isEmpty())
        QSKIP("QUILLORY_BINARY not set");
    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Lets the program create its windows on a machine without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    QProcess first;
    first.setProcessEnvironment(env);
    first.start(binary, {QStringLiteral("--data-dir"), dir.path()});
    QVERIFY(first.waitForStarted());
    // it holds the lock once the one-time clean-up has written cfg.ini; its
    // window is up once it answers a copy's call
    QVERIFY(WaitFor([&] { return QFile::exists(dir.filePath(QStringLiteral("cfg.ini"))); }));
    // Each poll makes a temporary object that is gone again when the expression ends, so the test
    // process keeps no claim on the database between polls.
    QVERIFY(WaitFor([&] {
        return SingleInstance(dir.filePath(QStringLiteral("SYS.mdb"))).Acquire() == SingleInstance::Result::Activated;
    }));

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(binary, {QStringLiteral("--data-dir"), dir.path()});
    QVERIFY(second.waitForFinished(20000));
    // The second copy leaves by itself with a normal exit code, and the first one keeps running.
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);

    QTemporaryDir otherDir;
    QProcess other;
    other.setProcessEnvironment(env);
    other.start(binary, {QStringLiteral("--data-dir"), otherDir.path()});
    QVERIFY(WaitFor([&] { return QFile::exists(otherDir.filePath(QStringLiteral("cfg.ini"))); }));
    QCOMPARE(other.state(), QProcess::Running);

    // a copy that died without cleaning up does not block the next start
    first.kill();
    // The old process must be gone before the next starts. A kill gives it no chance to tidy up,
    // so its lock file can still name the dead process.
    QVERIFY(first.waitForFinished());
    QProcess next;
    next.setProcessEnvironment(env);
    next.start(binary, {QStringLiteral("--data-dir"), dir.path()});
    QVERIFY(next.waitForStarted());
    // Used just to read who holds the lock; the test never takes it.
    QLockFile lock(QDir(QDir::tempPath()).filePath(SingleInstance::KeyFor(dir.filePath(QStringLiteral("SYS.mdb"))) + QStringLiteral(".lock")));
    qint64 holder = 0;
    // Existence of the lock file would prove nothing, since the killed copy may have left one. The
    // process number in it has to be that of the new copy.
    QVERIFY(WaitFor([&] { return lock.getLockInfo(&holder, nullptr, nullptr) && holder == next.processId(); }));

    // A polite request first and a kill after 10 seconds; the last wait makes sure that neither
    // process still uses the files read below.
    for (QProcess* p : {&next, &other}) {
        p->terminate();
        if (!p->waitForFinished(10000))
            p->kill();
        p->waitForFinished();
    }

    // what the first start left behind
    CDBLocal db;
    db.SetConnection(dir.filePath(QStringLiteral("SYS.mdb")));
    int version = 0;
    QCOMPARE(db.GetVersion(version), 0);
    QCOMPARE(version, 11);
    QCOMPARE(CfgIni(dir.filePath(QStringLiteral("cfg.ini"))).Text(Cfg::RepeatLock), QStringLiteral("1"));
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
