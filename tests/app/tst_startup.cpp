#include "TestSupport.h"

#include "app/Startup.h"
#include "platform/SingleInstance.h"
#include "platform/WindowActivation.h"
#include "shell/CVellumstackDlg.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLockFile>
#include <QProcess>
#include <QTest>
#include <QtConcurrent>

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void programFolderChoice();
    void newFolderGetsDatabaseAtCurrentVersion();
    void oneTimeCleanup_data();
    void oneTimeCleanup();
    void mainWindowShowsDefaultTitleWithoutCfg();
    void updaterStartsAndMayTakeOver();
    void secondCopyActivatesTheFirst();
    void secondCopyWithoutWindowGetsNoAnswer();
    void programRunsOncePerDataFolder();

private:
    static bool WaitFor(const std::function<bool()>& condition, int ms = 20000);
};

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

void TestStartup::programFolderChoice()
{
    QTemporaryDir dir;
    const QString option = dir.filePath(QStringLiteral("data/inner"));
    const QString chosen = Startup::ResolveProgramFolder(option, dir.path());
    QCOMPARE(chosen, QDir::cleanPath(option) + u'/');
    QVERIFY(QFileInfo(chosen).isDir());
    // without the option a writable executable folder is a portable installation
    QCOMPARE(Startup::ResolveProgramFolder(QString(), dir.path()), dir.path() + u'/');
}

void TestStartup::newFolderGetsDatabaseAtCurrentVersion()
{
    TestDataFolder folder(false);
    QVERIFY(!QFile::exists(App::DatabasePath()));
    QCOMPARE(Startup::PrepareDatabase(folder.Db(), App::DatabasePath(), App::Cfg()), 0);
    QVERIFY(folder.Db().IsOpen());
    int version = 0;
    QCOMPARE(folder.Db().GetVersion(version), 0);
    QCOMPARE(version, 11);
    QCOMPARE(folder.Scalar(QStringLiteral("select count(*) from bookCls")), QStringLiteral("275"));

    // an existing file is opened, not created again
    QCOMPARE(folder.Db().Execute(QStringLiteral("insert into sysParm(sysParmValue) values('mine')")), 0);
    folder.Db().Close();
    CDBLocal again;
    QCOMPARE(Startup::PrepareDatabase(again, App::DatabasePath(), App::Cfg()), 0);
    const auto r = again.Query(QStringLiteral("select sysParmValue from sysParm"));
    QVERIFY(r && r->Rows() == 1);
}

void TestStartup::oneTimeCleanup_data()
{
    QTest::addColumn<QString>("lock");  // "" = key missing
    QTest::addColumn<bool>("emptied");
    QTest::newRow("missing") << "" << true;
    QTest::newRow("zero") << "0" << true;
    QTest::newRow("one") << "1" << false;
}

void TestStartup::oneTimeCleanup()
{
    QFETCH(QString, lock);
    QFETCH(bool, emptied);
    TestDataFolder folder;
    const CfgIni cfg = App::Cfg();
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
    CVellumstackDlg window;
    QCOMPARE(window.windowTitle(), QStringLiteral("Quillory图书管理系统"));
    QCOMPARE(App::Cfg().Text(Cfg::AppTitle), QStringLiteral("Quillory图书管理系统"));
    // the library name is the hall's own, from its parameters: none yet
    QCOMPARE(window.LibraryName(), QString());
    QCOMPARE(folder.Db().Execute(QStringLiteral("insert into sysParm(sysParmId, sysParmValue) values(2, ?)"),
                                 {QStringLiteral("星光绘本馆")}), 0);
    CVellumstackDlg named;
    QCOMPARE(named.LibraryName(), QStringLiteral("星光绘本馆"));
}

void TestStartup::updaterStartsAndMayTakeOver()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    QCOMPARE(Startup::LaunchUpdater(folder), Startup::UpdaterResult::NotPresent);

    QFile script(folder + QStringLiteral("AutoUpdate"));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\necho ran >> \"$(dirname \"$0\")/updater.log\"\n");
    script.close();
    // not executable: not an updater
    QCOMPARE(Startup::LaunchUpdater(folder), Startup::UpdaterResult::NotPresent);
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    QCOMPARE(Startup::LaunchUpdater(folder), Startup::UpdaterResult::Started);
    QVERIFY(WaitFor([&] { return QFile::exists(folder + QStringLiteral("updater.log")); }));

    QFile marker(folder + QStringLiteral("DOWNLOD_FINISH"));
    QVERIFY(marker.open(QIODevice::WriteOnly));
    marker.close();
    QCOMPARE(Startup::LaunchUpdater(folder), Startup::UpdaterResult::TakesOver);
}

void TestStartup::secondCopyActivatesTheFirst()
{
    QTemporaryDir dir;
    SingleInstance first(dir.path());
    QCOMPARE(first.Acquire(), SingleInstance::Result::First);
    first.SetActivationHandler(ActivateTaggedWindow);

    QWidget window;
    window.setProperty("qvTomeKit", 1);
    window.showMinimized();
    QWidget login;  // a re-login over the main window answers first
    login.setProperty("qvTomeKit", 1);
    login.setProperty("qvFolioharbor", 1);
    login.show();
    login.showMinimized();

    QFuture<SingleInstance::Result> second = QtConcurrent::run([&dir] {
        SingleInstance copy(dir.path());
        return copy.Acquire();
    });
    QVERIFY(WaitFor([&] { return second.isFinished(); }));
    QCOMPARE(second.result(), SingleInstance::Result::Activated);
    QVERIFY(!login.isMinimized());
    QVERIFY(!window.isMaximized());
    login.hide();
    QFuture<SingleInstance::Result> third = QtConcurrent::run([&dir] {
        SingleInstance copy(dir.path());
        return copy.Acquire();
    });
    QVERIFY(WaitFor([&] { return third.isFinished(); }));
    QCOMPARE(third.result(), SingleInstance::Result::Activated);
    QVERIFY(window.isMaximized());
    QVERIFY(window.isVisible());

    // another data folder is another copy
    QTemporaryDir other;
    SingleInstance elsewhere(other.path());
    QCOMPARE(elsewhere.Acquire(), SingleInstance::Result::First);
}

void TestStartup::secondCopyWithoutWindowGetsNoAnswer()
{
    QTemporaryDir dir;
    SingleInstance first(dir.path());
    QCOMPARE(first.Acquire(), SingleInstance::Result::First);
    first.SetActivationHandler(ActivateTaggedWindow);  // still starting: no tagged window yet
    QFuture<SingleInstance::Result> second = QtConcurrent::run([&dir] {
        SingleInstance copy(dir.path());
        return copy.Acquire();
    });
    QVERIFY(WaitFor([&] { return second.isFinished(); }));
    QCOMPARE(second.result(), SingleInstance::Result::NoAnswer);
}

void TestStartup::programRunsOncePerDataFolder()
{
    const QString binary = qEnvironmentVariable("QUILLORY_BINARY");
    if (binary.isEmpty())
        QSKIP("QUILLORY_BINARY not set");
    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    QProcess first;
    first.setProcessEnvironment(env);
    first.start(binary, {QStringLiteral("--data-dir"), dir.path()});
    QVERIFY(first.waitForStarted());
    // up and running once the one-time clean-up has written cfg.ini
    QVERIFY(WaitFor([&] { return QFile::exists(dir.filePath(QStringLiteral("cfg.ini"))); }));
    QTest::qWait(300);

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(binary, {QStringLiteral("--data-dir"), dir.path()});
    QVERIFY(second.waitForFinished(20000));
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
    QVERIFY(first.waitForFinished());
    QProcess next;
    next.setProcessEnvironment(env);
    next.start(binary, {QStringLiteral("--data-dir"), dir.path()});
    QVERIFY(next.waitForStarted());
    QLockFile lock(QDir(QDir::tempPath()).filePath(SingleInstance::KeyFor(dir.path()) + QStringLiteral(".lock")));
    qint64 holder = 0;
    QVERIFY(WaitFor([&] { return lock.getLockInfo(&holder, nullptr, nullptr) && holder == next.processId(); }));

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
