/*
 * Opens the real login dialog, types and clicks in it, and reads the outcome from App::Operator(),
 * the USERS and USRLOG tables, the settings and the recorded message boxes. A Login object stands
 * for one opening of the dialog, so tests make several in turn to see what outlasts an opening:
 * the lock, the login history and the remembered account. The clock is fixed in init() and moves
 * by Clock::Advance(), which makes lock times and backup names exact. The RecordingPrompt must
 * exist before a dialog opens, because it catches the messages the tests compare.
 */
#include "GuiTestSupport.h"
#include "TestSupport.h"
#include "audit/AuditLog.h"

#include "app/Startup.h"
#include "common/Clock.h"
#include "common/Password.h"
#include "common/TextRules.h"
#include "admin/CDlgLogin.h"
#include "admin/OperatorStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>

// Folder and prompt are rebuilt around each test, so locks, history rows and messages do not carry
// over. The current operator and the clock are global and have to be reset by hand.
class TestLogin : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void firstLoginWithTheInitialPassword();
    void threeFailuresLockTheName();
    void lockMessageCountsRemainingMinutes();
    void loginAfterTheLockResetsLocked();
    void unknownNameNeverLogsIn_data();
    void unknownNameNeverLogsIn();
    void rememberedAccountLogsInOnThisMachine();
    void rememberedPasswordIsNotForAnotherName();
    void plainPasswordOfAnOlderFileIsUpgraded();
    void initialPasswordComesFromTheSetting();
    void noPlainPasswordIsLeftOnDisk();
    void dailyBackupOncePerDay();

private:
    // The dialog must stay the first member: members are initialised in the order of declaration,
    // and the three pointers are looked up inside it. The look-up goes by object name, so renaming
    // a widget in the dialog leaves a null pointer here.
    struct Login {
        CDlgLogin dlg;
        QComboBox* account;
        QLineEdit* password;
        QCheckBox* remember;
        Login()
            : account(dlg.findChild<QComboBox*>(QStringLiteral("account"))),
              password(dlg.findChild<QLineEdit*>(QStringLiteral("password"))),
              remember(dlg.findChild<QCheckBox*>(QStringLiteral("remember")))
        {
        }
        // types like the operator: name into the account field, password replaced
        void Type(const QString& name, const QString& pwd)
        {
            account->setEditText(name);
            // The old text is deleted by a key press of its own, because typing an empty password
            // sends no keys and would otherwise leave the former one in the field.
            password->selectAll();
            QTest::keyClick(password, Qt::Key_Delete);
            QTest::keyClicks(password, pwd);
        }
        // The dialog is never run with exec(), so its result is read straight after the click. An
        // accepted result stays set, so a successful Ok() has to be the last one on its Login; a
        // later refusal would go unnoticed.
        bool Ok()
        {
            Click(&dlg, "btnOK");
            return dlg.result() == QDialog::Accepted;
        }
    };
    QString Locked(const QString& name)
    {
        return m_folder->Scalar(QStringLiteral("select locked from USERS where NAME=?"), {name});
    }
    // Goes through OperatorStore rather than SQL, so the password is stored as a hash, just as for
    // an operator added in the program.
    void AddOperator(const QString& name, const QString& password)
    {
        OperatorRecord op;
        op.name = name;
        op.roleId = 1;
        QVERIFY(OperatorStore(m_folder->Db()).AddOperator(op, password).Ok());
    }

    std::unique_ptr<Prompt::RecordingPrompt> m_prompt;
    std::unique_ptr<TestDataFolder> m_folder;
};

void TestLogin::init()
{
    Clock::SetNow(QDateTime(QDate(2026, 5, 20), QTime(10, 0, 0)));
    m_prompt = std::make_unique<Prompt::RecordingPrompt>();
    m_folder = std::make_unique<TestDataFolder>();
    // Opening the dialog starts the daily backup when this setting is on. With it off, the other
    // tests get no backup files or log rows they did not ask for.
    App::Cfg().Write(Cfg::DbAutoBk, QStringLiteral("0"));
    App::Operator() = CurrentOperator();
}

void TestLogin::cleanup()
{
    m_folder.reset();
    m_prompt.reset();
    Clock::Reset();
}

void TestLogin::firstLoginWithTheInitialPassword()
{
    Login login;
    login.dlg.show();
    // The hint is posted when the dialog is shown and arrives once events are processed, so the
    // test waits for it instead of looking at once.
    QTRY_VERIFY(!m_prompt->boxes.isEmpty());
    QCOMPARE(m_prompt->LastTitle(), QStringLiteral("首次登陆提示"));
    QCOMPARE(m_prompt->LastText(), QStringLiteral("初始用户名：admin \r\n初始密码：480273，\r\n请根据需要修改 并牢记！"));
    QCOMPARE(login.account->currentText(), QStringLiteral("admin"));
    QCOMPARE(login.dlg.windowTitle(), QStringLiteral("Quillory图书管理系统 1.98"));
    // Nothing has been typed up to here: on a first opening the dialog already holds both the name
    // and the initial password.
    QVERIFY(login.Ok());
    QCOMPARE(App::Operator().id, 1);
    QCOMPARE(App::Operator().name, QStringLiteral("admin"));
    QCOMPARE(App::Operator().roleName, QStringLiteral("超级用户"));
    QCOMPARE(App::Operator().permission, 0xFFFFFFFFu);
    QCOMPARE(m_folder->Scalar(QStringLiteral("select UID || '/' || REMBER || '/' || LOGINTIME from USRLOG")),
             QStringLiteral("1/0/2026-05-20 10:00:00"));

    // a second opening has a history: no hint, newest name in the field
    m_prompt->Clear();
    Login again;
    again.dlg.show();
    DeliverPendingEvents();  // the hint would have been posted at the showing
    QVERIFY(m_prompt->boxes.isEmpty());
    QCOMPARE(again.account->currentText(), QStringLiteral("admin"));
    QVERIFY(again.password->text().isEmpty());
}

void TestLogin::threeFailuresLockTheName()
{
    Login login;
    login.Type(QStringLiteral("admin"), QStringLiteral("wrong"));
    QVERIFY(!login.Ok());
    QCOMPARE(m_prompt->LastText(), QStringLiteral("密码输入错误,你还有2次机会，超过限定次数，你的账号将被锁定"));
    QCOMPARE(m_prompt->LastTitle(), QStringLiteral("验证失败"));
    QVERIFY(!login.Ok());
    QCOMPARE(m_prompt->LastText(), QStringLiteral("密码输入错误,你还有1次机会，超过限定次数，你的账号将被锁定"));
    // Two failures leave the name unlocked; the flag in USERS changes with the third.
    QCOMPARE(Locked(QStringLiteral("admin")), QStringLiteral("0"));
    QVERIFY(!login.Ok());
    QCOMPARE(m_prompt->LastText(),
             QStringLiteral("你的密码输入错误已经超过3次，你的账号已经被锁定，请找管理员解锁,或者10分钟后再登录"));
    QCOMPARE(m_prompt->LastTitle(), QStringLiteral("验证失败"));
    QCOMPARE(Locked(QStringLiteral("admin")), QStringLiteral("1"));
    // The end of the lock is kept in the settings under the account's name: 10:00:00 plus ten
    // minutes.
    QCOMPARE(App::Cfg().Text(Cfg::LoginSection, QStringLiteral("admin"), QString(), Cfg::LoginReadLength),
             QStringLiteral("2026-05-20 10:10:00"));

    // a further failure in the same opening, once the lock has run out,
    // locks the name again: never a negative count of chances
    Clock::Advance(3600);
    QVERIFY(!login.Ok());
    QCOMPARE(m_prompt->LastText(),
             QStringLiteral("你的密码输入错误已经超过3次，你的账号已经被锁定，请找管理员解锁,或者10分钟后再登录"));
    // The clock stands at 11:00:00 after the 3600 seconds, so the new lock ends at 11:10:00. One
    // failure was enough for it, as the three before still count in this opening.
    QCOMPARE(App::Cfg().Text(Cfg::LoginSection, QStringLiteral("admin"), QString(), Cfg::LoginReadLength),
             QStringLiteral("2026-05-20 11:10:00"));
    QCOMPARE(App::Operator().id, 0);
}

void TestLogin::lockMessageCountsRemainingMinutes()
{
    // The end of the lock is written directly, without any failed login. From 10:00:00 there are 9
    // minutes 30 seconds left, and the message drops the seconds.
    App::Cfg().Write(Cfg::LoginSection, QStringLiteral("admin"), QStringLiteral("2026-05-20 10:09:30"));
    Login login;
    login.Type(QStringLiteral("admin"), QStringLiteral("480273"));
    QVERIFY(!login.Ok());  // the right password, refused while locked
    QCOMPARE(m_prompt->LastText(), QStringLiteral("账号已经被锁定，请找管理员解锁,或者9分钟后再登录"));
    QCOMPARE(m_prompt->LastTitle(), QStringLiteral("提示"));
    // only the minutes beyond whole hours are shown
    App::Cfg().Write(Cfg::LoginSection, QStringLiteral("admin"), QStringLiteral("2026-05-20 11:05:00"));
    // The same dialog gives a new answer, so the lock is read again at each press. It now has 65
    // minutes to run, of which 5 are shown.
    QVERIFY(!login.Ok());
    QCOMPARE(m_prompt->LastText(), QStringLiteral("账号已经被锁定，请找管理员解锁,或者5分钟后再登录"));
    // the lock is on the name: another account logs in meanwhile
    AddOperator(QStringLiteral("li"), QStringLiteral("pw"));
    login.Type(QStringLiteral("li"), QStringLiteral("pw"));
    QVERIFY(login.Ok());
}

void TestLogin::loginAfterTheLockResetsLocked()
{
    {
        Login login;
        for (int i = 0; i < 3; ++i) {
            login.Type(QStringLiteral("admin"), QStringLiteral("bad"));
            QVERIFY(!login.Ok());
        }
    }
    QCOMPARE(Locked(QStringLiteral("admin")), QStringLiteral("1"));
    // The lock lasts 600 seconds. At 599 the right password is still refused in a new dialog, and
    // the two seconds added later bring the clock to 601, just past the end.
    Clock::Advance(599);
    {
        Login login;
        login.Type(QStringLiteral("admin"), QStringLiteral("480273"));
        QVERIFY(!login.Ok());
    }
    Clock::Advance(2);
    Login login;
    login.Type(QStringLiteral("admin"), QStringLiteral("480273"));
    QVERIFY(login.Ok());
    QCOMPARE(Locked(QStringLiteral("admin")), QStringLiteral("0"));
}

// Three rows use admin's real password, so the name alone must cause the refusal. The name with
// quotes would match any row if it were pasted into the SQL text, and ADMIN shows that case
// matters.
void TestLogin::unknownNameNeverLogsIn_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::newRow("initial password") << "nobody" << "480273";
    QTest::newRow("empty password") << "nobody" << "";
    QTest::newRow("name with a quote") << "x' or '1'='1" << "480273";
    QTest::newRow("case differs") << "ADMIN" << "480273";
}

void TestLogin::unknownNameNeverLogsIn()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    Login login;
    // Four tries are one more than the limit, so the locking step is passed as well. It must not
    // touch admin, even when the name tried is ADMIN.
    for (int i = 0; i < 4; ++i) {
        login.Type(name, password);
        QVERIFY(!login.Ok());
    }
    QCOMPARE(App::Operator().id, 0);
    QCOMPARE(m_folder->Scalar(QStringLiteral("select count(*) from USRLOG")), QStringLiteral("0"));
    QCOMPARE(Locked(QStringLiteral("admin")), QStringLiteral("0"));
}

void TestLogin::rememberedAccountLogsInOnThisMachine()
{
    {
        Login login;
        login.Type(QStringLiteral("admin"), QStringLiteral("480273"));
        login.remember->setChecked(true);
        QVERIFY(login.Ok());
    }
    // Clearing the operator makes sure that the id checked below comes from the second login and
    // not from the first.
    App::Operator() = CurrentOperator();
    {
        Login login;
        QCOMPARE(login.account->currentText(), QStringLiteral("admin"));
        QVERIFY(login.remember->isChecked());
        QVERIFY(!login.password->text().isEmpty());
        QVERIFY(login.password->text() != QStringLiteral("480273"));  // never the password itself
        QVERIFY(login.Ok());
        QCOMPARE(App::Operator().id, 1);
        login.remember->setChecked(false);  // only what was ticked at that login counts
    }
    {
        Login login;  // still remembered: the last login had the box ticked
        QVERIFY(login.remember->isChecked());
        // typing replaces the placeholder and is checked like any password
        login.Type(QStringLiteral("admin"), QStringLiteral("nope"));
        QVERIFY(!login.Ok());
        login.remember->setChecked(false);
        login.Type(QStringLiteral("admin"), QStringLiteral("480273"));
        QVERIFY(login.Ok());
    }
    Login login;  // unticked at the last login: nothing filled in
    QVERIFY(!login.remember->isChecked());
    QVERIFY(login.password->text().isEmpty());
    // With the box cleared and no password filled in, pressing the button is an ordinary login
    // with an empty password, and it fails.
    QVERIFY(!login.Ok());
}

void TestLogin::rememberedPasswordIsNotForAnotherName()
{
    AddOperator(QStringLiteral("zhang"), QStringLiteral("zpw"));
    {
        Login login;
        login.Type(QStringLiteral("zhang"), QStringLiteral("zpw"));
        QVERIFY(login.Ok());
    }
    // Login times are stored to the second and the list is sorted by them. Without this minute
    // both logins would bear the same time and the order checked below would not be settled.
    Clock::Advance(60);
    {
        Login login;
        login.Type(QStringLiteral("admin"), QStringLiteral("480273"));
        login.remember->setChecked(true);
        QVERIFY(login.Ok());
    }
    App::Operator() = CurrentOperator();
    Login login;
    QCOMPARE(login.account->count(), 2);
    QCOMPARE(login.account->itemText(0), QStringLiteral("admin"));  // newest first
    QVERIFY(!login.password->text().isEmpty());
    // The placeholder belongs to admin, so choosing another name has to empty the password field;
    // otherwise it could be sent for zhang.
    login.account->setCurrentIndex(1);  // picks zhang from the list
    QCOMPARE(login.account->currentText(), QStringLiteral("zhang"));
    QVERIFY(login.password->text().isEmpty());
    QVERIFY(!login.Ok());
    QCOMPARE(App::Operator().id, 0);
    // going back to the remembered name does not bring the placeholder back
    login.account->setCurrentIndex(0);
    QVERIFY(!login.Ok());
}

void TestLogin::plainPasswordOfAnOlderFileIsUpgraded()
{
    // Puts a plain password into the table, as an older file holds it. The first successful login
    // must replace it with a hash, while the refused try with a trailing space shows that the text
    // is compared exactly.
    QCOMPARE(m_folder->Db().Execute(QStringLiteral("update USERS set PWD='old-pw' where USR_ID=1")), 0);
    {
        Login login;
        login.Type(QStringLiteral("admin"), QStringLiteral("old-pw "));
        QVERIFY(!login.Ok());  // exact comparison
        login.Type(QStringLiteral("admin"), QStringLiteral("old-pw"));
        QVERIFY(login.Ok());
    }
    const QString stored = m_folder->Scalar(QStringLiteral("select PWD from USERS where USR_ID=1"));
    QVERIFY(Password::IsHash(stored));
    QVERIFY(!stored.contains(QStringLiteral("old-pw")));
    Login login;
    login.Type(QStringLiteral("admin"), QStringLiteral("old-pw"));
    QVERIFY(login.Ok());  // now checked against the hash
}

void TestLogin::initialPasswordComesFromTheSetting()
{
    TestDataFolder fresh(false);
    // The setting has to be in place before PrepareDatabase(), which creates the admin account
    // with this password. The folder is made with false so that the test can do this preparation
    // itself.
    QVERIFY(App::Cfg().Write(Cfg::SecurityInitialPassword, QStringLiteral("s3cret")));
    App::Cfg().Write(Cfg::DbAutoBk, QStringLiteral("0"));
    CDBLocal& db = fresh.Db();
    QVERIFY(Startup::PrepareDatabase(db, App::DatabasePath(), App::Cfg()).Ok());
    Login login;
    login.dlg.show();
    QTRY_VERIFY(!m_prompt->boxes.isEmpty());
    QVERIFY(m_prompt->LastText().contains(QStringLiteral("初始密码：s3cret，")));
    login.Type(QStringLiteral("admin"), QStringLiteral("480273"));
    QVERIFY(!login.Ok());
    login.Type(QStringLiteral("admin"), QStringLiteral("s3cret"));
    QVERIFY(login.Ok());
}

void TestLogin::noPlainPasswordIsLeftOnDisk()
{
    // Both accounts share one password, so a single search of the files covers the one created
    // with the database and the one added later.
    AddOperator(QStringLiteral("wang"), QStringLiteral("480273"));
    {
        Login login;
        login.Type(QStringLiteral("admin"), QStringLiteral("480273"));
        login.remember->setChecked(true);
        QVERIFY(login.Ok());
    }
    // Closing the last connection lets SQLite move its write-ahead log into the main file, so the
    // bytes searched below hold the latest rows. The query then runs in the sqlite3 command-line
    // tool, which must be installed.
    m_folder->Db().Close();
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {App::DatabasePath(), QStringLiteral("select NAME, PWD from USERS;")});
    QVERIFY(sqlite.waitForFinished());
    const QByteArray rows = sqlite.readAllStandardOutput();
    QVERIFY(rows.contains("admin|$argon2id$"));
    QVERIFY(rows.contains("wang|$argon2id$"));
    // The settings file is searched too, since the login above had the box ticked and nothing
    // readable may be kept for it.
    for (const QString& file : {App::DatabasePath(), App::ConfigPath()}) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY2(!f.readAll().contains("480273"), qPrintable(file));
    }
}

void TestLogin::dailyBackupOncePerDay()
{
    App::Cfg().Write(Cfg::DbAutoBk, QStringLiteral("1"));
    const QString folder = App::ProgramFolder() + QStringLiteral("backup/");
    QVERIFY(!QDir(folder).exists());
    {
        Login login;
        // Opening the dialog is enough to start the copy, with no login. It must be waited for
        // before the folder is read or the database changed.
        CDlgLogin::DailyBackupRun().Wait();
    }
    const QString file = folder + QStringLiteral("20260519.bak");  // named after yesterday
    QVERIFY(QFile::exists(file));
    // a row the day's copy does not hold: a second copy would
    QCOMPARE(m_folder->Db().Execute(QStringLiteral("insert into sysParm(sysParmValue) values('later')")), 0);
    {
        Login login;
        CDlgLogin::DailyBackupRun().Wait();
    }
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("20260519.bak")});

    // The copy is opened as a database of its own. Finding no 'later' row proves that the second
    // opening left the file alone, which the unchanged file name could not show.
    CDBLocal copy;
    copy.SetConnection(file);
    const auto later = copy.Query(QStringLiteral("select count(*) from sysParm where sysParmValue='later'"));
    QVERIFY(later);
    QCOMPARE(later->Cell(1, 0), QStringLiteral("0"));  // the day's file is not written again
    const auto tables = copy.Query(QStringLiteral("select count(*) from sqlite_master where type in ('table','view')"));
    QVERIFY(tables);
    QCOMPARE(tables->Cell(1, 0), QStringLiteral("27"));  // 22 tables, 4 views, sqlite_sequence
    QVERIFY(m_prompt->boxes.isEmpty());
    // one copy made, one row: the program's, before anyone logged in
    const QList<AuditEntry> logged = LoggedActions();
    QCOMPARE(logged.size(), 1);
    QCOMPARE(logged[0].action, QStringLiteral("备份数据库"));
    QCOMPARE(logged[0].operName, QStringLiteral("系统"));
    QCOMPARE(logged[0].record, QDir::toNativeSeparators(file));
}

// The dialog needs a full widget application, so this test has the main function that creates one.
QTEST_MAIN(TestLogin)
#include "tst_login.moc"
