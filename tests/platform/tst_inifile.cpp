/*
 * Tests reading and writing an ini file, both through the Ini functions, which take path, section
 * and key as text, and through CfgIni, which reads predefined keys with their defaults. Each test
 * gets its own temporary folder, and Path() names a file in it that does not exist until the test
 * creates it. Some tests write through these functions and read back; others lay down raw bytes or
 * compare them, to pin the layout of the file. The last one lets many threads write to the same
 * file.
 */
#include "session/Config.h"
#include "platform/IniFile.h"
#include "common/ThreadHandoff.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

class TestIniFile : public QObject {
    Q_OBJECT
private slots:
    // Replacing the old QTemporaryDir deletes its folder, so nothing written by one test or data
    // row reaches the next.
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }
    void missingFileGivesEveryDefault();
    void writeCreatesFileAndReadsBack();
    void chineseValuesRoundTrip();
    void anyKeyNameRoundTrips_data();
    void anyKeyNameRoundTrips();
    void keepsOtherLinesAndMatchesCaseInsensitively();
    void valueCannotStartANewLine();
    void severalKeysInOneWrite();
    void readAllListsEveryKeyOnce();
    void numbersFollowTheNumericRule();
    void unreadableFileGivesDefaultsAndIsNotOverwritten();
    void concurrentWritersLoseNothing();

private:
    // Just builds the name; a test that wants the file has to create it.
    QString Path() const { return m_dir->filePath(QStringLiteral("cfg.ini")); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestIniFile::missingFileGivesEveryDefault()
{
    const CfgIni cfg(Path());
    QCOMPARE(cfg.Text(Cfg::AppTitle), QStringLiteral("Quillory图书管理系统"));
    QCOMPARE(cfg.Text(Cfg::RepeatLock), QStringLiteral("0"));
    QCOMPARE(cfg.Int(Cfg::DbAutoBk), 1);
    QCOMPARE(cfg.Int(Cfg::WarnExpDays), 30);
    QCOMPARE(cfg.Int(Cfg::SearchPageSize), 50);
    QCOMPARE(cfg.Text(Cfg::WarnBoot), QStringLiteral("N"));
    QCOMPARE(cfg.Decimal(Cfg::HolidayBkAdd), 0.5);
    QCOMPARE(cfg.Int(Cfg::WarnCiKaSettings), 1);
    QCOMPARE(cfg.Int(Cfg::WarnCiKaScan), 1);  // the scan reads what the settings page shows
    QCOMPARE(cfg.Int(Cfg::SysAutoBookId), 1);
    QCOMPARE(cfg.Text(Cfg::SecurityInitialPassword), QStringLiteral("480273"));
    // A login name is not a predefined key, so section, key and fallback are passed in directly,
    // and here the empty fallback comes back.
    QCOMPARE(cfg.Text("login", QStringLiteral("admin"), QString(), Cfg::LoginReadLength), QString());
    QVERIFY(!QFile::exists(Path()));  // reading never creates it
}

void TestIniFile::writeCreatesFileAndReadsBack()
{
    QVERIFY(Ini::Write(Path(), QStringLiteral("repeat"), QStringLiteral("lock"), QStringLiteral("1")));
    QVERIFY(Ini::Write(Path(), QStringLiteral("db"), QStringLiteral("bkPath"), QStringLiteral("/srv/backup/")));
    // The same key again with another value: the existing line has to be replaced, not joined by a
    // second one.
    QVERIFY(Ini::Write(Path(), QStringLiteral("repeat"), QStringLiteral("lock"), QStringLiteral("0")));
    QCOMPARE(Ini::Read(Path(), QStringLiteral("repeat"), QStringLiteral("lock")), QStringLiteral("0"));
    QCOMPARE(Ini::Read(Path(), QStringLiteral("db"), QStringLiteral("bkPath")), QStringLiteral("/srv/backup/"));
    // one entry per key, no leftovers of the atomic replace
    QFile f(Path());
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Reading back would not reveal a doubled key, because Read answers with one value. So the raw
    // bytes are counted.
    QCOMPARE(f.readAll().count("lock="), 1);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("cfg.ini")});
}

void TestIniFile::chineseValuesRoundTrip()
{
    const CfgIni cfg(Path());
    const QString name = QStringLiteral("星光绘本馆（东区）");
    QVERIFY(cfg.Write(Cfg::AppTitle, name));
    QCOMPARE(cfg.Text(Cfg::AppTitle), name);
    QFile f(Path());
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Any reversible encoding would survive the round trip above; the bytes in the file settle
    // which one is used.
    QVERIFY(f.readAll().contains(name.toUtf8()));  // stored as UTF-8 text
}

// Apart from the first, these keys contain characters that mean something in an ini file or would
// be lost by trimming, so they must be escaped on writing and restored on reading.
void TestIniFile::anyKeyNameRoundTrips_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("chinese") << QStringLiteral("张三");
    QTest::newRow("equals") << QStringLiteral("a=b");
    QTest::newRow("brackets") << QStringLiteral("[login]");
    QTest::newRow("comment chars") << QStringLiteral(";x#y");
    QTest::newRow("backslash") << QStringLiteral("dom\\user");
    QTest::newRow("blanks at ends") << QStringLiteral(" bob ");
    QTest::newRow("line break") << QStringLiteral("a\nb");
}

void TestIniFile::anyKeyNameRoundTrips()
{
    QFETCH(QString, key);
    const QString other = QStringLiteral("other");
    // A neighbour in the same section, which has to survive the write of the odd key.
    QVERIFY(Ini::Write(Path(), QStringLiteral("login"), other, QStringLiteral("2000-01-01 00:00:00")));
    QVERIFY(Ini::Write(Path(), QStringLiteral("login"), key, QStringLiteral("2030-05-06 07:08:09")));
    QCOMPARE(Ini::Read(Path(), QStringLiteral("login"), key), QStringLiteral("2030-05-06 07:08:09"));
    QCOMPARE(Ini::Read(Path(), QStringLiteral("login"), other), QStringLiteral("2000-01-01 00:00:00"));
    // the name does not leak into a section or key of its own
    QCOMPARE(Ini::Read(Path(), QStringLiteral("login"), QStringLiteral("a")), QString());
    QCOMPARE(Ini::Read(Path(), QStringLiteral("login"), QStringLiteral("b")), QString());
    QVERIFY(Ini::Remove(Path(), QStringLiteral("login"), key));
    // The fallback is returned only if the key is gone, so this shows that Remove finds the
    // escaped spelling too.
    QCOMPARE(Ini::Read(Path(), QStringLiteral("login"), key, QStringLiteral("gone")), QStringLiteral("gone"));
}

void TestIniFile::keepsOtherLinesAndMatchesCaseInsensitively()
{
    QFile f(Path());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("; written by hand\r\n[Warning]\r\nmem = 7 \r\n\r\n[holiday]\r\nuse=1\r\n");
    f.close();
    // Finds the key despite its spelling in the file and drops the blanks around the value.
    QCOMPARE(CfgIni(Path()).Int(Cfg::WarnMem), 7);
    // The section differs from [Warning] in case only, so the new key must join it instead of
    // opening a second section.
    QVERIFY(Ini::Write(Path(), QStringLiteral("WARNING"), QStringLiteral("BIRTH"), QStringLiteral("3")));
    QVERIFY(Ini::Write(Path(), QStringLiteral("WARNING"), QStringLiteral("MEM"), QStringLiteral("9")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    QVERIFY(text.startsWith("; written by hand\r\n[Warning]\r\n"));
    // The line goes in after the last entry of its section and before the blank line, which keeps
    // separating it from [holiday].
    QVERIFY(text.contains("BIRTH=3\r\n\r\n[holiday]\r\nuse=1"));  // the new key lands in its section
    QCOMPARE(CfgIni(Path()).Int(Cfg::WarnMem), 9);
    QCOMPARE(CfgIni(Path()).Int(Cfg::HolidayUse), 1);
}

void TestIniFile::severalKeysInOneWrite()
{
    QFile f(Path());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[holiday]\r\nuse=1\r\n");
    f.close();
    // an existing key, a new key of an existing section, two keys of a new section
    QVERIFY(Ini::WriteAll(Path(), {{QStringLiteral("holiday"), QStringLiteral("use"), QStringLiteral("0")},
                                   {QStringLiteral("HOLIDAY"), QStringLiteral("mode"), QStringLiteral("1")},
                                   {QStringLiteral("bookedit"), QStringLiteral("price"), QStringLiteral("1")},
                                   {QStringLiteral("bookedit"), QStringLiteral("author"), QStringLiteral("1")},
                                   {QStringLiteral("bookedit"), QStringLiteral("PRICE"), QStringLiteral("0")}}));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // HOLIDAY adds to the existing [holiday]. The price key comes twice: the later entry wins with
    // its value 0 and its spelling PRICE, but stays in the first one's place before author.
    QCOMPARE(f.readAll(), QByteArray("[holiday]\r\nuse=0\r\nmode=1\r\n[bookedit]\r\nPRICE=0\r\nauthor=1\r\n"));
    f.close();
    // a file that cannot be read is left alone, every key unwritten
    QVERIFY(QFile::remove(Path()));
    // A folder under this name makes reading fail. That differs from a missing file, which a write
    // would simply create.
    QVERIFY(QDir().mkpath(Path()));
    QVERIFY(!Ini::WriteAll(Path(), {{QStringLiteral("app"), QStringLiteral("title"), QStringLiteral("x")}}));
    QVERIFY(QFileInfo(Path()).isDir());
}

void TestIniFile::readAllListsEveryKeyOnce()
{
    QVERIFY(Ini::ReadAll(Path()).isEmpty());  // no file yet
    QFile f(Path());
    QVERIFY(f.open(QIODevice::WriteOnly));
    // a comment, a key twice (in two spellings of its section), an escaped name
    f.write("; by hand\r\n[Warning]\r\nmem = 7 \r\n[holiday]\r\nuse=1\r\n[WARNING]\r\nMEM=8\r\n"
            "[login]\r\na\\=b=600\r\n");
    f.close();
    QStringList seen;
    for (const Ini::Entry& e : Ini::ReadAll(Path()))
        seen << e.section + u'/' + e.key + u'=' + e.value;
    // what Read answers for each: the first of a key
    QCOMPARE(seen, (QStringList{QStringLiteral("Warning/mem=7"), QStringLiteral("holiday/use=1"), QStringLiteral("login/a=b=600")}));
    QCOMPARE(Ini::Read(Path(), QStringLiteral("warning"), QStringLiteral("mem")), QStringLiteral("7"));
}

void TestIniFile::valueCannotStartANewLine()
{
    // Written as it is, this value would open a [repeat] section with lock=1. The lookup below
    // must still give the default 0.
    QVERIFY(Ini::Write(Path(), QStringLiteral("app"), QStringLiteral("addr"), QStringLiteral("x\r\n[repeat]\r\nlock=1")));
    QCOMPARE(CfgIni(Path()).Text(Cfg::RepeatLock), QStringLiteral("0"));
}

void TestIniFile::numbersFollowTheNumericRule()
{
    const CfgIni cfg(Path());
    QVERIFY(cfg.Write(Cfg::WarnMem, QStringLiteral("12.5")));
    // The fraction is cut off, so 12.5 reads as 12. Text after the number spoils it altogether: "7
    // days" gives 0, not 7.
    QCOMPARE(cfg.Int(Cfg::WarnMem), 12);
    QVERIFY(cfg.Write(Cfg::WarnMem, QStringLiteral("7 days")));
    QCOMPARE(cfg.Int(Cfg::WarnMem), 0);
}

void TestIniFile::unreadableFileGivesDefaultsAndIsNotOverwritten()
{
    QVERIFY(QDir().mkpath(Path()));  // a folder where the file should be
    QCOMPARE(CfgIni(Path()).Text(Cfg::WarnBoot), QStringLiteral("N"));
    // Without the old content a write could not keep the other lines, so it reports failure and
    // leaves the path alone.
    QVERIFY(!Ini::Write(Path(), QStringLiteral("WARNING"), QStringLiteral("BOOT"), QStringLiteral("Y")));
    QVERIFY(QFileInfo(Path()).isDir());
}

// Writing one key means rewriting the file around it. If two writers started from the same old
// content, the later one would drop the other's key, so they have to take turns.
void TestIniFile::concurrentWritersLoseNothing()
{
    const QString path = Path();
    QList<int> ids;
    for (int i = 0; i < 40; ++i)
        ids << i;
    QList<ThreadHandoff::PoolJob<bool>> writers;
    for (int i : ids)
        writers << ThreadHandoff::RunOnPool(*QThreadPool::globalInstance(), [&path, i] {
            // The result is not looked at here; a lost key shows up in the final loop.
            Ini::Write(path, QStringLiteral("t"), QStringLiteral("k%1").arg(i), QString::number(i));
            // Reads are mixed in so that they overlap with the writes of other threads.
            Ini::Read(path, QStringLiteral("t"), QStringLiteral("k0"));
            return true;
        });
    // The jobs refer to the local variable path, so all of them must have ended before this
    // function returns, and before the values are checked.
    for (const auto& writer : writers)
        writer.Wait();
    for (int i = 0; i < 40; ++i)
        QCOMPARE(Ini::Read(path, QStringLiteral("t"), QStringLiteral("k%1").arg(i)), QString::number(i));
}

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
