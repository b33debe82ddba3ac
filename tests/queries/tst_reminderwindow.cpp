/*
 * Drives the reminders window and its entry points in the main window, checking what the four
 * grids show once the scan has reported. The window starts its scan when constructed and the lists
 * arrive through the event loop, so tests wait on Filled before they read a grid. Message boxes
 * are collected in m_prompt, where their number and title can be checked. Modal dialogs block the
 * call that opens them, so the handler that will close one is set up beforehand with WhenModal or
 * a timer.
 */
#include "GridTestSupport.h"
#include "GuiTestSupport.h"
#include "ReminderFixture.h"
#include "TestSupport.h"

#include "app/Modules.h"
#include "circulation/CartState.h"
#include "queries/CDlgQueryWarning.h"
#include "session/Config.h"
#include "platform/Workbook.h"
#include "widgets/CFilterBarGridCtrl.h"
#include "widgets/GridExport.h"

#include <QFileDialog>
#include <QLineEdit>

#include <QTabBar>
#include <QTabWidget>

namespace {

// Filled means that a tab's list has arrived, not that it has rows: a list that failed counts too.
// That makes this a fit condition for QTRY_VERIFY in the error tests as well.
bool AllFilled(const CDlgQueryWarning& dlg)
{
    for (int tab = 0; tab < ReminderRules::kTabCount; ++tab)
        if (!dlg.Filled(tab))
            return false;
    return true;
}

// Reads the colour the model hands to the view, with the first cell speaking for the row. A model
// that gave none would yield an invalid QColor, which is not equal to kBlack, so plain rows must
// state their black.
QColor RowColour(const CFilterBarGridCtrl* grid, int row)
{
    return grid->model()->index(row, 0).data(Qt::ForegroundRole).value<QColor>();
}

QStringList Column(const CFilterBarGridCtrl* grid, int column)
{
    QStringList texts;
    for (int row = 0; row < grid->RowCount(); ++row)
        texts << grid->ItemText(row, column);
    return texts;
}

// Written out here and not taken from ReminderRules, so a change of the colours there shows up as
// a failure.
const QColor kRed(255, 0, 0);
const QColor kBlack(0, 0, 0);

} // namespace

// The reminders window driven offscreen over the reminder fixture, with
// every setting at its default but for the noted ones.
class TestReminderWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void showsTheFourTabs();
    void overdueDaysFollowTheClock_data();
    void overdueDaysFollowTheClock();
    void closingBeforeTheScanEndsIsSafe();
    void anUnreadableListIsToldOnce();
    void opensFromTheNavigationAndAtStart_data();
    void opensFromTheNavigationAndAtStart();

private:
    std::unique_ptr<Prompt::RecordingPrompt> m_prompt;
    std::unique_ptr<TestDataFolder> m_folder;
};

void TestReminderWindow::init()
{
    m_prompt = std::make_unique<Prompt::RecordingPrompt>();
    m_folder = std::make_unique<TestDataFolder>();
    App::Cfg().Write(Cfg::DbAutoBk, QStringLiteral("0"));
    // Starts from a blank operator so that no field is carried over from an earlier test.
    App::Operator() = CurrentOperator();
    App::Operator().id = 1;
    App::Operator().name = QStringLiteral("admin");
    // All 32 permission bits are set, so a missing right cannot be why a window fails to open.
    App::Operator().permission = 0xFFFFFFFFu;
    ReminderFixture::Pin();
    // Seeding needs the folder made above, and must be done before a test builds a window, since
    // the scan starts at once.
    ReminderFixture::Seed(m_folder->Db());
}

void TestReminderWindow::cleanup()
{
    m_folder.reset();
    m_prompt.reset();
    Clock::Reset();
}

void TestReminderWindow::showsTheFourTabs()
{
    // With the default only today's birthday would be listed; two days ahead adds a row in the
    // plain colour to compare with.
    App::Cfg().Write(Cfg::WarnBirth, QStringLiteral("2"));
    CDlgQueryWarning dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // Keeps the event loop turning until the four lists are in. Grids read before this could still
    // be empty.
    QTRY_VERIFY(AllFilled(dlg));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("当前提醒"));
    QTabWidget* tabs = dlg.Tabs();
    const QStringList titles{"图书到期提醒", "会员到期提醒", "会员生日提醒", "图书库存提醒"};
    QCOMPARE(tabs->count(), titles.size());
    for (int tab = 0; tab < tabs->count(); ++tab) {
        QCOMPARE(tabs->tabText(tab), titles[tab]);
        QCOMPARE(tabs->widget(tab), dlg.Grid(tab));
        // Even tabs carry one colour and odd tabs the other.
        QCOMPARE(tabs->tabBar()->tabData(tab).value<QColor>(), tab % 2 ? QColor(255, 170, 100) : QColor(121, 209, 231));
        QCOMPARE(dlg.Grid(tab)->FilterEdit(0)->placeholderText(), QStringLiteral("<全部>"));
    }

    CFilterBarGridCtrl* loans = dlg.Grid(ReminderRules::Loans);
    QCOMPARE(ColumnTitles(loans), (QStringList{"会员姓名", "联系电话", "图书名称", "应还日期", "超期天数", "借书日期",
                                               "借书流水", "自编条码", "会员卡号", "续借次数"}));
    // The default looks no further than today, so the third loan, due in two days, is missing.
    QCOMPARE(loans->RowCount(), 2);
    QCOMPARE(Cells(loans, 0), (QStringList{"过期", "131", "借出未卖", "2024-05-09", "0", "2024-04-01 09:00:00",
                                           "00000001", "B002", "M001", "1"}));
    QCOMPARE(Column(loans, 6), (QStringList{"00000001", "00000002"}));
    QCOMPARE(RowColour(loans, 0), kRed);
    QCOMPARE(RowColour(loans, 1), kRed);  // due today: the date has no time
    // The record behind a row must be the one its texts came from: row 1 shows number 00000002 and
    // holds id 2.
    QCOMPARE(loans->Record<LoanInfo>(1)->id, 2);

    CFilterBarGridCtrl* members = dlg.Grid(ReminderRules::Members);
    QCOMPARE(ColumnTitles(members), (QStringList{"会员卡号", "会员名称", "联系电话", "性别", "出生日期", "会员类型",
                                                 "注册日期", "到期日期", "剩余次数", "证件号码", "QQ/微信"}));
    // a missing CiKa lists the used-up count card, which has not expired
    QCOMPARE(Column(members, 1), (QStringList{"过期", "今天到期", "次卡用完"}));
    QCOMPARE(RowColour(members, 0), kRed);
    QCOMPARE(RowColour(members, 2), kBlack);

    CFilterBarGridCtrl* birthdays = dlg.Grid(ReminderRules::Birthdays);
    QCOMPARE(ColumnTitles(birthdays), (QStringList{"会员卡号", "会员名称", "联系电话", "性别", "出生日期", "会员类型",
                                                   "注册日期", "到期日期", "证件号码", "QQ/微信"}));
    QCOMPARE(Column(birthdays, 0), (QStringList{"M002", "00000003"}));  // the cancelled one born today is not there
    QCOMPARE(RowColour(birthdays, 0), kRed);  // today
    QCOMPARE(RowColour(birthdays, 1), kBlack);

    CFilterBarGridCtrl* stock = dlg.Grid(ReminderRules::Stock);
    QCOMPARE(ColumnTitles(stock), (QStringList{"书刊编号", "图书名称", "总册数", "借出", "售出", "现有", "单价",
                                               "所在书架", "书刊分类", "作者", "ISBN", "出版社", "版次", "出版日期",
                                               "语言", "开本", "登记日期"}));
    QCOMPARE(stock->RowCount(), 1);
    QCOMPARE(Cells(stock, 0).mid(0, 7), (QStringList{"B001", "卖完", "3", "0", "3", "0", "25.00"}));

    QStringList buttons;
    for (QPushButton* b : dlg.findChildren<QPushButton*>())
        buttons << b->text();
    // findChildren looks at every depth, so this also states that the grids bring no push buttons
    // of their own.
    QCOMPARE(buttons, (QStringList{"导出", "打印", "退出"}));
    QCOMPARE(UnnamedControls(&dlg), QStringList{});
    // the current tab's list, under its name
    dlg.Tabs()->setCurrentIndex(3);
    const QString out = m_folder->File(QStringLiteral("stock.xlsx"));
    QStringList opened;
    // Replaces the opening of the exported file with a note of its path, so no spreadsheet program
    // is started by the test.
    GridExport::SetFileOpener([&opened](const QString& path) { opened << path; });
    // Has to be set up before the click, which does not return until the chooser is closed. A
    // failed check in the lambda leaves only the lambda, though the test is still marked as
    // failed.
    const ModalWatch watch = WhenModal<QFileDialog>([&](QFileDialog* chooser) {
        QCOMPARE(chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text(), QStringLiteral("库存提醒"));
        ChooseFile(chooser, out);
    });
    Click(&dlg, "btnExport");
    // Taken back before the next checks, because a failing one returns at once and would leave an
    // opener that refers to the local list.
    GridExport::SetFileOpener(nullptr);
    // Without this a chooser that never came would go unnoticed, along with the check of the
    // proposed name inside the handler.
    QVERIFY(watch.Ran());
    QCOMPARE(opened, QStringList{out});
    QList<Workbook::Sheet> sheets;
    QString error;
    QVERIFY2(Workbook::Read(out, sheets, error), qPrintable(error));
    // The first book is in row 1, so one row stands ahead of the data in the sheet.
    QCOMPARE(sheets.first().At(1, 0).text, QStringLiteral("B001"));
    QVERIFY(dlg.isVisible());
    QVERIFY(m_prompt->boxes.isEmpty());
    Click(&dlg, "btnQuit");
    QVERIFY(!dlg.isVisible());
}

void TestReminderWindow::overdueDaysFollowTheClock_data()
{
    QTest::addColumn<QTime>("at");
    QTest::addColumn<QString>("days");
    QTest::newRow("22:59:59") << QTime(22, 59, 59) << "0";
    QTest::newRow("23:00") << QTime(23, 0) << "1";
}

void TestReminderWindow::overdueDaysFollowTheClock()
{
    QFETCH(QTime, at);
    QFETCH(QString, days);
    // Must come before the window is built, as the scan takes its time from the clock. It replaces
    // the time pinned by init but keeps the date.
    Clock::SetNow(QDateTime(ReminderFixture::Now().date(), at));
    CDlgQueryWarning dlg;
    // The window is never shown: the scan does not depend on it being visible.
    QTRY_VERIFY(dlg.Filled(ReminderRules::Loans));
    CFilterBarGridCtrl* loans = dlg.Grid(ReminderRules::Loans);
    QCOMPARE(loans->ItemText(0, 3), QStringLiteral("2024-05-09"));
    QCOMPARE(loans->ItemText(0, 4), days);
    QCOMPARE(RowColour(loans, 0), kRed);
}

void TestReminderWindow::closingBeforeTheScanEndsIsSafe()
{
    // each window stops its scan when it goes; a list still queued for it is
    // dropped with it (the sanitizer build watches the memory)
    for (int round = 0; round < 30; ++round) {
        auto dlg = std::make_unique<CDlgQueryWarning>();
        if (round % 3 == 1)
            dlg->show();
        if (round % 3 == 2)
            QTest::qWait(1);  // some lists may be on their way
        dlg.reset();
        // Runs the queue after the window is gone, so a delivery still aimed at it would be
        // exposed here and not in some later test.
        DeliverPendingEvents();
    }
    // and through the navigation: opened modally and closed at once
    CartState carts;
    // Declared after the carts it points to, so it is destroyed before them.
    CVellumstackDlg w(ProgramModules(carts), &carts);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    for (int round = 0; round < 5; ++round) {
        // The handler comes first because the command opens the window modally and would otherwise
        // not return.
        WhenModal<CDlgQueryWarning>([](CDlgQueryWarning* dlg) { dlg->reject(); });
        w.OnCommand(818);
        DeliverPendingEvents();
    }
    QVERIFY(m_prompt->boxes.isEmpty());
    // A window opened by the command must not stay behind as a child of the main window, or they
    // would pile up with each use.
    QVERIFY(!w.findChild<CDlgQueryWarning*>());
}

void TestReminderWindow::anUnreadableListIsToldOnce()
{
    QCOMPARE(m_folder->Db().Execute(QStringLiteral("DROP TABLE bookBrow;")), 0);
    {
        CDlgQueryWarning dlg;
        QTRY_VERIFY(AllFilled(dlg));
        // The tab counts as filled although its query failed; the grid is just empty, while the
        // members keep their three rows.
        QCOMPARE(dlg.Grid(ReminderRules::Loans)->RowCount(), 0);
        QCOMPARE(dlg.Grid(ReminderRules::Members)->RowCount(), 3);
        QCOMPARE(m_prompt->boxes.size(), 1);
        QCOMPARE(m_prompt->LastTitle(), QStringLiteral("当前提醒"));
    }
    // a file that cannot be opened: every tab empty, one box
    m_prompt->boxes.clear();
    // Points the program at a folder that holds no database, so the four lists fail together.
    App::SetProgramFolder(m_folder->File(QStringLiteral("elsewhere")));
    CDlgQueryWarning dlg;
    QTRY_VERIFY(AllFilled(dlg));
    for (int tab = 0; tab < ReminderRules::kTabCount; ++tab)
        QCOMPARE(dlg.Grid(tab)->RowCount(), 0);
    // Four lists fail for the same reason, yet the user is told once and not per tab.
    QCOMPARE(m_prompt->boxes.size(), 1);
}

void TestReminderWindow::opensFromTheNavigationAndAtStart_data()
{
    QTest::addColumn<QString>("boot");
    QTest::addColumn<bool>("atStart");
    QTest::newRow("BOOT Y") << "Y" << true;
    QTest::newRow("BOOT N") << "N" << false;
}

void TestReminderWindow::opensFromTheNavigationAndAtStart()
{
    QFETCH(QString, boot);
    QFETCH(bool, atStart);
    App::Cfg().Write(Cfg::WarnBoot, boot);
    CartState carts;
    CVellumstackDlg w(ProgramModules(carts), &carts);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    int opened = 0;
    // Used for both ways of opening. It has to end by closing the window, since the caller is
    // blocked until then.
    const auto look = [&](CDlgQueryWarning* dlg) {
        ++opened;
        QTRY_VERIFY(AllFilled(*dlg));
        QCOMPARE(dlg->Grid(ReminderRules::Loans)->RowCount(), 2);
        Click(dlg, "btnQuit");
    };
    if (atStart) {
        WhenModal<CDlgQueryWarning>(look);
        RemindAtStart(w);
        // Waits, because the reminder may open after RemindAtStart has returned.
        QTRY_COMPARE(opened, 1);
    } else {
        // a window that came all the same is closed and noted
        bool appeared = false;
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, this, [&] {
            if (auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                appeared = true;
                dlg->reject();
            }
        });
        // A modal window nobody expects would hold the test forever, so the timer closes it and
        // turns a hang into a plain failure. It fires at 200 ms, well inside the 400 ms wait.
        guard.start(200);
        RemindAtStart(w);
        QTest::qWait(400);
        QVERIFY(!appeared);
    }
    // the navigation opens it whatever the setting
    WhenModal<CDlgQueryWarning>(look);
    w.OnCommand(818);
    // No waiting here: OnCommand returns only after the window has closed. With BOOT at Y this is
    // the second opening, with N the first.
    QCOMPARE(opened, atStart ? 2 : 1);
}

// The widgets need a full QApplication, unlike the rules tests, which run without a GUI.
QTEST_MAIN(TestReminderWindow)
#include "tst_reminderwindow.moc"
