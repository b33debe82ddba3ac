#include "CDlgMemManage.h"
#include "CDlgCardReplace.h"
#include "CDlgMemEdit.h"
#include "CDlgMemLogout.h"
#include "CDlgMemXuQi.h"
#include "CounterLink.h"
#include "MemberAccountRules.h"
#include "ListPageSupport.h"
#include "MemberCache.h"
#include "MemberListRules.h"
#include "MembershipImports.h"
#include "MemTypeStore.h"
#include "shell/ImportRunner.h"
#include "widgets/GridExport.h"

#include "common/Clock.h"
#include "db/Backup.h"
#include "platform/Prompt.h"
#include "session/AppState.h"
#include "session/Config.h"
#include "shell/PermissionCheck.h"
#include "widgets/CFilterBarGridCtrl.h"

#include <QColor>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPushButton>

#include <algorithm>

using Rules = MemberListRules;

namespace {

using ListPage::Colour;

// the list's cells, kept with each member for the next opening
QStringList RowOf(const ListedMember& listed)
{
    static const int slot = MemberCache::NewTextSlot();
    return listed.Texts(slot, [](const ListedMember& m) { return Rules::GridRow(m.member, *m.type); });
}

bool Refuse(const Notice& notice)
{
    if (notice.Empty())
        return false;
    Prompt::Show(notice);
    return true;
}

} // namespace

// The account operations join this list at their places as they get handlers.
const CDlgMemManage::Operation CDlgMemManage::kOperations[] = {
    {"续期", 0, &CDlgMemManage::Renew},
    {"挂失", 1, &CDlgMemManage::ReportLost},
    {"补卡", 1, &CDlgMemManage::ReplaceCard},
    {"注销", 2, &CDlgMemManage::CancelMember},
    {"停用", 3, &CDlgMemManage::Stop},
    {"启用", 3, &CDlgMemManage::Enable},
    {"删除", 4, &CDlgMemManage::Delete},
};

CDlgMemManage::CDlgMemManage(QWidget* parent) : CModulePage(parent)
{
    setObjectName(QStringLiteral("CDlgMemManage"));
    auto* add = PageLook::Button(QStringLiteral("添加"), "btnAdd", this);
    auto* modify = PageLook::Button(QStringLiteral("修改"), "btnModify", this);
    auto* refresh = PageLook::Button(QStringLiteral("刷新"), "btnRefresh", this);
    m_operate = PageLook::Button(QStringLiteral("操作"), "btnOperate", this);
    auto* clear = PageLook::Button(QStringLiteral("清空"), "btnClear", this);
    auto* import = PageLook::Button(QStringLiteral("导入"), "btnImport", this);
    auto* exportButton = PageLook::Button(QStringLiteral("导出"), "btnExport", this);

    m_grid = ListPage::NewGrid(this, "members", QStringLiteral("会员"), true, Rules::Columns());

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("operations"));
    m_menu->setAccessibleName(QStringLiteral("操作"));
    BuildOperationsMenu();

    PageLook::ButtonsOver(this, {add, modify, refresh, m_operate, clear, import, exportButton}, m_grid);

    connect(add, &QPushButton::clicked, this, &CDlgMemManage::Add);
    connect(modify, &QPushButton::clicked, this, &CDlgMemManage::Modify);
    connect(refresh, &QPushButton::clicked, this, &CDlgMemManage::Load);
    connect(m_operate, &QPushButton::clicked, this, &CDlgMemManage::Operate);
    connect(clear, &QPushButton::clicked, this, &CDlgMemManage::Clear);
    connect(import, &QPushButton::clicked, this, &CDlgMemManage::Import);
    connect(exportButton, &QPushButton::clicked, this,
            [this] { ExportGridToSpreadsheet(m_grid, QStringLiteral("会员信息.xls"), QStringLiteral("sheet1")); });
    connect(m_grid, &CFilterBarGridCtrl::GridDblClk, this, [this](int, int) { Modify(); });

    // the program's members, read once for all pages and kept in step
    MemberCache& cache = MemberCache::Of(App::Db());
    const DbStatus status = cache.Ensure();
    ShowAll();
    Prompt::Show(Rules::AfterLoad(status));
    connect(&cache, &MemberCache::Reloaded, this, &CDlgMemManage::ShowAll);
    connect(&cache, &MemberCache::MemberShown, this, &CDlgMemManage::OnMemberShown);
    connect(&cache, &MemberCache::MemberLeft, this, [this](const void* gone) {
        m_grid->RemoveRow(m_grid->FindRow(gone));
        UpdateSummary();
    });
}

CDlgMemManage::~CDlgMemManage()
{
    m_grid->RemoveAll();
}

void CDlgMemManage::BuildOperationsMenu()
{
    int lastGroup = -1;
    for (const Operation& op : kOperations) {
        if (!op.run)
            continue;
        if (lastGroup >= 0 && op.group != lastGroup)
            m_menu->addSeparator();
        lastGroup = op.group;
        const auto run = op.run;
        m_menu->addAction(QString::fromUtf8(op.text), this, [this, run] { (this->*run)(); });
    }
}

const ListedMember* CDlgMemManage::CurrentMember() const
{
    const int row = m_grid->CurrentRow();
    if (row < 0 || !m_grid->selectionModel()->hasSelection())
        return nullptr;
    return m_grid->Record<const ListedMember>(row);  // the summary row carries none
}

void CDlgMemManage::ShowRow(int row, const ListedMember& listed)
{
    const QStringList cells = RowOf(listed);
    for (int c = 0; c < cells.size(); ++c)
        m_grid->SetItemText(row, c, cells[c]);
    m_grid->SetRowTextColor(row, Colour(Rules::StatusColour(listed.member.status)));
}

void CDlgMemManage::ShowSummaryRow(int summary)
{
    m_grid->SetRowBackColor(summary, Colour(Rules::kSummaryBack));
    m_grid->SetRowTextColor(summary, Colour(Rules::kSummaryText));
    UpdateSummary();
}

// The summary row is always the last row added; it is recounted from the
// records rather than adjusted, so it stays right whatever changed.
void CDlgMemManage::UpdateSummary()
{
    MemberCounts counts;
    for (const auto& listed : MemberCache::Of(App::Db()).Members())
        counts.Add(listed->member.status);
    const QStringList cells = Rules::SummaryRow(counts, m_grid->ColumnCount());
    const int row = m_grid->RowCount() - 1;
    for (int c = 0; c < cells.size(); ++c)
        m_grid->SetItemText(row, c, cells[c]);
}

void CDlgMemManage::Import()
{
    QHash<QString, int> typeIds;
    if (const DbStatus st = MemTypeStore(App::Db()).MemTypeIdsByName(typeIds); !st) {
        Prompt::Error(st.reason);
        return;
    }
    ImportSetup setup;
    setup.chooserTitle = QStringLiteral("会员类型信息导入");
    setup.store = [typeIds, operId = App::Operator().id](CDBLocal& db, const SpreadsheetImport::RowMap& row) {
        return MembershipImports::StoreMember(db, row, typeIds, operId);
    };
    if (RunSpreadsheetImport(this, setup))
        Load();
}

// "刷新": everything read again, for every page that shows members.
void CDlgMemManage::Load()
{
    Prompt::Show(Rules::AfterLoad(MemberCache::Of(App::Db()).Reload()));
}

// The rows in one batch, the summary row last.
void CDlgMemManage::ShowAll()
{
    m_grid->RemoveAll();
    const auto& members = MemberCache::Of(App::Db()).Members();
    QList<QStringList> rows;
    QList<void*> records;
    QList<QColor> colours;
    rows.reserve(qsizetype(members.size()) + 1);
    records.reserve(rows.capacity());
    colours.reserve(rows.capacity());
    for (const auto& listed : members) {
        rows.append(RowOf(*listed));
        records.append(listed.get());
        colours.append(Colour(Rules::StatusColour(listed->member.status)));
    }
    // the summary row in the same batch: a row added on its own makes the
    // sorted list lay itself out again
    rows.append(QStringList());
    records.append(nullptr);
    colours.append(QColor());
    m_grid->AddRows(rows, records, colours);
    ShowSummaryRow(m_grid->RowCount() - 1);
    m_grid->AdjustLayout();
}

// One member registered, changed or settled: his row, the summary row last.
void CDlgMemManage::OnMemberShown(const ListedMember* listed, bool added)
{
    if (added) {
        m_grid->RemoveRow(m_grid->RowCount() - 1);
        const int row = m_grid->AddRow(RowOf(*listed), const_cast<ListedMember*>(listed));
        m_grid->SetRowTextColor(row, Colour(Rules::StatusColour(listed->member.status)));
        ShowSummaryRow(m_grid->AddRow({}, nullptr));
    } else if (const int row = m_grid->FindRow(listed); row >= 0) {
        ShowRow(row, *listed);
        UpdateSummary();
    }
}

void CDlgMemManage::EditMember(const MemberInfo* member)
{
    // what the editor stores reaches the list through the member cache
    CDlgMemEdit editor(member, this);
    editor.exec();
}

void CDlgMemManage::Add()
{
    if (CheckPermission(Perm::MemberAdd))
        EditMember(nullptr);
}

void CDlgMemManage::Modify()
{
    if (!CheckPermission(Perm::MemberModify))
        return;
    const ListedMember* listed = CurrentMember();
    if (!Refuse(Rules::CheckModify(listed != nullptr)))
        EditMember(&listed->member);
}

void CDlgMemManage::Operate()
{
    if (Refuse(Rules::CheckOperate(CurrentMember() != nullptr)))
        return;
    m_menu->popup(m_operate->mapToGlobal(QPoint(0, m_operate->height())));
}

void CDlgMemManage::Delete()
{
    if (!CheckPermission(Perm::MemberDeleteAll))
        return;
    const ListedMember* listed = CurrentMember();
    if (Refuse(Rules::CheckDelete(listed != nullptr)) || !ListPage::Ask(Rules::ConfirmDelete()))
        return;
    // Only the row goes (through the member cache): the list keeps its
    // sorting, filters and place.
    if (Refuse(Rules(App::Db()).Delete(listed->member.id)))
        return;
    m_grid->AdjustLayout();
}

void CDlgMemManage::ReportLost() { RunStatusCommand(int(MemberAccountRules::StatusCommand::Loss)); }
void CDlgMemManage::Stop() { RunStatusCommand(int(MemberAccountRules::StatusCommand::Stop)); }
void CDlgMemManage::Enable() { RunStatusCommand(int(MemberAccountRules::StatusCommand::Enable)); }

// The member's row follows through the member cache once the write is stored.
void CDlgMemManage::RunStatusCommand(int which)
{
    const auto command = MemberAccountRules::StatusCommand(which);
    const ListedMember* listed = CurrentMember();
    if (!listed) {
        Prompt::Show(Notice::Note(QStringLiteral("请先选中你要%1的会员").arg(MemberAccountRules::ActionWord(command))));
        return;
    }
    MemberAccountRules rules(App::Db());
    const auto plan = rules.PlanStatus(listed->member.id, command, Clock::Now());
    if (Refuse(plan.Message()) || !ListPage::Ask(plan.record.question))
        return;
    Prompt::Show(rules.ApplyStatus(plan.record, command).notices);
}

void CDlgMemManage::ReplaceCard()
{
    const ListedMember* listed = CurrentMember();
    if (!listed)
        return;
    CDlgCardReplace dlg(listed->member.name, listed->member.cardNo, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    Prompt::Show(MemberAccountRules(App::Db()).ReplaceCard(listed->member.id, dlg.NewCard()).notices);
}

// "续期": the dialog, then the payment of the renewal alone; the row
// follows once it is settled, and nothing is kept when it is not.
void CDlgMemManage::Renew()
{
    if (!CheckPermission(Perm::MemberModify))
        return;
    const ListedMember* listed = CurrentMember();
    if (!listed)
        return;
    // as stored now, not as the list read him
    const Outcome<MemberAndType> read = MemberAccountRules(App::Db()).ReadForRenewal(listed->member.id);
    if (Refuse(read.Message()))
        return;
    const MemberAndType& stored = read.record;
    CDlgMemXuQi dlg(stored, App::Cfg().Int(Cfg::WarnExpDays), this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    const MemberAccountRules::Renewal r = dlg.Result();
    CounterLink::Installed().SettleRenewal(this, {stored.member.id, r.expiry, r.leftTimes, r.amount});
}

// "注销": refused while he holds books or cart entries; asked; then the dialog.
void CDlgMemManage::CancelMember()
{
    if (!CheckPermission(Perm::MemberModify))
        return;
    const ListedMember* listed = CurrentMember();
    if (!listed) {
        Prompt::Show(Notice::Note(QStringLiteral("请先选中你要注销的会员")));
        return;
    }
    MemberAccountRules rules(App::Db());
    if (Refuse(rules.CheckCancel(listed->member.id)) || !ListPage::Ask(rules.CancelQuestion(listed->member.name)))
        return;
    CDlgMemLogout dlg(listed->Copy(), this);
    dlg.exec();  // the row leaves the list through the member cache
}

void CDlgMemManage::Clear()
{
    if (!ListPage::Ask(Rules::ConfirmClear()))
        return;
    const QString folder = Backup::Folder(App::Cfg().Text(Cfg::DbBkPath), App::ProgramFolder());
    if (Refuse(Rules(App::Db()).Clear(folder)))
        return;
    Load();
}
