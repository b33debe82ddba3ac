#include "Modules.h"

#include "admin/CDlgChangePwd.h"
#include "admin/CDlgLogin.h"
#include "admin/CDlgSysSettings.h"
#include "admin/CDlgUserRoleManage.h"
#include "admin/DatabaseRules.h"
#include "catalogue/CDlgBaseParam.h"
#include "catalogue/CDlgFolioharbor.h"
#include "circulation/CDlgBookBrow.h"
#include "circulation/CDlgBookReturn.h"
#include "circulation/CDlgBookSale.h"
#include "circulation/CDlgCarDetail.h"
#include "circulation/CartState.h"
#include "membership/CDlgCouponsManage.h"
#include "membership/CDlgMemClsManage.h"
#include "membership/CDlgMemManage.h"
#include "membership/CDlgRechargeManage.h"
#include "membership/CDlgYaJinManage.h"
#include "membership/MemberCache.h"
#include "queries/CDlgQueryBrow.h"
#include "queries/CDlgQueryBrowRank.h"
#include "queries/ActionLogRules.h"
#include "queries/CDlgActionLog.h"
#include "queries/CDlgQueryLiushui.h"
#include "queries/CDlgQuerySale.h"
#include "queries/CDlgQueryWarning.h"
#include "queries/ReminderRules.h"
#include "platform/Prompt.h"
#include "session/AppState.h"
#include "shell/CDlgClsRoomManage.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

template <typename Dialog>
void RunModal(CVellumstackDlg* window)
{
    Dialog dlg(window);
    dlg.exec();
}

// What the run keeps of the database is read again from the restored file.
// The connection was opened anew, which the catalogue's search index takes
// as a reason to read the catalogue again at its next search.
void AfterRestore(CVellumstackDlg& window, CartState& carts)
{
    window.CloseAllPages();
    if (const DbStatus st = MemberCache::Of(App::Db()).Reload(); !st)
        Prompt::Show(Notice::Failure(QStringLiteral("读取会员资料失败：") + st.reason, QStringLiteral("提示")));
    static_cast<void>(carts.ReadLibraryInfo(App::Db()));  // unreadable: the name stays empty, as at start
    const DatabaseRules rules(App::Db(), App::Cfg(), App::ProgramFolder());
    if (rules.ReReadOperator(App::Operator()))
        return;
    // the restored file does not know this operator: nobody is logged in
    // until someone the file knows logs in
    App::Operator() = CurrentOperator{};
    Prompt::Show(Notice::Note(QStringLiteral("恢复的数据库中没有当前操作员，请重新登录")));
    CDlgLogin login(&window);
    if (login.exec() != QDialog::Accepted)
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

} // namespace

CVellumstackDlg::ModuleTable ProgramModules(CartState& carts)
{
    CVellumstackDlg::ModuleTable table;
    // pages, by command (803 opens the page of 802)
    table.pages.insert(800, [](CVellumstackDlg* w) -> CModulePage* { return new CDlgFolioharbor(w); });
    table.pages.insert(801, [&carts](CVellumstackDlg* w) -> CModulePage* { return new CDlgBookBrow(carts, w); });
    table.pages.insert(802, [&carts](CVellumstackDlg* w) -> CModulePage* { return new CDlgBookReturn(carts, w); });
    table.pages.insert(804, [&carts](CVellumstackDlg* w) -> CModulePage* { return new CDlgBookSale(carts, w); });
    table.pages.insert(805, [](CVellumstackDlg* w) -> CModulePage* { return new CDlgMemClsManage(w); });
    table.pages.insert(806, [](CVellumstackDlg* w) -> CModulePage* { return new CDlgMemManage(w); });
    table.pages.insert(807, [](CVellumstackDlg* w) -> CModulePage* { return new CDlgYaJinManage(w); });
    table.pages.insert(808, [](CVellumstackDlg* w) -> CModulePage* { return new CDlgRechargeManage(w); });
    table.pages.insert(810, [](CVellumstackDlg* w) -> CModulePage* { return new CDlgQueryBrow(w); });
    table.pages.insert(814, [](CVellumstackDlg* w) -> CModulePage* { return new CDlgQueryBrowRank(w); });
    table.pages.insert(812, [](CVellumstackDlg* w) -> CModulePage* { return new CDlgQuerySale(w); });
    table.pages.insert(816, [](CVellumstackDlg* w) -> CModulePage* { return new CDlgQueryLiushui(w); });
    table.pages.insert(1275, [](CVellumstackDlg* w) -> CModulePage* { return new CDlgCouponsManage(w); });
    table.pages.insert(1280, [](CVellumstackDlg* w) -> CModulePage* { return new CDlgActionLog(w); });
    table.gates.insert(1280, [] { return ActionLogRules::CheckOpen(App::Operator().id); });
    table.pages.insert(1000, [](CVellumstackDlg* w) -> CModulePage* { return new CDlgClsRoomManage(w); });
    // dialogs
    table.dialogs.insert(818, RunModal<CDlgQueryWarning>);
    table.dialogs.insert(900, RunModal<CDlgUserRoleManage>);
    table.dialogs.insert(930, RunModal<CDlgChangePwd>);
    table.dialogs.insert(950, RunModal<CDlgLogin>);
    table.dialogs.insert(980, [&carts](CVellumstackDlg* w) {
        CDlgSysSettings dlg(w->LibraryInfo(), [w](const QMap<int, QString>& info) { w->SetLibraryInfo(info); }, w);
        dlg.SetCartCheck([&carts] { return carts.AnyEntries(); });
        dlg.exec();
        if (dlg.Restored())
            AfterRestore(*w, carts);
    });
    // the cart window: one, modeless, owned by the main window
    table.dialogs.insert(970, [&carts](CVellumstackDlg* w) {
        auto* cart = w->findChild<CDlgCarDetail*>();
        if (!cart)
            cart = new CDlgCarDetail(carts, w);
        cart->show();
        cart->move(w->geometry().center() - cart->rect().center());
        cart->raise();
        cart->activateWindow();
    });
    // the base-data window, each command at its own page
    for (int page = 0; page < 4; ++page)
        table.dialogs.insert(1270 + page, [page](CVellumstackDlg* w) {
            CDlgBaseParam dlg(page, w);
            dlg.exec();
        });
    return table;
}

void RemindAtStart(CVellumstackDlg& window)
{
    if (!ReminderRules::OpenAtStart(App::Cfg()))
        return;
    // once the main window is up and the event loop runs
    QTimer::singleShot(0, &window, [&window] { window.OnCommand(818); });
}
