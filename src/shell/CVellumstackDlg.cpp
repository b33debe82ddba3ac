/*
 * Turns clicks in the tool bar and navigation tree into command numbers, and commands into tabbed
 * pages, dialogs or actions. A click passes through OnPaneEvent and is queued by PostCommand;
 * OnCommand then tries the page modules, the dialog table given at construction, and its own two
 * cases. OpenPage checks the permission bit and the slot's gate before it creates or raises a
 * page, and after a dialog the open pages are tested again. m_pages holds guarded pointers by
 * slot, so a deleted page reads as null and is made anew at the next command.
 */
#include "CVellumstackDlg.h"

#include "CDlgAbout.h"
#include "CQVTabCtrl.h"
#include "CXMLWnd.h"
#include "DialogPlacement.h"

#include "session/SysParmStore.h"
#include "PermissionCheck.h"

#include "session/AppState.h"
#include "platform/Prompt.h"
#include "widgets/PageLook.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QCloseEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPropertyAnimation>
#include <QShortcut>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// The slot, not the command, is the key of the page map, the factories and the gates. A new
// command with a page of its own needs a slot no other row uses.
struct Module {
    int command;
    const char* title;
    quint32 bit;  // 0: open to everyone
    int slot;     // commands sharing a slot share one page
};

// 802 and 803 are the returning page in its two modes.
const Module kModules[] = {
    {800, "图书信息管理", Perm::BookAdd, 800},
    {801, "图书借阅", Perm::Borrow, 801},
    {802, "图书归还", Perm::Return, 802},
    {803, "图书续借", Perm::Renew, 802},
    {804, "图书销售", Perm::Sell, 804},
    {805, "会员类型管理", 0, 805},
    {806, "会员信息管理", 0, 806},
    {807, "押金管理", 0, 807},
    {808, "充值管理", 0, 808},
    {810, "借阅查询", 0, 810},
    {812, "销售账单", 0, 812},
    {814, "借阅排行", 0, 814},
    {816, "流水统计", 0, 816},
    {1000, "教室管理", 0, 1000},
    {1275, "代金券管理", Perm::Coupons, 1275},
    {1280, "操作记录", 0, 1280},  // its gate: the owner's account only
};

const Module* FindModule(int command)
{
    for (const Module& m : kModules)
        if (m.command == command)
            return &m;
    return nullptr;
}

// Item names as the panes report them. A name may lead to a number without a page; such a command
// ends in the dialog table or in OnCommand's default branch.
const QHash<QString, int>& ItemCommands()
{
    static const QHash<QString, int> commands = {
        // navigation tree
        {QStringLiteral("bkManage"), 800}, {QStringLiteral("bkBorrow"), 801}, {QStringLiteral("bkBuy"), 804},
        {QStringLiteral("bkReturn"), 802}, {QStringLiteral("bkRenew"), 803}, {QStringLiteral("memCls"), 805},
        {QStringLiteral("memInfo"), 806}, {QStringLiteral("memDeposit"), 807}, {QStringLiteral("memRecharge"), 808},
        {QStringLiteral("borrowInfo"), 810}, {QStringLiteral("bkSaleInfo"), 812},
        {QStringLiteral("bkBorrowRank"), 814}, {QStringLiteral("searchPayInfo"), 816},
        {QStringLiteral("searchWarning"), 818}, {QStringLiteral("clsRmManage"), 1000},
        {QStringLiteral("vellumstack"), 1010}, {QStringLiteral("subjectManage"), 1020},
        {QStringLiteral("classManage"), 1030}, {QStringLiteral("ziXun"), 1100}, {QStringLiteral("shiTing"), 1110},
        {QStringLiteral("baoMing"), 1120}, {QStringLiteral("xuBao"), 1130}, {QStringLiteral("kaoQin"), 1140},
        {QStringLiteral("huiFang"), 1150}, {QStringLiteral("zhuanBan"), 1160}, {QStringLiteral("xiuXueFuXue"), 1170},
        {QStringLiteral("tuiBan"), 1180}, {QStringLiteral("chengJiDan"), 1190}, {QStringLiteral("buMenXinXi"), 1200},
        {QStringLiteral("zhgYiChangKaoQin"), 1210}, {QStringLiteral("zhuanYeLeiBie"), 1220},
        {QStringLiteral("shangKeShiJian"), 1230}, {QStringLiteral("jieJiaRi"), 1240},
        {QStringLiteral("xinXiLaiyuan"), 1250}, {QStringLiteral("xueYuanYichangKaoqin"), 1260},
        {QStringLiteral("baseBkCls"), 1270}, {QStringLiteral("baseShuJia"), 1271},
        {QStringLiteral("basePublisher"), 1272}, {QStringLiteral("baseOthers"), 1273},
        {QStringLiteral("baseWarnings"), 1274}, {QStringLiteral("coupons"), 1275},
        {QStringLiteral("actionLog"), 1280},
        // tool bar
        {QStringLiteral("btnCar"), 970}, {QStringLiteral("btnClap"), 940}, {QStringLiteral("btnHelp"), 960},
        {QStringLiteral("btnBkup"), 920}, {QStringLiteral("btnUsr"), 900}, {QStringLiteral("btnPwd"), 930},
        {QStringLiteral("btnExchange"), 950}, {QStringLiteral("btnSettings"), 980}, {QStringLiteral("btnExit"), 910},
        {QStringLiteral("btnAbout"), 911},
    };
    return commands;
}

// A plain top-level widget reads as a "filler" to assistive tools; this is
// the program's window.
QAccessibleInterface* MainWindowAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String("CVellumstackDlg") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    return nullptr;
}

} // namespace

int CVellumstackDlg::CommandOfItem(const QString& name) { return ItemCommands().value(name, 0); }

CVellumstackDlg::CVellumstackDlg(ModuleTable modules, CounterSession* counter, QWidget* parent)
    : QWidget(parent), m_counter(counter), m_modules(std::move(modules))
{
    // The static initialiser runs once however many windows are made, so the factory is not
    // installed twice.
    static const bool factoryInstalled = (QAccessible::installFactory(&MainWindowAccessible), true);
    Q_UNUSED(factoryInstalled);
    setObjectName(QStringLiteral("CVellumstackDlg"));
    setWindowTitle(Prompt::ProgramTitle());
    setWindowIcon(style()->standardIcon(QStyle::SP_ComputerIcon));
    setProperty("qvTomeKit", 1);  // a second copy finds us by it
    new DialogPlacement(this);
    PageLook::PaintBackground(this);

    // there is no system menu to extend here: the window's own menu carries it
    auto* about = new QAction(QStringLiteral("&关于本系统..."), this);
    connect(about, &QAction::triggered, this, [this] { OnCommand(911); });
    addAction(about);
    setContextMenuPolicy(Qt::ActionsContextMenu);

    m_top = new CXMLWnd(QStringLiteral("top.xml"), this);
    m_top->setFixedHeight(80);
    m_left = new CXMLWnd(QStringLiteral("leftTree.xml"), this);
    // Without this a right click in the tree would fall through to the window and open its action
    // menu.
    m_left->setContextMenuPolicy(Qt::PreventContextMenu);
    m_tabs = new CQVTabCtrl(this);
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->addWidget(m_left);
    m_splitter->addWidget(m_tabs);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({220, 1000});
    m_splitter->setHandleWidth(3);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(2);
    layout->addWidget(m_top);
    layout->addWidget(m_splitter, 1);

    connect(m_top, &CXMLWnd::itemEvent, this, &CVellumstackDlg::OnPaneEvent);
    connect(m_left, &CXMLWnd::itemEvent, this, &CVellumstackDlg::OnPaneEvent);
    connect(m_tabs, &QTabWidget::tabCloseRequested, this, &CVellumstackDlg::ClosePage);

    m_top->SetItemText(QStringLiteral("companyName"), App::Cfg().Text(Cfg::AppTitle));
    ShowOperator();
    SetCartCount(0);
    // the counter is worked from the keyboard: F8 shows the cart, F9 on a
    // counter page goes straight to the payment
    m_top->SetItemHint(QStringLiteral("btnCar"), QStringLiteral("打开小推车 (F8)；在借书页按 F9 直接结算当前会员"));
    auto* showCart = new QShortcut(QKeySequence(Qt::Key_F8), this);
    connect(showCart, &QShortcut::activated, this, [this] { OnCommand(kCartWindowCommand); });
    if (m_counter) {
        connect(m_counter, &CounterSession::EntriesChanged, this, [this] { SetCartCount(m_counter->EntryCount()); });
        connect(m_counter, &CounterSession::LibraryInfoChanged, this, &CVellumstackDlg::ShowLibraryInfo);
    }
    ShowLibraryInfo();
    resize(1200, 800);
}

// A page closed earlier reads as null here, and deleting null does nothing. Left to the base
// class, the others would be destroyed only after m_pages and the other members are gone. A page
// still fading has left the map and goes as a child of the window.
CVellumstackDlg::~CVellumstackDlg()
{
    // pages first, while the window they report to still exists
    for (const QPointer<CModulePage>& page : std::as_const(m_pages))
        delete page.data();
}

const QMap<int, QString>& CVellumstackDlg::LibraryInfo() const
{
    static const QMap<int, QString> none;
    return m_counter ? m_counter->LibraryInfo() : none;
}

void CVellumstackDlg::SetLibraryInfo(const QMap<int, QString>& info)
{
    if (m_counter)
        m_counter->SetLibraryInfo(info);  // shown through its announcement
    else
        ShowLibraryInfo();
}

void CVellumstackDlg::ShowLibraryInfo()
{
    m_top->SetItemText(QStringLiteral("companyName"), LibraryInfo().value(SysParmStore::kLibraryName));
}

// Read back from the pane, so it is the name as shown, with any markup taken out.
QString CVellumstackDlg::LibraryName() const { return m_top->ItemText(QStringLiteral("companyName")); }

void CVellumstackDlg::ShowOperator()
{
    const CurrentOperator& serving = m_counter ? m_counter->Operator() : App::Operator();
    m_top->SetItemText(QStringLiteral("usrLogin"), QStringLiteral("当前登录用户: %1").arg(serving.name));
}

void CVellumstackDlg::SetCartCount(int entries)
{
    m_top->SetItemText(QStringLiteral("btnCar"), CounterSession::BadgeText(entries));
}

// Null for a command without a page and for a page that is not open. 802 and 803 give the same
// page.
CModulePage* CVellumstackDlg::Page(int command) const
{
    const Module* m = FindModule(command);
    return m ? m_pages.value(m->slot).data() : nullptr;
}

void CVellumstackDlg::OnPaneEvent(const QString& name, const QString& event)
{
    // Tool-bar buttons report "click" and tree entries "itemclick"; other events are dropped.
    if (event != u"click" && event != u"itemclick")
        return;
    if (const int command = CommandOfItem(name))
        PostCommand(command);
}

// Command and argument are captured by copy, as the caller's may be gone when the call runs. With
// the window as context, Qt drops a pending call if the window is destroyed first. The detour also
// lets the pane's click handler return before a modal dialog or a page change starts.
void CVellumstackDlg::PostCommand(int command, const QVariant& argument)
{
    QMetaObject::invokeMethod(this, [this, command, argument] { OnCommand(command, argument); }, Qt::QueuedConnection);
}

// The order of the lookups decides. A dialog entered in the table under a page command is never
// reached, while one entered under 910 or 911 takes the place of the built-in action.
void CVellumstackDlg::OnCommand(int command, const QVariant& argument)
{
    if (FindModule(command)) {
        OpenPage(command, argument);
        return;
    }
    if (const auto dialog = m_modules.dialogs.constFind(command); dialog != m_modules.dialogs.constEnd()) {
        (*dialog)(this);
        ShowOperator();  // a re-login may have changed the operator
        ClosePagesNotAllowed();
        return;
    }
    switch (command) {
    case 910:
        close();
        break;
    case 911: {
        CDlgAbout dlg(this);
        dlg.exec();
        break;
    }
    default:
        break;  // commands of modules not built, and those with no action
    }
}

// Call it only for commands FindModule knows, as the result is not tested for null. Example: 803
// with no page open checks the renew bit, then the gate of slot 802, calls the factory stored
// under 802, adds the tab and sets mode 2. A later 802 checks the return bit, finds the same page
// and turns it to mode 1.
void CVellumstackDlg::OpenPage(int command, const QVariant& argument)
{
    const Module* m = FindModule(command);
    if (m->bit != 0 && !CheckPermission(m->bit))
        return;
    if (const Notice refused = GateRefusal(m->slot); !refused.Empty()) {
        Prompt::Show(refused);
        return;
    }
    // operator[] inserts an empty entry for a new slot, so the failing paths below take it out
    // again. The reference is dead after that removal and must not be used before the return.
    QPointer<CModulePage>& page = m_pages[m->slot];
    if (!page) {
        const auto factory = m_modules.pages.constFind(m->slot);
        if (factory == m_modules.pages.constEnd() || !*factory) {
            m_pages.remove(m->slot);
            return;
        }
        page = (*factory)(this);
        if (!page) {
            m_pages.remove(m->slot);
            return;
        }
        m_tabs->addTab(page, QString::fromUtf8(m->title));
    }
    const int index = m_tabs->indexOf(page);
    m_tabs->setCurrentIndex(index);
    // The page may have been opened by the slot's other command, so mode and tab title are set at
    // every call, not just on creation.
    if (m->slot == 802) {
        page->SetMode(command == 802 ? 1 : 2);
        m_tabs->setTabText(index, QString::fromUtf8(m->title));
    }
    if (command == 810 && argument.isValid())
        page->TakeQueryCondition(argument);
}

Notice CVellumstackDlg::GateRefusal(int slot) const
{
    const auto gate = m_modules.gates.constFind(slot);
    return gate != m_modules.gates.constEnd() && *gate ? (*gate)() : Notice{};
}

// Example: an operator with the renew bit but not the return bit keeps the page of slot 802,
// because one of its two commands is enough. A slot whose command has bit 0 can be closed only by
// its gate.
void CVellumstackDlg::ClosePagesNotAllowed()
{
    // gathered first: closing a page changes the list of pages
    QList<CModulePage*> refused;
    for (auto it = m_pages.cbegin(); it != m_pages.cend(); ++it) {
        // commands sharing a page: any one the operator may use keeps it
        bool allowed = false;
        for (const Module& m : kModules)
            allowed = allowed || (m.slot == it.key() && (m.bit == 0 || HasPermission(m.bit)));
        if (allowed && !GateRefusal(it.key()).Empty())
            allowed = false;
        // A page closed earlier can leave its slot behind with a null pointer, which is passed
        // over.
        if (!allowed && it.value())
            refused.append(it.value().data());
    }
    // The index is looked up anew for each page, since a removed tab shifts those after it.
    for (CModulePage* page : std::as_const(refused))
        if (const int index = m_tabs->indexOf(page); index >= 0)
            ClosePage(index);
}

void CVellumstackDlg::CloseAllPages()
{
    // Counts down so that removing a tab does not move those still to be visited. Tabs that hold
    // no module page stay.
    for (int index = m_tabs->count() - 1; index >= 0; --index)
        if (qobject_cast<CModulePage*>(m_tabs->widget(index)))
            ClosePage(index);
}

void CVellumstackDlg::ClosePage(int index)
{
    QWidget* page = m_tabs->widget(index);
    if (!page)
        return;
    // Done while the page is still in its tab, so its closeEvent runs there. The returned answer
    // is not consulted.
    page->close();
    auto* module = qobject_cast<CModulePage*>(page);
    const int fade = module ? module->FadeOutMs() : 0;
    if (fade <= 0) {
        // removeTab takes only the tab away; the page itself remains and has to be deleted.
        m_tabs->removeTab(index);
        delete page;  // its slot's pointer clears itself
        return;
    }
    // The page fades where it stood; the command opens a new one meanwhile.
    for (auto it = m_pages.begin(); it != m_pages.end();)
        it = it.value() == module ? m_pages.erase(it) : std::next(it);
    // Measured before the tab goes, while the page still has its place in the window.
    const QRect area(page->mapTo(this, QPoint(0, 0)), page->size());
    m_tabs->removeTab(index);
    page->setParent(this);
    page->setGeometry(area);
    // Closing and reparenting have hidden the page, so it must be shown again, and raised above
    // the splitter.
    page->show();
    page->raise();
    auto* effect = new QGraphicsOpacityEffect(page);
    page->setGraphicsEffect(effect);
    auto* fading = new QPropertyAnimation(effect, "opacity", page);
    fading->setDuration(fade);
    fading->setStartValue(1.0);
    fading->setEndValue(0.0);
    // The animation is a child of the page, so deleting the page straight from this signal would
    // destroy the sender while it is still emitting; deleteLater waits for the event loop. The
    // effect goes with the page too.
    connect(fading, &QPropertyAnimation::finished, page, &QObject::deleteLater);
    fading->start();
}

void CVellumstackDlg::closeEvent(QCloseEvent* event)
{
    bool yes = false;
    if (m_counter && m_counter->EntryCount() > 0) {
        // the operator sees what would be lost before he decides
        OnCommand(kCartWindowCommand);
        yes = Prompt::Ask(QStringLiteral("小推车里有未结算项目，这些项目没有真正完成，\r\n如果强制关闭程序会造成这些数据错误\r\n是否要强制退出程序？"),
                          QStringLiteral("提示"), Prompt::Icon::Error);
    } else {
        yes = Prompt::Ask(QStringLiteral("是否真的要退出"));
    }
    if (yes)
        event->accept();
    else
        event->ignore();
}

void CVellumstackDlg::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();  // neither closes the main window
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}
