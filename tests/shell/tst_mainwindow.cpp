/*
 * Drives the program's main window with simulated clicks, keys and commands, and checks which tab,
 * page, dialog or prompt comes of them. A test builds its window as a local from Modules(), the
 * program's own table with ProbePage put in for four commands, so that page creation and passed
 * arguments can be observed. init() and cleanup() wrap each test and each data row with a new
 * prompt recorder, data folder and cart state, and the window borrows those carts. Commands from
 * the navigation tree are posted, so events must run before a check. Modal dialogs block inside
 * the command that opens them, so their WhenModal handler has to be set up first.
 */
#include "GuiTestSupport.h"
#include "TestSupport.h"

#include "app/Modules.h"
#include "circulation/CartState.h"
#include "shell/CDlgAbout.h"
#include "admin/CDlgChangePwd.h"
#include "shell/CDlgClsRoomManage.h"
#include "membership/CDlgCouponsManage.h"
#include "membership/CDlgMemClsManage.h"
#include "membership/CDlgMemManage.h"
#include "membership/CDlgRechargeManage.h"
#include "membership/CDlgYaJinManage.h"
#include "admin/CDlgLogin.h"
#include "admin/CDlgUserRoleManage.h"
#include "shell/CQVTabCtrl.h"
#include "shell/CVellumstackDlg.h"
#include "shell/CXMLWnd.h"
#include "admin/OperatorStore.h"
#include "platform/QtTranslations.h"
#include "widgets/CFilterBarGridCtrl.h"

#include <QAccessible>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace {

// A stand-in module page that counts its instances and remembers its mode.
class ProbePage : public CModulePage {
public:
    // Counts pages built, not pages alive: nothing lowers it when a page is destroyed. Opening,
    // closing and reopening a module therefore adds 2.
    explicit ProbePage(QWidget* parent) : CModulePage(parent) { ++created; }
    void SetMode(int m) override { mode = m; }
    void TakeQueryCondition(const QVariant& c) override { condition = c; }
    // Stays 0 until SetMode is called. The return command sets 1 and the renew command 2.
    int mode = 0;
    QVariant condition;
    // Shared by all probe pages and outlives them, so init() has to put it back to 0 or counts
    // would carry over from one test to the next.
    static inline int created = 0;
};

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// is not a test itself: it fills the rows for the test of the same name, which then runs once per
// row. The private helpers further down are not slots and so are not run as tests.
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void panesComeFromTheSkinFiles();
    void skinFolderOrder_data();
    void skinFolderOrder();
    void oneTabPerModule();
    void returnAndRenewShareOnePage();
    void closedTabMakesAFreshPage();
    void reopeningAClosedPage();
    void membershipPagesOpenFromTheNavigation();
    void missingBitRefusesTheModule();
    void commandsWithoutActionDoNothing_data();
    void commandsWithoutActionDoNothing();
    void loanQueryTakesACondition();
    void tabsAreColouredAndOnlyTheActiveOneCloses();
    void exitAsksFirst();
    void exitWithAnUnsettledCartShowsItFirst();
    void escapeAndEnterDoNotClose();
    void aboutNamesProductAndVersion();
    void reloginChangesTheOperatorShown();
    void toolBarOpensTheAdministrationDialogs();
    void classroomPageShowsAnEmptyList();
    void mainWindowIsAWindowToAssistiveTools();
    void everyControlHasAName();
    void activatingANavigationEntry_data();
    void activatingANavigationEntry();
    void qtOwnTextsAreChinese();
    void modalWatchGivesUpLoudly();

private:
    // Opens a module the way a user does, by a click on its tree entry. The window must already be
    // shown, because the click needs a laid-out tree. QVERIFY2 expands to a plain return, so a
    // helper that uses it has to return void.
    void ClickNode(CVellumstackDlg& w, const char* name)
    {
        QTreeWidget* tree = w.LeftPane()->Tree();
        QTreeWidgetItem* node = w.LeftPane()->TreeNode(QString::fromLatin1(name));
        QVERIFY2(node, name);
        // The rectangle used for the click is relative to the viewport, so the entry has to be
        // scrolled into view before it is asked for.
        tree->scrollToItem(node);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
        QCoreApplication::processEvents();  // the command is posted
    }
    // Closing a tab deletes widgets later, from the event loop, as the program does.
    void CloseActiveTab(CVellumstackDlg& w)
    {
        QTest::mouseClick(w.Tabs()->CloseButton(), Qt::LeftButton);
        // processEvents() does not deliver DeferredDelete events, so they are sent explicitly. The
        // null receiver means those of all objects. Without this a closed page would still exist
        // when the test looks for it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Lists the titles from left to right, so one comparison checks the number of tabs, their
    // order and their texts.
    QStringList TabTitles(CVellumstackDlg& w)
    {
        QStringList titles;
        for (int i = 0; i < w.Tabs()->count(); ++i)
            titles << w.Tabs()->tabText(i);
        return titles;
    }

    // Takes the program's message boxes, keeps them for checking and answers No until Reply(true)
    // is called. No box has to be clicked away.
    std::unique_ptr<Prompt::RecordingPrompt> m_prompt;
    std::unique_ptr<TestDataFolder> m_folder;
    // Windows get a reference and a raw pointer to this object, so it must not be reset while one
    // is alive. Windows are locals of the tests and are gone before cleanup() runs.
    std::unique_ptr<CartState> m_carts;  // the app's, outliving each window
};

// The program's table, with probe pages for modules whose pages come later.
static CVellumstackDlg::ModuleTable Modules(CartState& carts)
{
    // Insert replaces an entry that is already there, so the probe wins over a real page for 800,
    // 801, 802 and 810. The other modules, such as 805 or 1000, keep the pages from
    // ProgramModules(). 803 needs no probe because it shows the page of 802.
    CVellumstackDlg::ModuleTable table = ProgramModules(carts);
    for (int command : {800, 801, 802, 810})
        table.pages.insert(command, [](CVellumstackDlg* w) { return new ProbePage(w); });
    return table;
}

void TestMainWindow::initTestCase()
{
    // Runs once before the first test. If it fails, Qt Test runs none of the tests, since the
    // texts they compare would not be the expected ones.
    QVERIFY(InstallQtTranslations(*QCoreApplication::instance()));
}

void TestMainWindow::init()
{
    m_prompt = std::make_unique<Prompt::RecordingPrompt>();
    m_folder = std::make_unique<TestDataFolder>();
    m_carts = std::make_unique<CartState>();
    App::Cfg().Write(Cfg::DbAutoBk, QStringLiteral("0"));
    // The operator is global to the program. Assigning a default one first clears whatever an
    // earlier test left, such as the user "li" after a re-login.
    App::Operator() = CurrentOperator();
    App::Operator().id = 1;
    App::Operator().name = QStringLiteral("admin");
    // All 32 permission bits are set, so no module is refused unless a test clears a bit itself.
    App::Operator().permission = 0xFFFFFFFFu;
    ProbePage::created = 0;
}

void TestMainWindow::cleanup()
{
    // Takes things down in the reverse of the order init() made them. Qt Test calls this after a
    // failed test too.
    m_carts.reset();
    m_folder.reset();
    m_prompt.reset();
}

void TestMainWindow::panesComeFromTheSkinFiles()
{
    CVellumstackDlg w(Modules(*m_carts), m_carts.get());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Each of these names must have a tree entry with a text and must map to a command other than
    // 0. An entry that is shown but leads nowhere fails here.
    for (const char* name : {"bkManage", "bkBorrow", "bkReturn", "bkRenew", "bkBuy", "memCls", "memInfo", "memDeposit",
                             "memRecharge", "borrowInfo", "bkSaleInfo", "bkBorrowRank", "searchPayInfo", "searchWarning",
                             "clsRmManage", "baseBkCls", "baseShuJia", "basePublisher", "baseOthers", "coupons"}) {
        QTreeWidgetItem* node = w.LeftPane()->TreeNode(QString::fromLatin1(name));
        QVERIFY2(node, name);
        QVERIFY2(!node->text(0).isEmpty(), name);
        QVERIFY2(CVellumstackDlg::CommandOfItem(QString::fromLatin1(name)) != 0, name);
    }
    QCOMPARE(w.LeftPane()->TreeNode(QStringLiteral("bkBorrow"))->text(0), QStringLiteral("图书借阅"));
    // training-course items are not offered
    QVERIFY(!w.LeftPane()->TreeNode(QStringLiteral("ziXun")));
    for (const char* name : {"btnCar", "btnUsr", "btnPwd", "btnExchange", "btnSettings", "btnExit", "btnAbout"})
        QVERIFY2(w.TopPane()->Item(QString::fromLatin1(name)), name);
    QCOMPARE(w.TopPane()->ItemText(QStringLiteral("usrLogin")), QStringLiteral("当前登录用户: admin"));
    QCOMPARE(w.TopPane()->ItemText(QStringLiteral("btnCar")), QStringLiteral("小推车(0)"));
    // Sets the badge directly, without touching a cart, to check the display alone. The steps
    // further down change the carts and expect the badge to follow by itself.
    w.SetCartCount(3);
    QCOMPARE(w.TopPane()->ItemText(QStringLiteral("btnCar")), QStringLiteral("小推车(3)"));
    // ItemText() gives the plain text, while the label inside holds the markup. The colour and the
    // bold number can be checked only there.
    auto* caption = w.TopPane()->Item(QStringLiteral("btnCar"))->findChild<QLabel*>(QStringLiteral("caption"));
    QVERIFY(caption->text().contains(QStringLiteral("color:#FF3030")));
    QVERIFY(caption->text().contains(QStringLiteral("<b>3</b>")));

    // the badge follows the current cart
    MemberCart zhang;
    zhang.member.id = 7;
    // The badge still says 3 from SetCartCount. Switching to an empty cart must replace that with
    // the cart's own count, 0.
    m_carts->SwitchTo(&zhang);
    QCOMPARE(w.TopPane()->ItemText(QStringLiteral("btnCar")), QStringLiteral("小推车(0)"));
    m_carts->AddEntry(CartEntry::Borrow(BookRecord()));
    m_carts->AddEntry(CartEntry::Borrow(BookRecord()));
    QCOMPARE(w.TopPane()->ItemText(QStringLiteral("btnCar")), QStringLiteral("小推车(2)"));
    // The two entries stay in the member's cart. The badge drops from 2 to 0 because the cart now
    // current has none.
    m_carts->NextCart();
    QCOMPARE(w.TopPane()->ItemText(QStringLiteral("btnCar")), QStringLiteral("小推车(0)"));
}

// Each row says which folders hold a top.xml and whose label must appear on the exit button. The
// data folder goes before the installed one, and the built-in file is the last resort.
void TestMainWindow::skinFolderOrder_data()
{
    QTest::addColumn<QString>("dataLabel");       // "" = no top.xml in the data folder
    QTest::addColumn<QString>("installedLabel");  // "" = no top.xml installed
    QTest::addColumn<QString>("shown");           // "" = the built-in one
    QTest::newRow("the data folder's") << "下班" << "" << "下班";
    QTest::newRow("the data folder's over the installed one") << "下班" << "离开" << "下班";
    QTest::newRow("the installed one over the built-in one") << "" << "离开" << "离开";
    QTest::newRow("built in") << "" << "" << "";
}

void TestMainWindow::skinFolderOrder()
{
    QFETCH(QString, dataLabel);
    QFETCH(QString, installedLabel);
    QFETCH(QString, shown);
    QTemporaryDir installed;
    // The folder must end in a slash, since "skin" is appended to it directly. That is why the
    // temporary folder's path gets one added by the caller. A failed check in here leaves only the
    // lambda.
    const auto writeTop = [](const QString& folder, const QString& label) {
        QVERIFY(QDir().mkpath(folder + QStringLiteral("skin")));
        QFile top(folder + QStringLiteral("skin/top.xml"));
        QVERIFY(top.open(QIODevice::WriteOnly));
        // This tool bar has just two items. The missing btnCar later proves that the written file
        // replaced the built-in one as a whole and was not merged with it.
        top.write(QStringLiteral("<skin kind=\"toolbar\"><label name=\"usrLogin\"/><button name=\"btnExit\" label=\"%1\"/></skin>")
                      .arg(label)
                      .toUtf8());
    };
    if (!dataLabel.isEmpty())
        writeTop(App::ProgramFolder(), dataLabel);
    if (!installedLabel.isEmpty())
        writeTop(installed.path() + u'/', installedLabel);
    App::SetSharedFolder(installed.path());
    CVellumstackDlg w(Modules(*m_carts), m_carts.get());
    // Cleared right after the window is built and before the first comparison. A failing
    // comparison returns from the test, and the path of a deleted temporary folder would then stay
    // set for later tests.
    App::SetSharedFolder(QString());
    QCOMPARE(w.TopPane()->ItemText(QStringLiteral("btnExit")), shown.isEmpty() ? QStringLiteral("退出") : shown);
    // btnCar must be missing exactly when a written file is in use. In the "built in" row shown is
    // empty, so both sides are false; in the other rows both are true.
    QCOMPARE(!w.TopPane()->Item(QStringLiteral("btnCar")), !shown.isEmpty());
    QVERIFY(!w.LeftPane()->IsEmpty());  // the others still come built in
    // A name found in none of the places gives an empty pane.
    CXMLWnd nowhere(QStringLiteral("noSuchSkin.xml"));
    QVERIFY(nowhere.IsEmpty());
}

void TestMainWindow::oneTabPerModule()
{
    CVellumstackDlg w(Modules(*m_carts), m_carts.get());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    ClickNode(w, "bkManage");
    ClickNode(w, "bkBorrow");
    QCOMPARE(w.Tabs()->currentWidget(), w.Page(801));
    // The page is open already, so this click must bring its tab to the front and leave the order
    // of the tabs alone. Three clicks make two pages.
    ClickNode(w, "bkManage");
    QCOMPARE(TabTitles(w), (QStringList{QStringLiteral("图书信息管理"), QStringLiteral("图书借阅")}));
    QCOMPARE(w.Tabs()->currentWidget(), w.Page(800));
    QCOMPARE(ProbePage::created, 2);
}

void TestMainWindow::returnAndRenewShareOnePage()
{
    CVellumstackDlg w(Modules(*m_carts), m_carts.get());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    ClickNode(w, "bkReturn");
    // ProbePage has no Q_OBJECT, so qobject_cast cannot be used on it. The cast relies on
    // Modules() having put a probe at 802.
    auto* page = static_cast<ProbePage*>(w.Page(802));
    QVERIFY(page);
    QCOMPARE(page->mode, 1);
    QCOMPARE(TabTitles(w), QStringList{QStringLiteral("图书归还")});
    ClickNode(w, "bkRenew");
    // 802 and 803 name one page. The second command changes its mode from 1 to 2 and renames the
    // tab instead of adding another.
    QCOMPARE(w.Page(803), page);
    QCOMPARE(page->mode, 2);
    QCOMPARE(TabTitles(w), QStringList{QStringLiteral("图书续借")});
    ClickNode(w, "bkReturn");
    QCOMPARE(TabTitles(w), QStringList{QStringLiteral("图书归还")});
    QCOMPARE(ProbePage::created, 1);
}

void TestMainWindow::closedTabMakesAFreshPage()
{
    CVellumstackDlg w(Modules(*m_carts), m_carts.get());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    ClickNode(w, "bkManage");
    ClickNode(w, "bkBorrow");
    // QPointer turns null when its object is destroyed, which tells a deleted page from one that
    // is merely hidden or taken out of the tabs.
    QPointer<CModulePage> first = w.Page(801);
    QCOMPARE(w.Tabs()->currentWidget(), first.data());
    CloseActiveTab(w);
    QVERIFY(first.isNull());  // destroyed with its tab
    QVERIFY(!w.Page(801));
    QCOMPARE(TabTitles(w), QStringList{QStringLiteral("图书信息管理")});
    ClickNode(w, "bkBorrow");
    QVERIFY(w.Page(801));
    // One page for 800 and two for 801, before and after the close.
    QCOMPARE(ProbePage::created, 3);
    QCOMPARE(TabTitles(w), (QStringList{QStringLiteral("图书信息管理"), QStringLiteral("图书借阅")}));
}

void TestMainWindow::reopeningAClosedPage()
{
    CVellumstackDlg w(Modules(*m_carts), m_carts.get());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The second round shows that closing the last tab leaves the window able to build the page
    // again and to show the close button again.
    for (int round = 0; round < 2; ++round) {
        ClickNode(w, "clsRmManage");
        QVERIFY(qobject_cast<CDlgClsRoomManage*>(w.Page(1000)));
        QVERIFY(w.Tabs()->CloseButton()->isVisible());
        CloseActiveTab(w);
        QCOMPARE(w.Tabs()->count(), 0);
        QVERIFY(!w.Page(1000));
    }
    // the button goes along with the active tab while others close
    w.OnCommand(800);
    w.OnCommand(801);
    w.OnCommand(1000);
    // Makes 801 the active tab, in the middle of three. Closing it must leave 800 and 1000 in
    // their order.
    w.Tabs()->setCurrentIndex(1);
    CloseActiveTab(w);
    QCOMPARE(TabTitles(w), (QStringList{QStringLiteral("图书信息管理"), QStringLiteral("教室管理")}));
    // Each close clicks the one shared button, so reaching 0 tabs proves that it moved to the tab
    // that became active.
    CloseActiveTab(w);
    CloseActiveTab(w);
    QCOMPARE(w.Tabs()->count(), 0);
    QVERIFY(!w.Tabs()->CloseButton()->isVisible());
    w.OnCommand(1000);
    QVERIFY(w.Tabs()->CloseButton()->isVisible());
}

void TestMainWindow::membershipPagesOpenFromTheNavigation()
{
    CVellumstackDlg w(Modules(*m_carts), m_carts.get());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Tabs are added in the order of the clicks, so the titles compared at the end follow this
    // order and not that of the tree. These commands open the real pages, which is why their
    // classes can be checked.
    ClickNode(w, "memCls");
    ClickNode(w, "memInfo");
    ClickNode(w, "coupons");
    ClickNode(w, "memDeposit");
    ClickNode(w, "memRecharge");
    QVERIFY(qobject_cast<CDlgMemClsManage*>(w.Page(805)));
    QVERIFY(qobject_cast<CDlgCouponsManage*>(w.Page(1275)));
    QVERIFY(qobject_cast<CDlgMemManage*>(w.Page(806)));
    QVERIFY(qobject_cast<CDlgYaJinManage*>(w.Page(807)));
    QVERIFY(qobject_cast<CDlgRechargeManage*>(w.Page(808)));
    QCOMPARE(TabTitles(w), (QStringList{QStringLiteral("会员类型管理"), QStringLiteral("会员信息管理"),
                                        QStringLiteral("代金券管理"), QStringLiteral("押金管理"),
                                        QStringLiteral("充值管理")}));
}

void TestMainWindow::missingBitRefusesTheModule()
{
    // Clears one bit and leaves the rest, giving 0xFFFFFFEF. Borrowing needs bit 16 and is
    // refused, while book management needs bit 1 and still opens.
    App::Operator().permission = 0xFFFFFFFFu & ~16u;
    CVellumstackDlg w(Modules(*m_carts), m_carts.get());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    ClickNode(w, "bkBorrow");
    QCOMPARE(m_prompt->LastText(), QStringLiteral("你没有权限进行此操作"));
    QCOMPARE(m_prompt->LastTitle(), QStringLiteral("权限不足"));
    QCOMPARE(w.Tabs()->count(), 0);
    // The refusal comes before the page is built, not after.
    QCOMPARE(ProbePage::created, 0);
    ClickNode(w, "bkManage");  // bit 1 is there
    QCOMPARE(w.Tabs()->count(), 1);
}

void TestMainWindow::commandsWithoutActionDoNothing_data()
{
    QTest::addColumn<int>("command");
    QTest::newRow("baseWarnings") << CVellumstackDlg::CommandOfItem(QStringLiteral("baseWarnings"));
    QTest::newRow("btnHelp") << CVellumstackDlg::CommandOfItem(QStringLiteral("btnHelp"));
    QTest::newRow("btnBkup") << CVellumstackDlg::CommandOfItem(QStringLiteral("btnBkup"));
    QTest::newRow("btnClap") << CVellumstackDlg::CommandOfItem(QStringLiteral("btnClap"));
    QTest::newRow("ziXun") << CVellumstackDlg::CommandOfItem(QStringLiteral("ziXun"));
    QTest::newRow("xueYuanYichangKaoqin") << CVellumstackDlg::CommandOfItem(QStringLiteral("xueYuanYichangKaoqin"));
    QTest::newRow("unknown number") << 4242;
}

void TestMainWindow::commandsWithoutActionDoNothing()
{
    QFETCH(int, command);
    // Guards the rows made from item names: a 0 would mean that the row tests no command at all.
    QVERIFY(command != 0);
    CVellumstackDlg w(Modules(*m_carts), m_carts.get());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.OnCommand(command);
    QCOMPARE(w.Tabs()->count(), 0);
    // An empty list also rules out the "no permission" message, so the command is ignored silently
    // and not refused.
    QVERIFY(m_prompt->boxes.isEmpty());
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(w.isVisible());
}

void TestMainWindow::loanQueryTakesACondition()
{
    CVellumstackDlg w(Modules(*m_carts), m_carts.get());
    w.OnCommand(810, QStringLiteral("member=7"));
    auto* page = static_cast<ProbePage*>(w.Page(810));
    QVERIFY(page);
    QCOMPARE(page->condition.toString(), QStringLiteral("member=7"));
    // The page is open already. The new condition must reach that same page and replace the old
    // one, with no second tab.
    w.OnCommand(810, QStringLiteral("book=3"));
    QCOMPARE(page->condition.toString(), QStringLiteral("book=3"));
    QCOMPARE(w.Tabs()->count(), 1);
}

void TestMainWindow::tabsAreColouredAndOnlyTheActiveOneCloses()
{
    QCOMPARE(CQVTabCtrl::TabColour(0), QColor(121, 210, 231));
    QCOMPARE(CQVTabCtrl::TabColour(1), QColor(190, 218, 153));
    QCOMPARE(CQVTabCtrl::TabColour(2), QColor(255, 170, 100));
    // The three colours repeat, so index 3 has the colour of index 0.
    QCOMPARE(CQVTabCtrl::TabColour(3), QColor(121, 210, 231));
    CVellumstackDlg w(Modules(*m_carts), m_carts.get());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.OnCommand(800);
    w.OnCommand(801);
    QTabBar* bar = w.Tabs()->tabBar();
    QWidget* close = w.Tabs()->CloseButton();
    // The button and the tab bar have their own coordinates. The button's centre goes through
    // screen coordinates into those of the bar, where tabRect() can be compared with it.
    const auto onTab = [&](int index) {
        const QPoint centre = bar->mapFromGlobal(close->mapToGlobal(close->rect().center()));
        return close->isVisible() && bar->tabRect(index).contains(centre);
    };
    QVERIFY(onTab(1));
    // The inactive tab must have no button of its own. After the switch below, the same is checked
    // the other way round.
    QVERIFY(!bar->tabButton(0, QTabBar::RightSide));
    w.Tabs()->setCurrentIndex(0);
    QVERIFY(onTab(0));
    QVERIFY(!bar->tabButton(1, QTabBar::RightSide));
    // Tab 0 is active, so 800 goes and 801 stays.
    CloseActiveTab(w);
    QCOMPARE(TabTitles(w), QStringList{QStringLiteral("图书借阅")});
}

void TestMainWindow::exitAsksFirst()
{
    CVellumstackDlg w(Modules(*m_carts), m_carts.get());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTest::mouseClick(w.TopPane()->Item(QStringLiteral("btnExit")), Qt::LeftButton);
    QCoreApplication::processEvents();
    QCOMPARE(m_prompt->LastText(), QStringLiteral("是否真的要退出"));
    QCOMPARE(m_prompt->LastTitle(), QStringLiteral("提示"));
    QVERIFY(w.isVisible());  // answered No
    m_prompt->Reply(true);
    // close() returns false when the window refuses it. The same question comes up again here, and
    // this time the answer is Yes.
    QVERIFY(w.close());
    QVERIFY(!w.isVisible());
}

void TestMainWindow::exitWithAnUnsettledCartShowsItFirst()
{
    bool cartShown = false;
    CVellumstackDlg::ModuleTable modules = Modules(*m_carts);
    // Stands in for the cart window and just notes that it was asked for. The flag and the table
    // are declared before the window, so the captured reference stays valid as long as the window
    // can call it.
    modules.dialogs.insert(CVellumstackDlg::kCartWindowCommand, [&](CVellumstackDlg*) { cartShown = true; });
    CVellumstackDlg w(modules, m_carts.get());
    w.show();
    MemberCart zhang;
    zhang.member.id = 1;
    m_carts->SwitchTo(&zhang);
    QVERIFY(!w.close());  // an empty cart asks the usual question
    QCOMPARE(m_prompt->LastText(), QStringLiteral("是否真的要退出"));
    QVERIFY(!cartShown);

    m_carts->AddEntry(CartEntry::Borrow(BookRecord()));
    // With one entry in the cart the order is: show the cart window, then ask the sterner question
    // with the error icon. The usual exit question is not the last one asked.
    QVERIFY(!w.close());  // answered No: everything stays
    QVERIFY(cartShown);
    QCOMPARE(m_prompt->LastText(), QStringLiteral("小推车里有未结算项目，这些项目没有真正完成，\r\n如果强制关闭程序会造成这些数据错误\r\n是否要强制退出程序？"));
    QCOMPARE(m_prompt->LastTitle(), QStringLiteral("提示"));
    QCOMPARE(m_prompt->boxes.last().icon, Prompt::Icon::Error);
    // Refusing to exit must not empty the cart.
    QCOMPARE(m_carts->EntryCount(), 1);
    m_prompt->Reply(true);
    QVERIFY(w.close());
}

void TestMainWindow::escapeAndEnterDoNotClose()
{
    CVellumstackDlg w(Modules(*m_carts), m_carts.get());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.OnCommand(800);
    QTest::keyClick(&w, Qt::Key_Escape);
    QTest::keyClick(&w, Qt::Key_Return);
    // A key that a page does not handle travels up to its parents, so Escape is also tried from
    // inside a page.
    QTest::keyClick(w.Page(800), Qt::Key_Escape);
    QVERIFY(w.isVisible());
    QVERIFY(w.Page(800));
    QCOMPARE(w.Tabs()->count(), 1);
    // The keys must not even bring up the exit question.
    QVERIFY(m_prompt->boxes.isEmpty());
}

void TestMainWindow::aboutNamesProductAndVersion()
{
    CVellumstackDlg w(Modules(*m_carts), m_carts.get());
    QString title, line;
    // Set up before the command, because the command returns only when the dialog has closed. The
    // texts are copied out so that they can be compared once the dialog is gone.
    WhenModal<CDlgAbout>([&](CDlgAbout* about) {
        title = about->windowTitle();
        line = about->findChild<QLabel*>(QStringLiteral("productLine"))->text();
        Click(about, "btnOK");
    });
    w.OnCommand(911);
    QCOMPARE(title, QStringLiteral("关于Quillory图书管理系统"));
    QCOMPARE(line, QStringLiteral("Quillory图书管理系统 1.98"));
    // also from the window's own menu
    QCOMPARE(w.actions().size(), 1);
    QCOMPARE(w.actions().first()->text(), QStringLiteral("&关于本系统..."));
}

void TestMainWindow::reloginChangesTheOperatorShown()
{
    OperatorRecord li;
    li.name = QStringLiteral("li");
    li.roleId = 1;
    // Adds a second account to this test's own database, so that there is somebody else to log in
    // as.
    QVERIFY(OperatorStore(m_folder->Db()).AddOperator(li, QStringLiteral("pw")).Ok());
    CVellumstackDlg w(Modules(*m_carts), m_carts.get());
    // Cancelling must leave both the operator and the text in the tool bar as they were.
    WhenModal<CDlgLogin>([](CDlgLogin* login) { Click(login, "btnCancel"); });
    w.OnCommand(950);
    QCOMPARE(App::Operator().name, QStringLiteral("admin"));
    QCOMPARE(w.TopPane()->ItemText(QStringLiteral("usrLogin")), QStringLiteral("当前登录用户: admin"));

    WhenModal<CDlgLogin>([](CDlgLogin* login) {
        login->findChild<QComboBox*>(QStringLiteral("account"))->setEditText(QStringLiteral("li"));
        login->findChild<QLineEdit*>(QStringLiteral("password"))->setText(QStringLiteral("pw"));
        Click(login, "btnOK");
    });
    w.OnCommand(950);
    QCOMPARE(App::Operator().name, QStringLiteral("li"));
    QCOMPARE(w.TopPane()->ItemText(QStringLiteral("usrLogin")), QStringLiteral("当前登录用户: li"));
}

void TestMainWindow::toolBarOpensTheAdministrationDialogs()
{
    CVellumstackDlg w(Modules(*m_carts), m_carts.get());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    bool admin = false, password = false;
    WhenModal<CDlgUserRoleManage>([&](CDlgUserRoleManage* dlg) {
        // The flag holds the result of the title comparison, so it becomes true only if the dialog
        // opened and has the right title. The dialog is closed in either case.
        admin = dlg->windowTitle() == QStringLiteral("用户&角色管理");
        Click(dlg, "btnQuit");
    });
    QTest::mouseClick(w.TopPane()->Item(QStringLiteral("btnUsr")), Qt::LeftButton);
    // Runs events until the flag is set or the time limit is reached, since the dialog need not be
    // open when the click returns.
    QTRY_VERIFY(admin);
    WhenModal<CDlgChangePwd>([&](CDlgChangePwd* dlg) {
        password = dlg->windowTitle() == QStringLiteral("当前用户密码修改");
        dlg->reject();
    });
    QTest::mouseClick(w.TopPane()->Item(QStringLiteral("btnPwd")), Qt::LeftButton);
    QTRY_VERIFY(password);
}

void TestMainWindow::classroomPageShowsAnEmptyList()
{
    CVellumstackDlg w(Modules(*m_carts), m_carts.get());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    ClickNode(w, "clsRmManage");
    auto* page = qobject_cast<CDlgClsRoomManage*>(w.Page(1000));
    QVERIFY(page);
    QCOMPARE(TabTitles(w), QStringList{QStringLiteral("教室管理")});
    CFilterBarGridCtrl* grid = page->Grid();
    // The 17 columns have the indexes 0 to 16, so the two titles checked are the first and the
    // last.
    QCOMPARE(grid->ColumnCount(), 17);
    QCOMPARE(grid->ColumnTitle(0), QStringLiteral("自编条码"));
    QCOMPARE(grid->ColumnTitle(16), QStringLiteral("出版社"));
    QCOMPARE(grid->RowCount(), 0);
    QVERIFY(grid->FilterBarEnabled());
    QCOMPARE(page->Tools()->height(), 80);
    // its tool strip does nothing
    QWidget* add = page->Tools()->Item(QStringLiteral("btnClsAdd"));
    QVERIFY(add);
    QTest::mouseClick(add, Qt::LeftButton);
    QCoreApplication::processEvents();
    QCOMPARE(w.Tabs()->count(), 1);
    QVERIFY(m_prompt->boxes.isEmpty());
    QVERIFY(!QApplication::activeModalWidget());
}

void TestMainWindow::mainWindowIsAWindowToAssistiveTools()
{
    CVellumstackDlg w(Modules(*m_carts), m_carts.get());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&w);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::Window);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Quillory图书管理系统"));
}

void TestMainWindow::everyControlHasAName()
{
    CVellumstackDlg w(Modules(*m_carts), m_carts.get());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Asks for the interface on each call, so the name read after SetCartCount(2) is the current
    // one and not one kept from before.
    const auto name = [&](const char* item) {
        return QAccessible::queryAccessibleInterface(w.TopPane()->Item(QString::fromLatin1(item)))->text(QAccessible::Name);
    };
    QCOMPARE(name("btnUsr"), QStringLiteral("用户管理"));
    QCOMPARE(name("btnCar"), QStringLiteral("小推车(0)"));
    w.SetCartCount(2);
    QCOMPARE(name("btnCar"), QStringLiteral("小推车(2)"));
    QStringList unnamed = UnnamedControls(&w);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u'\n')));

    w.OnCommand(1000);
    auto* page = qobject_cast<CDlgClsRoomManage*>(w.Page(1000));
    QVERIFY(page);
    QVERIFY(page->isVisible());
    // Checked a second time because the page's controls did not exist at the first check.
    unnamed = UnnamedControls(&w);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u'\n')));
    // the filter fields carry their column's title
    const auto fields = page->Grid()->findChildren<QLineEdit*>(QStringLiteral("gridFilter"));
    QVERIFY(!fields.isEmpty());
    QCOMPARE(QAccessible::queryAccessibleInterface(fields.first())->text(QAccessible::Name), QStringLiteral("筛选：自编条码"));
}

void TestMainWindow::activatingANavigationEntry_data()
{
    QTest::addColumn<bool>("byKey");  // Enter, or an assistive tool's press
    QTest::newRow("Enter") << true;
    QTest::newRow("accessible press") << false;
}

void TestMainWindow::activatingANavigationEntry()
{
    QFETCH(bool, byKey);
    CVellumstackDlg w(Modules(*m_carts), m_carts.get());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTreeWidget* tree = w.LeftPane()->Tree();
    QAccessibleInterface* treeIface = QAccessible::queryAccessibleInterface(tree);
    QVERIFY(treeIface);
    QCOMPARE(treeIface->role(), QAccessible::Tree);
    // Searches by role and text, since the tree's children also include the header. Returns null
    // when the entry is not listed, as for one inside a closed group.
    const auto entryOf = [&](QTreeWidgetItem* item) -> QAccessibleInterface* {
        for (int i = 0; i < treeIface->childCount(); ++i) {
            QAccessibleInterface* child = treeIface->child(i);
            if (child && child->role() == QAccessible::TreeItem && child->text(QAccessible::Name) == item->text(0))
                return child;
        }
        return nullptr;
    };
    // Activates an entry in the way the row asks for. The key needs the focus and a current item,
    // while the press goes through the accessibility interface and needs neither to be set here.
    const auto activate = [&](QTreeWidgetItem* item) {
        if (byKey) {
            tree->setFocus();
            tree->setCurrentItem(item);
            QTest::keyClick(tree, Qt::Key_Return);
        } else {
            QAccessibleInterface* entry = entryOf(item);
            QVERIFY(entry);
            QVERIFY(entry->actionInterface());
            QCOMPARE(entry->actionInterface()->actionNames().value(0), QAccessibleActionInterface::pressAction());
            entry->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        }
        QCoreApplication::processEvents();  // the command is posted
    };

    QTreeWidgetItem* leaf = w.LeftPane()->TreeNode(QStringLiteral("clsRmManage"));
    QVERIFY(leaf);
    activate(leaf);
    QVERIFY(qobject_cast<CDlgClsRoomManage*>(w.Page(1000)));
    QCOMPARE(TabTitles(w), QStringList{QStringLiteral("教室管理")});

    // a group opens and closes instead
    QTreeWidgetItem* group = leaf->parent();
    QVERIFY(group && group->isExpanded());
    // Taken while the group is open. Closing it must lower the count by exactly the number of its
    // entries.
    const int rows = treeIface->childCount();
    activate(group);
    QVERIFY(!group->isExpanded());
    QCOMPARE(treeIface->childCount(), rows - group->childCount());  // its entries are no longer listed
    QVERIFY(!entryOf(leaf));
    activate(group);
    QVERIFY(group->isExpanded());
    // Still the one tab of the leaf: activating the group twice opened no page.
    QCOMPARE(w.Tabs()->count(), 1);

    // entries are numbered as the view numbers its rows in its focus notices: after the header
    QAccessibleInterface* entry = entryOf(leaf);
    QVERIFY(entry);
    int row = 0;
    // Walks the visible rows from the top and counts those before the leaf. If the leaf is the
    // third visible row, row ends as 2 and its index must be 3, because the header takes index 0.
    for (QTreeWidgetItem* it = tree->topLevelItem(0); it && it != leaf; it = tree->itemBelow(it))
        ++row;
    QCOMPARE(treeIface->indexOfChild(entry), row + 1);
    QCOMPARE(entry->parent(), treeIface);
    // Both childAt() and rect() use screen coordinates, so the centre of the entry must lead back
    // to the same entry.
    QCOMPARE(treeIface->childAt(entry->rect().center().x(), entry->rect().center().y()), entry);
}

void TestMainWindow::qtOwnTextsAreChinese()
{
    // loaded once for this whole test, as the program does at start-up
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    // Looks for the word inside the text instead of comparing the whole, because Qt's own texts
    // may also carry a shortcut letter.
    QVERIFY2(box.button(QMessageBox::Yes)->text().contains(QStringLiteral("是")), qPrintable(box.button(QMessageBox::Yes)->text()));
    QVERIFY2(box.button(QMessageBox::No)->text().contains(QStringLiteral("否")), qPrintable(box.button(QMessageBox::No)->text()));
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QVERIFY(buttons.button(QDialogButtonBox::Ok)->text().contains(QStringLiteral("确定")));
    QVERIFY(buttons.button(QDialogButtonBox::Cancel)->text().contains(QStringLiteral("取消")));
    QLineEdit edit;
    // The caller owns the menu that Qt creates here, so it is held by a unique_ptr.
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << action->text();
    QVERIFY2(texts.join(u' ').contains(QStringLiteral("复制")), qPrintable(texts.join(u' ')));
    // the program's own button texts stand
    CDlgAbout about;
    QCOMPARE(about.findChild<QPushButton*>(QStringLiteral("btnOK"))->text(), QStringLiteral("确定"));
}

void TestMainWindow::modalWatchGivesUpLoudly()
{
    CVellumstackDlg w(Modules(*m_carts), m_carts.get());
    // a check that leaves the dialog open fails the test and closes it, instead of hanging
    const ModalWatch left = WhenModal<CDlgAbout>([](CDlgAbout*) {
        QEXPECT_FAIL("", "the About box is left open on purpose", Continue);
    });
    w.OnCommand(911);
    QVERIFY(left.Ran());
    QVERIFY(!QApplication::activeModalWidget());

    // a dialog that never comes fails the test while it still runs
    QEXPECT_FAIL("", "no About box is opened on purpose", Continue);
    // The short limit of 100 makes the watch give up soon. Its failure is the one expected by the
    // line above.
    const ModalWatch never = WhenModal<CDlgAbout>([](CDlgAbout* about) { about->reject(); }, 100);
    // Runs events well past the limit, so the watch reports while this test is still running and
    // not during a later one.
    QTest::qWait(400);
    QVERIFY(!never.Ran());
}

// Supplies main() with the application object that widgets need. The .moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
