// The Debian package as a hall's computer gets it: built with CPack,
// unpacked into a temporary root, started from there.
#include "platform/SingleInstance.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {
// The exit code stays -1 if the tool did not start, crashed or ran out of time, so callers need
// just one test against 0. Said() returns a temporary: use its constData() within the same
// expression and do not keep the pointer.
struct Run {
    int exitCode = -1;
    QString output;  // stdout
    QString errors;  // stderr, and why the tool did not run
    QByteArray Said() const { return (output + errors).toLocal8Bit(); }
};

// Blocks until the tool ends, for at most four minutes. An empty workingFolder leaves the tool in
// the test's own folder.
Run RunTool(const QString& program, const QStringList& arguments, const QString& workingFolder = QString())
{
    QProcess p;
    if (!workingFolder.isEmpty())
        p.setWorkingDirectory(workingFolder);
    p.start(program, arguments);
    Run run;
    if (!p.waitForStarted()) {
        run.errors = program + QStringLiteral(": ") + p.errorString();
        return run;
    }
    p.waitForFinished(240000);
    run.output = QString::fromLocal8Bit(p.readAllStandardOutput());
    run.errors = QString::fromLocal8Bit(p.readAllStandardError());
    // The wait above gave up. What the tool had written so far is already collected; the second
    // wait lets the killed process go before the QProcess object is destroyed.
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished();
        run.errors += QStringLiteral("\n(did not finish)");
        return run;
    }
    // The exit code of a crashed process means nothing and could be 0, so a crash is reported as
    // -1.
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return run;
}

// Every file and link under the folder, relative to it.
QStringList Tree(const QString& folder)
{
    QStringList files;
    // Hidden adds dot files and System adds links that lead nowhere, so a stray one also shows up.
    // Folders themselves are not listed, so an empty folder goes unnoticed.
    QDirIterator it(folder, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    // The iterator promises no order; two lists can be compared because both are sorted.
    files.sort();
    return files;
}
}

// The package is built and unpacked once, in initTestCase(), and the tests share that tree. If
// this step fails, Qt Test skips them all. The tests must leave m_root unchanged, since
// installedFiles() compares its whole content.
class TestInstall : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void packageNamesWhatItNeeds();
    void installedFiles();
    void menuEntryAndMetadataValidate();
    void installedProgramReachesLogin_data();
    void installedProgramReachesLogin();

private:
    QString Installed(const QString& path) const { return m_root.filePath(QStringLiteral("usr/") + path); }

    QTemporaryDir m_work;
    QTemporaryDir m_root;
    QString m_package;
};

void TestInstall::initTestCase()
{
    const QString buildFolder = qEnvironmentVariable("QUILLORY_BUILD_DIR");
    const QString cpack = qEnvironmentVariable("QUILLORY_CPACK");
    QVERIFY2(!buildFolder.isEmpty() && !cpack.isEmpty(), "QUILLORY_BUILD_DIR and QUILLORY_CPACK are set by ctest");
    QVERIFY(m_work.isValid() && m_root.isValid());
    // CPack reads its configuration from the folder it is started in, hence the build folder as
    // working folder. -B sends the package to m_work and so keeps it out of the build tree.
    const Run built = RunTool(cpack, {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("-B"), m_work.path()},
                              buildFolder);
    QVERIFY2(built.exitCode == 0, built.Said().constData());
    const QStringList packages = QDir(m_work.path()).entryList({QStringLiteral("quillory_*.deb")}, QDir::Files);
    // Exactly one match is required, as with two it would be unclear which package the tests are
    // about.
    QVERIFY2(packages.size() == 1, qPrintable(packages.join(u',') + u'\n' + built.output + built.errors));
    m_package = m_work.filePath(packages.first());
    // -x just unpacks the files. It needs no root rights, runs no package scripts and does not
    // look at dependencies.
    const Run unpacked = RunTool(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), m_package, m_root.path()});
    QVERIFY2(unpacked.exitCode == 0, unpacked.Said().constData());
}

void TestInstall::packageNamesWhatItNeeds()
{
    // Prints a single control field. The exit code is not looked at, but a failure gives an empty
    // string, which the comparisons then reject.
    const auto field = [this](const char* name) {
        return RunTool(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), m_package, QString::fromLatin1(name)})
            .output.trimmed();
    };
    QCOMPARE(field("Package"), QStringLiteral("quillory"));
    // the package's version is the one the program reports
    const Run version = RunTool(Installed(QStringLiteral("bin/quillory")), {QStringLiteral("--version")});
    QVERIFY2(version.exitCode == 0, version.Said().constData());
    QCOMPARE(QStringLiteral("quillory ") + field("Version"), version.output.trimmed());

    // Commas separate the dependencies and bars separate alternatives, and both are split. "liba
    // (>= 2), libb | libc" gives three entries, and cutting at the first space below leaves liba,
    // libb and libc. An alternative therefore counts as named.
    const QStringList depends = field("Depends").split(QRegularExpression(QStringLiteral("\\s*[,|]\\s*")));
    const auto names = [&depends] {
        QStringList n;
        for (const QString& d : depends)
            n << d.section(u' ', 0, 0);
        return n;
    }();
    // from the linked libraries, and what is loaded at run time without linking
    for (const char* needed : {"libqt6widgets6", "libqt6multimedia6", "libsqlite3-0", "libsodium23", "libc6",
                               "libqt6gui6", "qt6-qpa-plugins", "gstreamer1.0-plugins-good",
                               "gstreamer1.0-plugins-base", "qt6-translations-l10n"})
        QVERIFY2(names.contains(QString::fromLatin1(needed)), qPrintable(QString::fromLatin1(needed) + u'\n' + depends.join(u',')));
}

void TestInstall::installedFiles()
{
    const QStringList tree = Tree(m_root.path());
    // The list must be complete: the comparison fails on an extra file just as on a missing one,
    // so a newly installed file has to be added here.
    QStringList expected = {QStringLiteral("usr/bin/quillory"),
                            QStringLiteral("usr/share/applications/org.quillory.Quillory.desktop"),
                            QStringLiteral("usr/share/metainfo/org.quillory.Quillory.metainfo.xml"),
                            QStringLiteral("usr/share/icons/hicolor/scalable/apps/quillory.svg")};
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512})
        expected << QStringLiteral("usr/share/icons/hicolor/%1x%1/apps/quillory.png").arg(size);
    // Taken from the source folder, so a new skin is expected without a change here. The check for
    // top.xml catches a wrong or empty source folder, which would otherwise add nothing to the
    // list.
    for (const QString& skin : QDir(QStringLiteral(QUILLORY_SOURCE_DIR "/skin")).entryList({QStringLiteral("*.xml")}, QDir::Files))
        expected << QStringLiteral("usr/share/quillory/skin/") + skin;
    QVERIFY(expected.contains(QStringLiteral("usr/share/quillory/skin/top.xml")));
    expected.sort();
    QCOMPARE(tree, expected);
    QVERIFY(QFileInfo(Installed(QStringLiteral("bin/quillory"))).isExecutable());
    // each size drawn at its size
    for (int size : {16, 48, 256}) {
        // A missing or unreadable image has size 0 x 0 and fails the comparison as well.
        const QImage icon(Installed(QStringLiteral("share/icons/hicolor/%1x%1/apps/quillory.png").arg(size)));
        QCOMPARE(icon.size(), QSize(size, size));
    }
}

void TestInstall::menuEntryAndMetadataValidate()
{
    const QString desktop = Installed(QStringLiteral("share/applications/org.quillory.Quillory.desktop"));
    const Run entry = RunTool(QStringLiteral("desktop-file-validate"), {desktop});
    QVERIFY2(entry.exitCode == 0, entry.Said().constData());
    // With --no-net the links in the metadata are not looked up, so the result does not depend on
    // a network connection.
    const Run metainfo = RunTool(QStringLiteral("appstreamcli"),
                                 {QStringLiteral("validate"), QStringLiteral("--no-net"),
                                  Installed(QStringLiteral("share/metainfo/org.quillory.Quillory.metainfo.xml"))});
    QVERIFY2(metainfo.exitCode == 0, metainfo.Said().constData());

    // the entry starts the installed command with the installed icon, under both names
    QFile file(desktop);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    // Whole lines are compared, so an argument added after the command in Exec would fail here
    // too.
    for (const char* line : {"Name=Quillory", "Name[zh_CN]=Quillory图书管理系统", "Exec=quillory", "Icon=quillory",
                             "Categories=Office;Education;"})
        QVERIFY2(lines.contains(QString::fromUtf8(line)), line);
}

void TestInstall::installedProgramReachesLogin_data()
{
    QTest::addColumn<bool>("withDataDir");
    QTest::newRow("per-user data folder") << false;
    QTest::newRow("fresh --data-dir") << true;
}

void TestInstall::installedProgramReachesLogin()
{
    QFETCH(bool, withDataDir);
    QTemporaryDir home;
    QTemporaryDir elsewhere;
    const QString perUser = home.filePath(QStringLiteral(".local/share/quillory"));
    const QString dataDir = elsewhere.filePath(QStringLiteral("hall/data"));  // not there yet
    const QString expected = withDataDir ? dataDir : perUser;
    const QStringList before = Tree(m_root.path());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    // These variables take precedence over folders derived from HOME. If one were inherited, the
    // program could write to the real user's folders and the per-user path above would be wrong.
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        env.remove(QString::fromLatin1(name));
    // Lets the program open its windows on a machine without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess program;
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(elsewhere.path());
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(Installed(QStringLiteral("bin/quillory")),
                  withDataDir ? QStringList{QStringLiteral("--data-dir"), dataDir} : QStringList());
    QVERIFY(program.waitForStarted());

    // the login window is up once it answers a second copy's call
    const QString database = expected + QStringLiteral("/SYS.mdb");
    QElapsedTimer timer;
    timer.start();
    bool atLogin = false;
    // Ends at the login window, when the program exits, or after 60 seconds. qWait() keeps the
    // event loop running, which is how state() learns that the program has ended.
    while (!atLogin && program.state() == QProcess::Running && timer.elapsed() < 60000) {
        QTest::qWait(100);
        // No call is made until the database file exists. The SingleInstance object is a temporary
        // and is gone after each attempt, so nothing of it is carried into the next round.
        atLogin = QFile::exists(database)
                  && SingleInstance(database).Acquire() == SingleInstance::Result::Activated;
    }
    // Must be read before terminate(), after which the program would have ended in any case. The
    // checks wait until the process is gone, because a failing one returns at once and would leave
    // it running.
    const bool ranOn = program.state() == QProcess::Running;
    program.terminate();
    if (!program.waitForFinished(10000)) {
        program.kill();
        program.waitForFinished();
    }
    QVERIFY2(ranOn, "the program ended before its login window");
    QVERIFY(atLogin);

    QVERIFY(QFileInfo(database).isFile());
    QVERIFY(QFileInfo(expected + QStringLiteral("/cfg.ini")).isFile());
    // nothing beside the executable, nothing anywhere else under the prefix
    QCOMPARE(Tree(m_root.path()), before);
    // Each case checks the place the other one uses. With --data-dir the per-user folder must not
    // appear; without it the start folder must stay empty, which it cannot be in the first case
    // because the data lies beneath it.
    if (withDataDir)
        QVERIFY(!QFileInfo::exists(perUser));
    else
        QCOMPARE(Tree(elsewhere.path()), QStringList());  // nor in the folder it was started from
}

// Supplies the application object and event loop that QTest::qWait() and the QProcess
// notifications depend on.
QTEST_MAIN(TestInstall)
#include "tst_install.moc"
