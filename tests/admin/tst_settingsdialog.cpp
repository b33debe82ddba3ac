/*
 * Opens the settings dialog through the main window's command and works its three pages by their
 * named controls. The dialog is modal, so a WhenModal callback is registered first; it does the
 * clicking and checking while OnCommand waits, and the test goes on once the dialog has closed.
 * Results are then looked for where they should have landed: the window, cfg.ini, the database and
 * the audit log. Each test has a CounterDesk of its own, whose prompt records messages and takes
 * replies queued in advance.
 */
#include "GuiTestSupport.h"
#include "TestSupport.h"
#include "../circulation/CounterDesk.h"

#include "admin/CDlgLogin.h"
#include "admin/CDlgSysSettings.h"
#include "audit/AuditLog.h"
#include "catalogue/BookSearchIndex.h"
#include "db/Backup.h"
#include "membership/MemberCache.h"
#include "session/Config.h"
#include "session/Permissions.h"
#include "session/SysParmStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QTabWidget>

// "系统设置" opened from the main window as the operator does: what each page
// shows and stores, and the library's name in the window afterwards.
class TestSettingsDialog : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // The desk's day is fixed at 14 December 2026, which is where the 20261214 in the expected
        // backup name comes from.
        m_desk = std::make_unique<CounterDesk>(QDateTime(QDate(2026, 12, 14), QTime(10, 0)));
        QVERIFY(SysParmStore(m_desk->Db()).WriteRows({{2, QStringLiteral("老馆")}, {3, QStringLiteral("某地")},
                                                      {4, QStringLiteral("王")}, {5, QStringLiteral("123")}}));
        // Read after the rows are written, so that the running desk knows the same library as its
        // database before the window is shown.
        QVERIFY(m_desk->carts.ReadLibraryInfo(m_desk->Db()));
    }
    void cleanup() { m_desk.reset(); }

    void savesFromBothPages();
    void withoutTheRightNothingChanges();
    void databasePageSwitchesFolderAndBackup();
    void restoreRefusedWhileACartWaits();
    void restoreReadsEverythingAgain();
    void restoreWithoutTheOperatorGoesToTheLogin();
    void dataCheckAndRepairFromThePage();

private:
    // T occurs only in the result and cannot be deduced, so callers name the control's class. The
    // result is null when no child has both that class and that object name.
    template <class T>
    T* In(QWidget* dlg, const char* name)
    {
        return dlg->findChild<T*>(QString::fromLatin1(name));
    }
    // Opens the settings at the database page, runs `act` there, then exits.
    void OnDatabasePage(const std::function<void(CDlgSysSettings*)>& act)
    {
        // Without this flag a dialog that did not open would skip the checks in `act` unnoticed,
        // and the test would pass.
        bool ran = false;
        WhenModal<CDlgSysSettings>([&](CDlgSysSettings* dlg) {
            ran = true;
            dlg->Tabs()->setCurrentIndex(1);
            act(dlg);
            // A successful restore closes the dialog itself, so only one that is still open is
            // rejected.
            if (dlg->isVisible())
                dlg->reject();
        });
        m_desk->window->OnCommand(CVellumstackDlg::CommandOfItem(QStringLiteral("btnSettings")));
        QVERIFY(ran);
    }
    // Chooses `file` in the restore's file dialog and answers its question.
    void RestoreFrom(CDlgSysSettings* dlg, const QString& file)
    {
        // The click below does not return until the restore has run its course, so both answers
        // are laid ready before it: the watch picks the file, and the queued reply agrees to the
        // overwriting.
        const ModalWatch watch = WhenModal<QFileDialog>([&](QFileDialog* chooser) { ChooseFile(chooser, file); });
        m_desk->prompt.Reply(true);
        In<QPushButton>(dlg, "btnRestore")->click();
        QVERIFY(watch.Ran());
    }
    // The log's rows as "action table", in order.
    static QStringList LoggedKinds()
    {
        // An entry without a table keeps the separating blank, so a backup reads "备份数据库 " with a
        // space at its end.
        QStringList kinds;
        for (const AuditEntry& e : LoggedActions())
            kinds << e.action + u' ' + e.table;
        return kinds;
    }
    // The after of a logged change to `field` (a cfg.ini key matches without case).
    static QString After(const AuditEntry& e, const QString& field)
    {
        for (const AuditChange& c : e.changes)
            if (c.field.compare(field, Qt::CaseInsensitive) == 0)
                return c.after;
        return QStringLiteral("<none>");
    }
    std::unique_ptr<CounterDesk> m_desk;
};

void TestSettingsDialog::savesFromBothPages()
{
    m_desk->ShowWindow();
    QCOMPARE(m_desk->window->LibraryName(), QStringLiteral("老馆"));
    bool ran = false;
    WhenModal<CDlgSysSettings>([&](CDlgSysSettings* dlg) {
        ran = true;
        QCOMPARE(dlg->windowTitle(), QStringLiteral("系统设置"));
        QCOMPARE(dlg->Tabs()->tabText(0), QStringLiteral("提醒设置"));
        QCOMPARE(dlg->Tabs()->tabText(1), QStringLiteral("数据库设置"));
        QCOMPARE(dlg->Tabs()->tabText(2), QStringLiteral("系统参数"));
        QCOMPARE(dlg->Tabs()->currentIndex(), 0);
        QCOMPARE(UnnamedControls(dlg), QStringList{});
        QCOMPARE(dlg->findChild<QLineEdit*>(QStringLiteral("ciKa"))->text(), QStringLiteral("1"));
        dlg->findChild<QLineEdit*>(QStringLiteral("mem"))->setText(QStringLiteral("7"));
        // The reminders have a save of their own. Its log entry is the first one checked below,
        // and holiday/use must not appear in it.
        dlg->findChild<QPushButton*>(QStringLiteral("btnSaveReminders"))->click();
        QCOMPARE(m_desk->prompt.LastText(), QStringLiteral("提醒设置保存成功，下次将按照新设置参数提醒您！"));

        dlg->Tabs()->setCurrentIndex(2);
        auto* raise = dlg->findChild<QDoubleSpinBox*>(QStringLiteral("raise"));
        QVERIFY(!raise->isEnabled());  // until the raise is switched on
        // click() emits clicked as the operator's mouse would; setChecked() would emit only
        // toggled.
        dlg->findChild<QCheckBox*>(QStringLiteral("holiday"))->click();
        QVERIFY(raise->isEnabled());
        QCOMPARE(raise->value(), 0.5);
        // Going from "倍" to "本" lifts the raise from 0.5 to 1.0 at once, before anything is saved.
        dlg->findChild<QComboBox*>(QStringLiteral("unit"))->setCurrentIndex(1);  // "本"
        QCOMPARE(raise->value(), 1.0);
        dlg->findChild<QLineEdit*>(QStringLiteral("name"))->setText(QStringLiteral("新馆"));
        dlg->findChild<QCheckBox*>(QStringLiteral("needAuthor"))->click();
        dlg->findChild<QPushButton*>(QStringLiteral("btnSaveLibrary"))->click();
        QCOMPARE(m_desk->prompt.LastText(), QStringLiteral("保存成功"));
        dlg->findChild<QPushButton*>(QStringLiteral("btnExit"))->click();
    });
    // Returns only after btnExit has closed the dialog, so the window's name is checked below
    // without a restart in between.
    m_desk->window->OnCommand(CVellumstackDlg::CommandOfItem(QStringLiteral("btnSettings")));
    QVERIFY(ran);
    QCOMPARE(m_desk->window->LibraryName(), QStringLiteral("新馆"));
    QCOMPARE(App::Cfg().Text(Cfg::WarnMem), QStringLiteral("7"));
    QCOMPARE(App::Cfg().Text(Cfg::HolidayUse), QStringLiteral("1"));
    // The mode holds the index of the unit chosen, here 1, and the raise is stored with two
    // decimals.
    QCOMPARE(App::Cfg().Text(Cfg::HolidayMode), QStringLiteral("1"));
    QCOMPARE(App::Cfg().Text(Cfg::HolidayBkAdd), QStringLiteral("1.00"));
    QCOMPARE(App::Cfg().Text(Cfg::EditAuthor), QStringLiteral("1"));
    QCOMPARE(m_desk->Q(QStringLiteral("select sysParmValue from sysParm where sysParmId=2")), QStringLiteral("新馆"));
    // a row per save and file changed, by the operator, with what changed
    const QString saved = QStringLiteral("保存设置 ");
    QCOMPARE(LoggedKinds(), (QStringList{saved + QStringLiteral("cfg.ini"), saved + QStringLiteral("cfg.ini"),
                                         saved + QStringLiteral("sysParm")}));
    // Two saves give three entries: the reminders touch cfg.ini only, while the library page
    // touches cfg.ini and sysParm and logs each separately.
    const QList<AuditEntry> logged = LoggedActions();
    QCOMPARE(logged[0].operName, QStringLiteral("管理员"));
    QCOMPARE(After(logged[0], QStringLiteral("WARNING/MEM")), QStringLiteral("7"));
    QCOMPARE(After(logged[0], QStringLiteral("holiday/use")), QStringLiteral("<none>"));
    QCOMPARE(After(logged[1], QStringLiteral("holiday/use")), QStringLiteral("1"));
    QCOMPARE(After(logged[1], QStringLiteral("bookedit/author")), QStringLiteral("1"));
    // The library's name is kept in two places, as app/title in cfg.ini and as row 2 of sysParm,
    // so the one edit shows up in both entries.
    QCOMPARE(After(logged[1], QStringLiteral("app/title")), QStringLiteral("新馆"));
    // The whole list is compared: address, contact and phone were saved with the name but did not
    // change, so they must not be logged.
    QCOMPARE(logged[2].changes, (QList<AuditChange>{{QStringLiteral("书馆名称"), QStringLiteral("老馆"), QStringLiteral("新馆")}}));
}

void TestSettingsDialog::withoutTheRightNothingChanges()
{
    // Takes away this one bit and leaves the others, so the refusals below come from this right.
    App::Operator().permission &= ~Perm::SaveLibraryInfo;
    m_desk->ShowWindow();
    WhenModal<CDlgSysSettings>([&](CDlgSysSettings* dlg) {
        dlg->Tabs()->setCurrentIndex(2);
        auto* holiday = dlg->findChild<QCheckBox*>(QStringLiteral("holiday"));
        // The right is asked for at the click already, not just at the save: the box goes back and
        // the raise stays disabled.
        holiday->click();
        QVERIFY(!holiday->isChecked());  // back as it was
        QCOMPARE(m_desk->prompt.LastTitle(), QStringLiteral("权限不足"));
        QVERIFY(!dlg->findChild<QDoubleSpinBox*>(QStringLiteral("raise"))->isEnabled());
        // The name can still be typed without the right; it is the save that refuses it.
        dlg->findChild<QLineEdit*>(QStringLiteral("name"))->setText(QStringLiteral("新馆"));
        dlg->findChild<QPushButton*>(QStringLiteral("btnSaveLibrary"))->click();
        QCOMPARE(m_desk->prompt.LastText(), QStringLiteral("你没有权限进行此操作"));
        dlg->reject();
    });
    m_desk->window->OnCommand(CVellumstackDlg::CommandOfItem(QStringLiteral("btnSettings")));
    // A save would reach the window, the database and the log, so each is checked on its own.
    QCOMPARE(m_desk->window->LibraryName(), QStringLiteral("老馆"));
    QCOMPARE(m_desk->Q(QStringLiteral("select sysParmValue from sysParm where sysParmId=2")), QStringLiteral("老馆"));
    QCOMPARE(LoggedKinds(), QStringList{});
}

void TestSettingsDialog::databasePageSwitchesFolderAndBackup()
{
    m_desk->ShowWindow();
    // automatic backup on: shown ticked, and it cannot be switched off here
    OnDatabasePage([&](CDlgSysSettings* dlg) {
        QCOMPARE(dlg->Tabs()->tabText(1), QStringLiteral("数据库设置"));
        auto* box = In<QCheckBox>(dlg, "autoBk");
        QVERIFY(box->isChecked());
        QVERIFY(!box->isEnabled());
        // With no folder chosen yet the page shows "backup" inside the data folder.
        QCOMPARE(In<QLineEdit>(dlg, "bkPath")->text(), QDir::toNativeSeparators(m_desk->folder.File(QStringLiteral("backup"))));
    });
    // The page cannot switch the backup off, so the value is written straight to cfg.ini. The next
    // dialog shows it when it opens.
    QVERIFY(App::Cfg().Write(Cfg::DbAutoBk, QStringLiteral("0")));
    const QString chosen = m_desk->folder.File(QStringLiteral("usb"));
    // The folder has to be there before the chooser can pick it.
    QVERIFY(QDir().mkpath(chosen));
    OnDatabasePage([&](CDlgSysSettings* dlg) {
        auto* box = In<QCheckBox>(dlg, "autoBk");
        QVERIFY(!box->isChecked());
        QVERIFY(box->isEnabled());
        box->click();
        QCOMPARE(App::Cfg().Text(Cfg::DbAutoBk), QStringLiteral("1"));  // at once, before any save

        // A modal dialog on top of a modal dialog: the watch must exist before the click, which
        // returns only when the chooser has closed.
        const ModalWatch watch = WhenModal<QFileDialog>([&](QFileDialog* chooser) {
            QCOMPARE(chooser->windowTitle(), QStringLiteral("请选择数据库备份目录"));
            ChooseFile(chooser, chosen);
        });
        In<QPushButton>(dlg, "btnChooseFolder")->click();
        QVERIFY(watch.Ran());
        QCOMPARE(In<QLineEdit>(dlg, "bkPath")->text(), QDir::toNativeSeparators(chosen));
        // Choosing the folder stores it right away, in the platform's separators; no save button
        // is involved.
        QCOMPARE(App::Cfg().Text(Cfg::DbBkPath), QDir::toNativeSeparators(chosen));

        // The backup goes to the folder just chosen, under "manual_" and the desk's day.
        In<QPushButton>(dlg, "btnBackup")->click();
        QCOMPARE(m_desk->prompt.LastTitle(), QStringLiteral("备份成功"));
        QCOMPARE(m_desk->prompt.LastText(),
                 QStringLiteral("备份为：%1").arg(QDir::toNativeSeparators(chosen + QStringLiteral("/manual_20261214.bak"))));
    });
    // 0 means success here: the file is not merely present but passes Backup's own check of a
    // source.
    QVERIFY(Backup::CheckSource(chosen + QStringLiteral("/manual_20261214.bak")) == 0);
    // the switch and the folder are saves of their own, each its one key
    QCOMPARE(LoggedKinds(), (QStringList{QStringLiteral("保存设置 cfg.ini"), QStringLiteral("保存设置 cfg.ini"),
                                         QStringLiteral("备份数据库 ")}));
    const QList<AuditEntry> logged = LoggedActions();
    // The direct write of 0 above left no entry of its own. It does show as the value before,
    // since the click took the key from 0 to 1.
    QCOMPARE(logged[0].changes, (QList<AuditChange>{{QStringLiteral("db/autoBk"), QStringLiteral("0"), QStringLiteral("1")}}));
    QCOMPARE(logged[1].changes.size(), 1);
    QCOMPARE(After(logged[1], QStringLiteral("db/bkPath")), QDir::toNativeSeparators(chosen));
    // A backup has no table or field to name, so its entry carries the file's path as the record.
    QCOMPARE(logged[2].record, QDir::toNativeSeparators(chosen + QStringLiteral("/manual_20261214.bak")));
}

void TestSettingsDialog::restoreRefusedWhileACartWaits()
{
    const QString file = m_desk->folder.File(QStringLiteral("copy.bak"));
    QCOMPARE(Backup::Copy(m_desk->Db(), file, Backup::FromLive), 0);
    BookRecord book;
    book.id = 1;
    m_desk->carts.NewWalkIn();
    QVERIFY(m_desk->carts.AddEntry(CartEntry::Buy(book, 1, Money::FromYuan(5))));
    m_desk->carts.NewWalkIn();  // the first buyer's cart waits
    // The cart in front is empty, so a check of this count alone would let the restore through.
    // The entry waiting in the first buyer's cart has to stop it.
    QCOMPARE(m_desk->carts.EntryCount(), 0);
    m_desk->ShowWindow();
    OnDatabasePage([&](CDlgSysSettings* dlg) {
        // Should a chooser open after all, it is closed here, so the test fails at Ran() instead
        // of hanging in the dialog.
        const ModalWatch watch = WhenModal<QFileDialog>([&](QFileDialog* chooser) { chooser->reject(); }, 500);
        In<QPushButton>(dlg, "btnRestore")->click();
        QVERIFY(!watch.Ran());  // refused before a file is asked for
        QCOMPARE(m_desk->prompt.LastText(), QStringLiteral("小推车里有未结算项目，请先结算或清空小推车再恢复数据库"));
        QVERIFY(!dlg->Restored());
    });
    // A restore first puts a copy of the current data into this folder. No file there shows that
    // the refusal came before that step; a folder that does not exist gives an empty list too.
    QCOMPARE(QDir(m_desk->folder.File(QStringLiteral("backup"))).entryList(QDir::Files), QStringList{});
}

void TestSettingsDialog::restoreReadsEverythingAgain()
{
    App::Operator().name = QStringLiteral("admin");  // as the file knows him
    const QString file = m_desk->folder.File(QStringLiteral("copy.bak"));
    QCOMPARE(Backup::Copy(m_desk->Db(), file, Backup::FromLive), 0);  // the old hall, no books, no members
    // since the backup: a new name, a book and a member, all read by the running program
    QVERIFY(SysParmStore(m_desk->Db()).WriteRows({{2, QStringLiteral("新馆")}}));
    QVERIFY(m_desk->carts.ReadLibraryInfo(m_desk->Db()));
    QCOMPARE(m_desk->Db().Execute(QStringLiteral(
                 "insert into bookInfo(book_id,book_tm,book_mc,book_izcs) values(1,'B1','恢复前的书',1);"
                 "insert into membertype(mem_type_id,mem_type_mc) values(1,'普通');"
                 "insert into member(mem_id,mem_cId,mem_xm,mem_type_id,mem_zhuangtai) values(1,'C1','张三',1,0)")),
             0);
    // Find hands out a pointer to its hits, so it is asked again after the restore before `found`
    // is read.
    const std::vector<int>* found = nullptr;
    // The index and the member cache are both filled before the restore. Had they not been loaded
    // yet, finding them empty afterwards would not show that old contents were dropped.
    QVERIFY(BookSearchIndex::Of(m_desk->Db()).Find(QStringLiteral("恢复前"), found).Ok());
    QCOMPARE(found->size(), size_t(1));
    QVERIFY(MemberCache::Of(m_desk->Db()).Reload().Ok());
    QCOMPARE(MemberCache::Of(m_desk->Db()).Members().size(), size_t(1));
    m_desk->ShowWindow();
    // Opens a page, so that the null expected after the restore means it was closed.
    m_desk->window->OnCommand(806);
    QVERIFY(m_desk->window->Page(806));
    QCOMPARE(m_desk->window->LibraryName(), QStringLiteral("新馆"));

    OnDatabasePage([&](CDlgSysSettings* dlg) {
        RestoreFrom(dlg, file);
        // The success message is the last box, which makes the question answered by RestoreFrom
        // the last but one.
        QCOMPARE(m_desk->prompt.boxes.at(m_desk->prompt.boxes.size() - 2).text, QStringLiteral("恢复将覆盖当前所有数据，是否继续？"));
        QCOMPARE(m_desk->prompt.LastTitle(), QStringLiteral("数据库恢复成功"));
        QCOMPARE(m_desk->prompt.LastText(), QStringLiteral("从%1恢复成功").arg(QDir::toNativeSeparators(file)));
        QVERIFY(!dlg->isVisible());  // its pages showed the old file
    });
    // The book was added after the copy was taken, so the count falls from 1 to 0.
    QCOMPARE(m_desk->Q(QStringLiteral("select count(*) from bookInfo")), QStringLiteral("0"));
    QCOMPARE(m_desk->window->Page(806), nullptr);
    QCOMPARE(m_desk->window->LibraryName(), QStringLiteral("老馆"));
    // The test calls no Reload here: the member read earlier has to disappear through the restore
    // itself.
    QCOMPARE(MemberCache::Of(m_desk->Db()).Members().size(), size_t(0));
    QVERIFY(BookSearchIndex::Of(m_desk->Db()).Find(QStringLiteral("恢复前"), found).Ok());
    QCOMPARE(found->size(), size_t(0));
    // The restored file has an account of this name, so the operator stays logged in.
    QCOMPARE(App::Operator().name, QStringLiteral("admin"));
    // Exactly one copy of the overwritten data is kept, recognisable by its suffix.
    QCOMPARE(QDir(m_desk->folder.File(QStringLiteral("backup"))).entryList({QStringLiteral("*_BEFORE_RESTORE.bak")}, QDir::Files).size(), 1);
}

void TestSettingsDialog::restoreWithoutTheOperatorGoesToTheLogin()
{
    // the desk's operator is nobody the file knows
    const QString file = m_desk->folder.File(QStringLiteral("copy.bak"));
    QCOMPARE(Backup::Copy(m_desk->Db(), file, Backup::FromLive), 0);
    m_desk->ShowWindow();
    // The login comes up in the course of the restore, so its watch is set before the settings are
    // opened and has to outlive them.
    const ModalWatch login = WhenModal<CDlgLogin>([&](CDlgLogin* dlg) {
        QCOMPARE(App::Operator().id, 0);  // nobody until someone logs in
        // The rights must go together with the id; otherwise the former operator's would still
        // count while the login is open.
        QVERIFY(!HasPermission(Perm::DatabaseRestore));
        dlg->findChild<QComboBox*>(QStringLiteral("account"))->setEditText(QStringLiteral("admin"));
        auto* password = dlg->findChild<QLineEdit*>(QStringLiteral("password"));
        // Emptied first, so that the typed digits are the whole password whatever the field held.
        password->clear();
        QTest::keyClicks(password, QStringLiteral("480273"));
        Click(dlg, "btnOK");
    });
    OnDatabasePage([&](CDlgSysSettings* dlg) { RestoreFrom(dlg, file); });
    QVERIFY(login.Ran());
    // Name and id now come from the restored file's account and no longer from the desk's
    // operator.
    QCOMPARE(App::Operator().name, QStringLiteral("admin"));
    QCOMPARE(App::Operator().id, 1);
}

void TestSettingsDialog::dataCheckAndRepairFromThePage()
{
    // The book claims 2 copies lent (book_ijcs) while no loan was recorded, which is the mismatch
    // the check reports.
    QCOMPARE(m_desk->Db().Execute(QStringLiteral("insert into bookInfo(book_id,book_tm,book_mc,book_izcs,book_ijcs) "
                                                 "values(1,'B1','围城',5,2)")),
             0);
    m_desk->ShowWindow();
    OnDatabasePage([&](CDlgSysSettings* dlg) {
        auto* repair = In<QPushButton>(dlg, "btnRepair");
        // Repair is offered only once a check has found something to repair, and is withdrawn when
        // nothing is left.
        QVERIFY(!repair->isEnabled());
        In<QPushButton>(dlg, "btnCheck")->click();
        const QString report = In<QPlainTextEdit>(dlg, "report")->toPlainText();
        QVERIFY2(report.startsWith(QStringLiteral("以下图书的借出数与未还借阅不符（可修复）：")), qPrintable(report));
        QVERIFY(repair->isEnabled());
        // The repair asks before it writes, so the reply is queued ahead of the click.
        m_desk->prompt.Reply(true);
        repair->click();
        // The report is renewed after the repair without another click on btnCheck.
        QCOMPARE(In<QPlainTextEdit>(dlg, "report")->toPlainText(), QStringLiteral("未发现数据问题"));
        QVERIFY(!repair->isEnabled());
    });
    // Lent copies are set to the loans still open: 2 becomes 0.
    QCOMPARE(m_desk->Q(QStringLiteral("select book_ijcs from bookInfo where book_id=1")), QStringLiteral("0"));

    // without the restore's right the check is refused
    App::Operator().permission &= ~Perm::DatabaseRestore;
    // A new dialog starts with an empty report, so one still empty after the click shows that no
    // check ran.
    OnDatabasePage([&](CDlgSysSettings* dlg) {
        In<QPushButton>(dlg, "btnCheck")->click();
        QCOMPARE(m_desk->prompt.LastText(), QStringLiteral("你没有权限进行此操作"));
        QCOMPARE(In<QPlainTextEdit>(dlg, "report")->toPlainText(), QString());
    });
}

QTEST_MAIN(TestSettingsDialog)
#include "tst_settingsdialog.moc"
