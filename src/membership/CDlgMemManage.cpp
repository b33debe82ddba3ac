#include "CDlgMemManage.h"
#include "CDlgMemEdit.h"
#include "ListPageSupport.h"
#include "MemberListRules.h"
#include "MemberStore.h"

#include "db/Backup.h"
#include "platform/Prompt.h"
#include "session/AppState.h"
#include "shell/PermissionCheck.h"
#include "widgets/CFilterBarGridCtrl.h"

#include <QColor>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPushButton>

#include <algorithm>

using Rules = MemberListRules;

namespace {

QColor Colour(const ListColour& c) { return QColor(c.red, c.green, c.blue); }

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
    {"续期", 0, nullptr}, {"挂失", 1, nullptr}, {"补卡", 1, nullptr}, {"注销", 2, nullptr},
    {"停用", 3, nullptr}, {"启用", 3, nullptr}, {"删除", 4, &CDlgMemManage::Delete},
};

CDlgMemManage::CDlgMemManage(QWidget* parent) : CModulePage(parent)
{
    setObjectName(QStringLiteral("CDlgMemManage"));
    auto* add = PageLook::Button(QStringLiteral("添加"), "btnAdd", this);
    auto* modify = PageLook::Button(QStringLiteral("修改"), "btnModify", this);
    auto* refresh = PageLook::Button(QStringLiteral("刷新"), "btnRefresh", this);
    m_operate = PageLook::Button(QStringLiteral("操作"), "btnOperate", this);
    auto* clear = PageLook::Button(QStringLiteral("清空"), "btnClear", this);

    m_grid = ListPage::NewGrid(this, "members", QStringLiteral("会员"), true, Rules::Columns());

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("operations"));
    m_menu->setAccessibleName(QStringLiteral("操作"));
    BuildOperationsMenu();

    PageLook::ButtonsOver(this, {add, modify, refresh, m_operate, clear}, m_grid);

    connect(add, &QPushButton::clicked, this, &CDlgMemManage::Add);
    connect(modify, &QPushButton::clicked, this, &CDlgMemManage::Modify);
    connect(refresh, &QPushButton::clicked, this, &CDlgMemManage::Load);
    connect(m_operate, &QPushButton::clicked, this, &CDlgMemManage::Operate);
    connect(clear, &QPushButton::clicked, this, &CDlgMemManage::Clear);
    connect(m_grid, &CFilterBarGridCtrl::GridDblClk, this, [this](int, int) { Modify(); });

    Load();
}

CDlgMemManage::~CDlgMemManage()
{
    m_grid->RemoveAll();  // rows first, then the records they point at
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

MemberAndType* CDlgMemManage::CurrentMember() const
{
    const int row = m_grid->CurrentRow();
    if (row < 0 || !m_grid->selectionModel()->hasSelection())
        return nullptr;
    return m_grid->Record<MemberAndType>(row);  // the summary row carries none
}

void CDlgMemManage::ShowRow(int row, const MemberAndType& cart)
{
    const QStringList cells = Rules::GridRow(cart);
    for (int c = 0; c < cells.size(); ++c)
        m_grid->SetItemText(row, c, cells[c]);
    m_grid->SetRowTextColor(row, Colour(Rules::StatusColour(cart.member.status)));
}

// The summary row is always the last row added; it is recounted from the
// records rather than adjusted, so it stays right whatever changed.
void CDlgMemManage::UpdateSummary()
{
    MemberCounts counts;
    for (const auto& cart : m_records)
        counts.Add(cart->member.status);
    const QStringList cells = Rules::SummaryRow(counts, m_grid->ColumnCount());
    const int row = m_grid->RowCount() - 1;
    for (int c = 0; c < cells.size(); ++c)
        m_grid->SetItemText(row, c, cells[c]);
}

void CDlgMemManage::Load()
{
    m_grid->RemoveAll();
    m_records.clear();
    QList<MemberAndType> carts;
    const DbStatus status = MemberStore(App::Db()).LoadActiveMemberCarts(carts);
    m_records.reserve(size_t(carts.size()));
    for (MemberAndType& cart : carts) {
        m_records.push_back(std::make_unique<MemberAndType>(std::move(cart)));
        const MemberAndType& record = *m_records.back();
        const int row = m_grid->AddRow(Rules::GridRow(record), m_records.back().get());
        m_grid->SetRowTextColor(row, Colour(Rules::StatusColour(record.member.status)));
    }
    const int summary = m_grid->AddRow({}, nullptr);
    m_grid->SetRowBackColor(summary, Colour(Rules::kSummaryBack));
    m_grid->SetRowTextColor(summary, Colour(Rules::kSummaryText));
    UpdateSummary();
    m_grid->AdjustLayout();
    Prompt::Show(Rules::AfterLoad(status));
}

void CDlgMemManage::RedrawMember(const MemberAndType* cart)
{
    const int row = m_grid->FindRow(cart);
    if (!cart || row < 0)
        return;
    ShowRow(row, *cart);
    UpdateSummary();
    m_grid->AdjustLayout();
}

void CDlgMemManage::EditMember(const MemberInfo* member)
{
    CDlgMemEdit editor(member, this);
    if (editor.exec() == QDialog::Accepted)
        Load();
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
    MemberAndType* cart = CurrentMember();
    if (!Refuse(Rules::CheckModify(cart != nullptr)))
        EditMember(&cart->member);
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
    MemberAndType* cart = CurrentMember();
    if (Refuse(Rules::CheckDelete(cart != nullptr)) || !ListPage::Ask(Rules::ConfirmDelete()))
        return;
    if (Refuse(Rules(App::Db()).Delete(cart->member.id)))
        return;
    // Only the row goes: the list keeps its sorting, filters and place.
    m_grid->RemoveRow(m_grid->FindRow(cart));
    const auto it = std::find_if(m_records.begin(), m_records.end(),
                                 [cart](const auto& record) { return record.get() == cart; });
    m_records.erase(it);
    UpdateSummary();
    m_grid->AdjustLayout();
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
