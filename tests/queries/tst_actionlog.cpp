/*
 * Exercises the action log page over an audit file holding three known rows. A test opens the page
 * by clicking its navigation item in the main window, or builds the page alone for the export,
 * then works the pickers, the filter bar and the buttons. Results are read back from the grid, the
 * recorded message boxes and the written workbook. The current operator, the clock and the
 * export's file opener are shared by the whole process, so they have to be set before the page is
 * opened and put back afterwards.
 */
#include "GridTestSupport.h"
#include "GuiTestSupport.h"
#include "TestSupport.h"

#include "app/Modules.h"
#include "audit/AuditDb.h"
#include "audit/AuditLog.h"
#include "circulation/CartState.h"
#include "common/Clock.h"
#include "platform/Workbook.h"
#include "queries/ActionLogRules.h"
#include "queries/CDlgActionLog.h"
#include "shell/CQVTabCtrl.h"
#include "shell/CVellumstackDlg.h"
#include "shell/CXMLWnd.h"
#include "widgets/GridExport.h"

#include <QDateTimeEdit>
#include <QFileDialog>
#include <QTreeWidget>

// The page "操作记录" opened from the navigation as the operator does, over
// a log of three rows: yesterday evening, and two of today (2027-01-03).
class TestActionLog : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void onlyTheOwnersAccountOpensIt_data();
    void onlyTheOwnersAccountOpensIt();
    void listsFiltersAndCutsByTime();
    void exportWritesTheRowsShown();

private:
    // Appends through AuditStore instead of Audit::Record, so that the caller can choose the time
    // and the operator of the row. A failed QVERIFY marks the test as failed but leaves this
    // helper only; init() carries on with the next row.
    void Log(const char* time, int operId, const QString& operName, const QString& action, const QString& table,
             const QString& record, const QList<AuditChange>& changes)
    {
        AuditEntry e{0, QString::fromLatin1(time), operId, operName, action, table, record, changes};
        QVERIFY(AuditStore(AuditDb::PathIn(m_folder->Folder())).Append(e));
    }
    // The page through its navigation item; null when refused.
    CDlgActionLog* Open(CVellumstackDlg& w)
    {
        // Null comes back for a missing node as well, so the callers check the node or the page
        // themselves.
        QTreeWidgetItem* node = w.LeftPane()->TreeNode(QStringLiteral("actionLog"));
        if (!node)
            return nullptr;
        QTreeWidget* tree = w.LeftPane()->Tree();
        tree->scrollToItem(node);
        // visualItemRect() gives viewport coordinates and an empty rectangle for an item that is
        // not laid out in view. That is why the tree is scrolled first and the click is sent to
        // the viewport, not to the tree.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
        QCoreApplication::processEvents();  // the command is posted
        return qobject_cast<CDlgActionLog*>(w.Page(1280));
    }
    // Collects one column of the rows that the filter bar leaves visible, in grid order.
    // RowCount() is only the upper limit of the walk.
    static QStringList Shown(const CFilterBarGridCtrl* grid, int column)
    {
        QStringList texts;
        for (int row = 0; row < grid->RowCount(); ++row)
            if (grid->IsRowVisible(row))
                texts << grid->ItemText(row, column);
        return texts;
    }
    // The program's own command table with one test command added, so the page is reached through
    // the same entries the program uses.
    CVellumstackDlg::ModuleTable Modules()
    {
        CVellumstackDlg::ModuleTable table = ProgramModules(m_carts);
        // stands for a re-login as someone else
        table.dialogs.insert(kSwitchCommand, [](CVellumstackDlg*) {
            App::Operator().id = 2;
            App::Operator().name = QStringLiteral("小王");
        });
        return table;
    }
    // Must stay different from the command numbers in ProgramModules(), or the test entry and a
    // real dialog would share one key.
    static constexpr int kSwitchCommand = 4242;

    std::unique_ptr<Prompt::RecordingPrompt> m_prompt;
    std::unique_ptr<TestDataFolder> m_folder;
    CartState m_carts;
};

// Runs before each test and each data row, so a changed operator or an extra log row from one case
// does not reach the next.
void TestActionLog::init()
{
    m_prompt = std::make_unique<Prompt::RecordingPrompt>();
    m_folder = std::make_unique<TestDataFolder>();
    // Fixed before a page exists because the page takes its first time range from the current day.
    Clock::SetNow(QDateTime(QDate(2027, 1, 3), QTime(10, 0, 0)));
    App::Operator() = CurrentOperator();
    App::Operator().id = 1;
    App::Operator().name = QStringLiteral("管理员");
    // All 32 permission bits are set, which leaves the account id as the only thing that can
    // refuse the page.
    App::Operator().permission = 0xFFFFFFFFu;
    // This row lies outside the page's first range of 3 January, so two of the three rows are
    // listed on opening. Audit::Removed leaves the new value empty, which is why its change later
    // reads "姓名: 张三 → ".
    Log("2027-01-02 18:00:00", 2, QStringLiteral("小王"), QStringLiteral("删除会员"), QStringLiteral("member"),
        QStringLiteral("12"), Audit::Removed({{QStringLiteral("姓名"), QStringLiteral("张三")}}));
    Log("2027-01-03 09:00:00", 1, QStringLiteral("管理员"), QStringLiteral("修改押金"), QStringLiteral("YaJin"),
        QStringLiteral("3"), {{QStringLiteral("押金"), QStringLiteral("100"), QStringLiteral("50")}});
    Log("2027-01-03 09:30:00", 2, QStringLiteral("小王"), QStringLiteral("销售退货"), QStringLiteral("BookSale"),
        QStringLiteral("7"), {{QStringLiteral("状态"), QStringLiteral("已售"), QStringLiteral("已退")}});
}

void TestActionLog::cleanup()
{
    Clock::Reset();
    m_folder.reset();
    m_prompt.reset();
}

void TestActionLog::onlyTheOwnersAccountOpensIt_data()
{
    QTest::addColumn<int>("operId");
    QTest::addColumn<bool>("opens");
    QTest::newRow("the owner's account") << 1 << true;
    // every right is not enough: the account decides
    QTest::newRow("another with every right") << 2 << false;
    // Id 0 still carries the full permission bits from init(), so the refusal comes from the id
    // here too.
    QTest::newRow("nobody logged in") << 0 << false;
}

void TestActionLog::onlyTheOwnersAccountOpensIt()
{
    QFETCH(int, operId);
    QFETCH(bool, opens);
    // The rule is asked directly first, then the same id goes through the window; both answers
    // must agree with the data row.
    const Notice refusal = ActionLogRules::CheckOpen(operId);
    QCOMPARE(refusal.Empty(), opens);

    App::Operator().id = operId;
    CVellumstackDlg w(Modules(), &m_carts);
    w.show();
    // The click in Open() needs a tree that is shown and laid out.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.LeftPane()->TreeNode(QStringLiteral("actionLog"))->text(0), QStringLiteral("操作记录"));
    QCOMPARE(w.LeftPane()->TreeNode(QStringLiteral("actionLog"))->parent()->text(0), QStringLiteral("其他"));
    CDlgActionLog* page = Open(w);
    QCOMPARE(page != nullptr, opens);
    if (!opens) {
        // The item stays in the tree for a refused operator; the click gives exactly one box and
        // no tab.
        QCOMPARE(m_prompt->boxes.size(), 1);
        QCOMPARE(m_prompt->LastText(), QStringLiteral("只有系统管理员可以查看操作记录"));
        QCOMPARE(m_prompt->LastTitle(), QStringLiteral("提示"));
        QCOMPARE(w.Tabs()->count(), 0);
        return;
    }
    QVERIFY(m_prompt->boxes.isEmpty());
    QCOMPARE(w.Tabs()->tabText(w.Tabs()->currentIndex()), QStringLiteral("操作记录"));
    // someone else logs in: the page closes with the dialog that changed him
    w.OnCommand(kSwitchCommand);
    // Operator 2 may not open the page, so it must not outlive the switch. OnCommand() is called
    // directly, and no event processing is needed before the check.
    QVERIFY(!w.Page(1280));
    QCOMPARE(w.Tabs()->count(), 0);
}

// The steps share one page and build on each other: a filter is cleared before the next is tried,
// and later ranges start from the pickers as the previous step left them.
void TestActionLog::listsFiltersAndCutsByTime()
{
    CVellumstackDlg w(Modules(), &m_carts);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    CDlgActionLog* page = Open(w);
    QVERIFY(page);
    QCOMPARE(UnnamedControls(page), QStringList{});
    auto* from = page->findChild<QDateTimeEdit*>(QStringLiteral("from"));
    auto* to = page->findChild<QDateTimeEdit*>(QStringLiteral("to"));
    QCOMPARE(from->text(), QStringLiteral("2027-01-03 00:00:00"));
    QCOMPARE(to->text(), QStringLiteral("2027-01-03 23:59:59"));
    CFilterBarGridCtrl* grid = page->Grid();
    QVERIFY(grid->FilterBarEnabled());
    QCOMPARE(ColumnTitles(grid), (QStringList{"时间", "操作员", "操作", "表", "记录", "变更"}));
    // today's rows at once, oldest first
    QCOMPARE(grid->RowCount(), 2);
    QCOMPARE(Cells(grid, 0), (QStringList{"2027-01-03 09:00:00", "管理员", "修改押金", "YaJin", "3", "押金: 100 → 50"}));
    QCOMPARE(Cells(grid, 1).mid(0, 3), (QStringList{"2027-01-03 09:30:00", "小王", "销售退货"}));

    // a row written now shows at the next "查询"
    Audit::Record(QStringLiteral("备份数据库"), QString(), QStringLiteral("/bk/manual_20270103.bak"));
    from->setDateTime(QDateTime(QDate(2027, 1, 2), QTime(0, 0)));
    QCOMPARE(grid->RowCount(), 2);  // the pickers alone read nothing
    Click(page, "btnQuery");
    // Only the start was moved. The end is still 2027-01-03 23:59:59, so the query takes in the
    // evening row of 2 January as well as the row just recorded.
    QCOMPARE(Shown(grid, 2), (QStringList{"删除会员", "修改押金", "销售退货", "备份数据库"}));
    QCOMPARE(Cells(grid, 0).last(), QStringLiteral("姓名: 张三 → "));

    // the filter bar narrows by any column
    grid->SetFilterText(1, QStringLiteral("小王"));
    // The backup row is missing because it was recorded under 管理员, the operator set in init().
    QCOMPARE(Shown(grid, 2), (QStringList{"删除会员", "销售退货"}));
    grid->SetFilterText(1, QString());
    // " or " separates alternatives, and a row passes when its cell contains either of them.
    grid->SetFilterText(2, QStringLiteral("删除 or 备份"));
    QCOMPARE(Shown(grid, 4), (QStringList{"12", "/bk/manual_20270103.bak"}));
    grid->SetFilterText(2, QString());
    grid->SetFilterText(5, QStringLiteral("张三"));
    QCOMPARE(Shown(grid, 3), QStringList{"member"});
    grid->SetFilterText(5, QString());

    // the end cuts too: both ends are in the range
    to->setDateTime(QDateTime(QDate(2027, 1, 3), QTime(9, 0, 0)));
    Click(page, "btnQuery");
    // The deposit row is at 09:00:00, exactly the end, and stays; the row of 09:30:00 goes.
    QCOMPARE(Shown(grid, 2), (QStringList{"删除会员", "修改押金"}));
    // upside down: refused, the list as it was
    from->setDateTime(QDateTime(QDate(2027, 1, 4), QTime(0, 0)));
    Click(page, "btnQuery");
    QCOMPARE(m_prompt->LastText(), QStringLiteral("开始时间 大于 结束时间，请重新设置查询时间段！"));
    QCOMPARE(m_prompt->boxes.size(), 1);
    // Two rows from the previous query remain, since the refusal comes before the grid is touched.
    QCOMPARE(grid->RowCount(), 2);
}

// Builds the page without the main window. It lists today's rows by itself, so no query is needed
// before filtering.
void TestActionLog::exportWritesTheRowsShown()
{
    CDlgActionLog page;
    page.resize(1100, 500);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // Of today's two rows only 修改押金 contains this text, which leaves one row to export.
    page.Grid()->SetFilterText(2, QStringLiteral("押金"));
    const QString out = m_folder->File(QStringLiteral("log.xlsx"));
    QStringList opened;
    GridExport::SetFileOpener([&opened](const QString& path) { opened << path; });
    // Set up before the click because the file dialog is modal and has to be answered while the
    // click is still being handled.
    const ModalWatch watch = WhenModal<QFileDialog>([&](QFileDialog* chooser) {
        QCOMPARE(chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text(), QStringLiteral("操作记录"));
        ChooseFile(chooser, out);
    });
    Click(&page, "btnExport");
    // The opener holds a reference to the local list, so it must be removed before this function
    // returns.
    GridExport::SetFileOpener(nullptr);
    // Without this, a dialog that did not appear would silently skip the checks inside the
    // callback.
    QVERIFY(watch.Ran());
    QCOMPARE(opened, QStringList{out});
    QList<Workbook::Sheet> sheets;
    QString error;
    QVERIFY2(Workbook::Read(out, sheets, error), qPrintable(error));
    const Workbook::Sheet& sheet = sheets.first();
    // One header row plus the one visible row; the row hidden by the filter is not written.
    QCOMPARE(sheet.rowCount, 2);
    QStringList header;
    QStringList row;
    for (int c = 0; c < 6; ++c) {
        header << sheet.At(0, c).text;
        row << sheet.At(1, c).text;
    }
    QCOMPARE(header, (QStringList{"时间", "操作员", "操作", "表", "记录", "变更"}));
    QCOMPARE(row, (QStringList{"2027-01-03 09:00:00", "管理员", "修改押金", "YaJin", "3", "押金: 100 → 50"}));
    QVERIFY(m_prompt->boxes.isEmpty());
}

// The page is a widget and needs the full application object, which this macro creates.
QTEST_MAIN(TestActionLog)
#include "tst_actionlog.moc"
