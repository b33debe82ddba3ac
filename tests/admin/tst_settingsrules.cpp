/*
 * Tests the rules behind the settings pages without a dialog: loading and saving the two forms,
 * and logging the difference between two snapshots. Each test has its own database and a separate
 * settings.ini passed in as an argument, so the program's shared configuration is left alone.
 * SaveLibrary checks the form first, then writes the sysParm rows and then the ini file; the
 * failure tests depend on that order. Qt runs each slot ending in _data first and the test of the
 * same name once per row.
 */
#include "TestSupport.h"

#include "admin/SettingsRules.h"
#include "audit/AuditLog.h"
#include "session/Config.h"
#include "session/Permissions.h"
#include "session/SysParmStore.h"

#include <QDir>
#include <QFile>
#include <QTest>

// The system settings' saves over a file and a cfg.ini of their own: what is
// refused writes nothing, what is saved lands in both.
class TestSettingsRules : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        m_folder = std::make_unique<TestDataFolder>();
        // Only the path is settled here. The file does not exist until something is written, which
        // lets the tests take its absence as proof that nothing was.
        m_cfg = std::make_unique<CfgIni>(m_folder->File(QStringLiteral("settings.ini")));
        // Serves both as the rows in the database and as the earlier state handed to SaveLibrary,
        // so a comparison with it shows whether a row changed.
        m_kept = {{2, QStringLiteral("老馆")}, {3, QStringLiteral("某省.某市.某区")}, {4, QStringLiteral("王")},
                  {5, QStringLiteral("123")}};
        QVERIFY(SysParmStore(Db()).WriteRows(m_kept));
    }
    void cleanup()
    {
        m_cfg.reset();
        m_folder.reset();
    }

    void remindersRoundTrip();
    void refusalsWriteNothing_data();
    void refusalsWriteNothing();
    void savedInBothPlaces_data();
    void savedInBothPlaces();
    void aFailedWriteIsNamed();
    void aSaveLogsWhatItChanged_data();
    void aSaveLogsWhatItChanged();

private:
    CDBLocal& Db() { return m_folder->Db(); }
    QMap<int, QString> Rows()
    {
        QMap<int, QString> rows;
        // QVERIFY contains a plain return, which does not compile in a function with a result, so
        // it sits in a lambda. A failed read is still reported, but the function goes on and
        // returns the map as it is.
        [&] { QVERIFY(SysParmStore(Db()).ReadAll(rows)); }();
        return rows;
    }
    LibraryForm Form()
    {
        // A form that passes the checks and differs from the kept rows in the name alone. With no
        // start date stored, the date given here becomes the holiday's first day.
        LibraryForm f = SettingsRules::ReadLibrary(*m_cfg, m_kept, QDate(2026, 12, 14));
        f.name = QStringLiteral("新馆");
        return f;
    }
    static constexpr quint32 kAll = 0xFFFFFFFFu;

    std::unique_ptr<TestDataFolder> m_folder;
    std::unique_ptr<CfgIni> m_cfg;
    QMap<int, QString> m_kept;
};

void TestSettingsRules::remindersRoundTrip()
{
    // There is no file yet, so these values are the defaults.
    ReminderForm f = SettingsRules::ReadReminders(*m_cfg);
    QCOMPARE(f.countCardBelow, QStringLiteral("1"));  // missing: 1, as the scan uses
    QCOMPARE(f.memberDays, QStringLiteral("0"));
    QCOMPARE(f.renewalDays, 30);
    QVERIFY(!f.atStart);
    f.memberDays = QStringLiteral("7");
    f.countCardBelow = QStringLiteral("3");
    f.atStart = true;
    f.renewalDays = 45;
    const Notice n = SettingsRules::SaveReminders(f, *m_cfg);
    QCOMPARE(n.text, QStringLiteral("提醒设置保存成功，下次将按照新设置参数提醒您！"));
    QCOMPARE(m_cfg->Int(Cfg::WarnCiKaScan), 3);
    // This switch is stored as the letter Y, unlike the library form's switches, which are stored
    // as 0 and 1.
    QCOMPARE(m_cfg->Text(Cfg::WarnBoot), QStringLiteral("Y"));
    const ReminderForm again = SettingsRules::ReadReminders(*m_cfg);
    QCOMPARE(again.memberDays, QStringLiteral("7"));
    QCOMPARE(again.renewalDays, 45);
}

void TestSettingsRules::refusalsWriteNothing_data()
{
    // Says what the test spoils in an otherwise valid form: 0 the right, 1 the four texts, 2 the
    // raise, 3 the dates.
    QTest::addColumn<int>("damage");
    QTest::addColumn<QString>("text");
    QTest::newRow("no right") << 0 << "你没有权限进行此操作";
    // The check does not stop at the first empty field: the messages for name, address, contact
    // and phone are joined into one text, each between line breaks.
    QTest::newRow("four empty fields, one message in order")
        << 1
        << "\r\n馆名不能为空，请填写真实的馆名\r\n\r\n地址不能为空 请以 xxx省.xxx市.xxx区 的形式填写地址\r\n"
           "\r\n联系人不能为空\r\n\r\n电话非常重要，将会作为您馆的唯一标识，请认真填写\r\n";
    QTest::newRow("negative raise") << 2 << "临时增加不能小于0";
    // the changed name is not written before the date check refuses
    QTest::newRow("start after end") << 3 << "开始时间晚于结束时间";
}

void TestSettingsRules::refusalsWriteNothing()
{
    QFETCH(int, damage);
    QFETCH(QString, text);
    LibraryForm f = Form();
    quint32 permission = kAll;
    if (damage == 0)
        permission &= ~Perm::SaveLibraryInfo;
    if (damage == 1)
        f.name = f.address = f.contact = f.phone = QString();
    if (damage == 2)
        f.raise = -0.5;
    if (damage == 3) {
        // The period is only a day the wrong way round, from the 20th to the 19th, with the raise
        // switched on.
        f.holidayOn = true;
        f.from = QDate(2026, 12, 20);
        f.to = QDate(2026, 12, 19);
    }
    const auto out = SettingsRules(Db()).SaveLibrary(f, m_kept, permission, *m_cfg);
    QVERIFY(!out.done);
    QCOMPARE(out.Message().text, text);
    QCOMPARE(Rows(), m_kept);
    // Looks for the file and not at its contents, since a single key written would have created
    // it.
    QVERIFY(!QFile::exists(m_cfg->Path()));
}

void TestSettingsRules::savedInBothPlaces_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<double>("raise");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("bkAdd");
    QTest::newRow("倍") << 0 << 0.5 << "0" << "0.50";
    // For unit 1 the raise of 0.5 becomes 1.0 and is stored as "1.00"; the unit's number itself is
    // stored as the mode.
    QTest::newRow("本") << 1 << SettingsRules::RaiseForUnit(0.5, 1) << "1" << "1.00";
}

void TestSettingsRules::savedInBothPlaces()
{
    QFETCH(int, unit);
    QFETCH(double, raise);
    QFETCH(QString, mode);
    QFETCH(QString, bkAdd);
    LibraryForm f = Form();
    f.unit = unit;
    f.raise = raise;
    f.holidayOn = true;
    // Only the end is set. The start expected below, 2026-12-14, comes from the date used in
    // Form().
    f.to = QDate(2026, 12, 31);
    f.needPrice = true;
    const auto out = SettingsRules(Db()).SaveLibrary(f, m_kept, kAll, *m_cfg);
    QVERIFY(out.done);
    QCOMPARE(out.Message().text, QStringLiteral("保存成功"));
    QCOMPARE(out.record.value(2), QStringLiteral("新馆"));
    QCOMPARE(Rows().value(2), QStringLiteral("新馆"));
    QCOMPARE(m_cfg->Text(Cfg::AppTitle), QStringLiteral("新馆"));
    QCOMPARE(m_cfg->Text(Cfg::HolidayMode), mode);
    QCOMPARE(m_cfg->Text(Cfg::HolidayBkAdd), bkAdd);
    QCOMPARE(m_cfg->Text(Cfg::HolidayFrom), QStringLiteral("2026-12-14"));
    QCOMPARE(m_cfg->Text(Cfg::HolidayTo), QStringLiteral("2026-12-31"));
    QCOMPARE(m_cfg->Text(Cfg::HolidayUse), QStringLiteral("1"));
    QCOMPARE(m_cfg->Text(Cfg::EditPrice), QStringLiteral("1"));
    QCOMPARE(m_cfg->Text(Cfg::EditAuthor), QStringLiteral("0"));
    // A raise that is large enough stays as it is, 1.5 for unit 1, and unit 0 also accepts 0.5.
    QCOMPARE(SettingsRules::RaiseForUnit(1.5, 1), 1.5);
    QCOMPARE(SettingsRules::RaiseForUnit(0.5, 0), 0.5);
}

void TestSettingsRules::aFailedWriteIsNamed()
{
    // the rows cannot be written: cfg.ini is left alone too
    QCOMPARE(Db().Execute(QStringLiteral(
                 "CREATE TEMP TRIGGER boom BEFORE INSERT ON sysparm BEGIN SELECT RAISE(ABORT,'boom'); END;")),
             0);
    // The trigger aborts the insert into sysparm, so the save fails at its first write. Being a
    // TEMP trigger it exists on this connection only, so the rules must work on the same Db().
    auto out = SettingsRules(Db()).SaveLibrary(Form(), m_kept, kAll, *m_cfg);
    QVERIFY(!out.done);
    QVERIFY(out.Message().text.startsWith(QStringLiteral("书馆资料保存失败")));
    QCOMPARE(Rows(), m_kept);
    QVERIFY(!QFile::exists(m_cfg->Path()));
    // Removed so that the rows can be written in the second half.
    QCOMPARE(Db().Execute(QStringLiteral("DROP TRIGGER boom")), 0);

    // cfg.ini cannot be written: the rows stand and the message says what did not
    QVERIFY(QDir().mkpath(m_cfg->Path()));
    // A folder now stands where the ini file should be, so it cannot be opened for writing
    // whatever rights the test runs with.
    out = SettingsRules(Db()).SaveLibrary(Form(), m_kept, kAll, *m_cfg);
    QVERIFY(!out.done);
    // Not done, yet the record holds the new name: the caller learns which rows are in force
    // although the save as a whole failed.
    QCOMPARE(out.record.value(2), QStringLiteral("新馆"));
    QCOMPARE(Rows().value(2), QStringLiteral("新馆"));
    QVERIFY(out.Message().text.contains(QStringLiteral("设置文件无法写入")));
}

void TestSettingsRules::aSaveLogsWhatItChanged_data()
{
    // Both are complete file contents, so a key found only in `before` counts as removed.
    QTest::addColumn<QByteArray>("before");  // cfg.ini
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QString>("name");       // sysParm row 2 afterwards
    QTest::addColumn<QStringList>("rows");   // table: changes
    const QByteArray base = "[WARNING]\r\nMEM=0\r\n[db]\r\nbkPath=/mnt\r\n";
    QTest::newRow("nothing changed") << base << base << "老馆" << QStringList{};
    // a key spelt in another case is the same key
    QTest::newRow("changed, added, gone")
        << base << QByteArray("[warning]\r\nmem=7\r\n[holiday]\r\nuse=1\r\n") << "老馆"
        << QStringList{QStringLiteral("cfg.ini: warning/mem: 0 → 7；holiday/use:  → 1；db/bkPath: /mnt → ")};
    // A changed row is logged under its label, not under its number 2.
    QTest::newRow("a row only") << base << base << "新馆" << QStringList{QStringLiteral("sysParm: 书馆名称: 老馆 → 新馆")};
    // For this key the log says only that it was changed ("已修改").
    QTest::newRow("both, and the password never shown")
        << base << base + "[security]\r\ninitialPassword=s3cret\r\n" << "新馆"
        << QStringList{QStringLiteral("cfg.ini: security/initialPassword:  → 已修改"),
                       QStringLiteral("sysParm: 书馆名称: 老馆 → 新馆")};
}

void TestSettingsRules::aSaveLogsWhatItChanged()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(QString, name);
    QFETCH(QStringList, rows);
    App::Operator() = CurrentOperator();
    App::Operator().id = 4;
    App::Operator().name = QStringLiteral("小周");
    // Replaces the whole file without going through m_cfg, so a snapshot has to show what is on
    // disk at that moment.
    const auto write = [this](const QByteArray& text) {
        QFile f(m_cfg->Path());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    write(before);
    const SettingsRules rules(Db());
    // Must be taken before the file and the row change: RecordSave logs just the difference
    // between the two snapshots, and nothing when they are equal.
    const SettingsSnapshot was = rules.Snapshot(*m_cfg);
    write(after);
    QVERIFY(SysParmStore(Db()).WriteRows({{2, name}}));
    SettingsRules::RecordSave(was, rules.Snapshot(*m_cfg));
    QStringList logged;
    for (const AuditEntry& e : LoggedActions()) {
        QCOMPARE(e.action, QStringLiteral("保存设置"));
        QCOMPARE(e.operName, QStringLiteral("小周"));
        QCOMPARE(e.record, QString());
        logged << e.table + QStringLiteral(": ") + e.ChangesText();
    }
    // The order counts as well: the entry for cfg.ini comes before the one for sysParm.
    QCOMPARE(logged, rows);
    QFile log(m_folder->File(QStringLiteral("audit.db")));
    // Searches the raw bytes of the log's file, so the password would be found in any column and
    // not only in the text of the changes.
    QVERIFY(!log.open(QIODevice::ReadOnly) || !log.readAll().contains("s3cret"));
}

// No widget is used, so a QCoreApplication is enough and the test runs without a display.
QTEST_GUILESS_MAIN(TestSettingsRules)
#include "tst_settingsrules.moc"
