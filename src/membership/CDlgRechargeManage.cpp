/*
 * Lists the cached members in a grid and opens the top-up dialog for the selected one. The rows
 * hold pointers to records of MemberCache, so the page follows the cache's signals: Reloaded
 * rebuilds the grid, MemberShown adds or repaints one row, MemberLeft removes one. A top-up does
 * not touch the grid directly.
 */
#include "CDlgRechargeManage.h"
#include "CDlgRecharge.h"
#include "ListPageSupport.h"
#include "MemberCache.h"
#include "TopUpRules.h"

#include "platform/Prompt.h"
#include "session/AppState.h"
#include "widgets/CFilterBarGridCtrl.h"

#include <QItemSelectionModel>
#include <QPushButton>

using Rules = TopUpRules;

namespace {

QColor Colour(int status) { return ListPage::Colour(Rules::StatusColour(status)); }

// the page's cells, kept with each member until he changes
QStringList RowOf(const ListedMember& listed)
{
    // Taken once, on the first call, and then shared by all instances of this page: a member's
    // cells made for one of them serve the next.
    static const int slot = MemberCache::NewTextSlot();
    return listed.Texts(slot, [](const ListedMember& m) { return Rules::GridRow(m.member); });
}

} // namespace

CDlgRechargeManage::CDlgRechargeManage(QWidget* parent) : CModulePage(parent)
{
    setObjectName(QStringLiteral("CDlgRechargeManage"));
    auto* topUp = PageLook::Button(QStringLiteral("充值"), "btnTopUp", this);
    auto* refresh = PageLook::Button(QStringLiteral("刷新"), "btnRefresh", this);
    m_grid = ListPage::NewGrid(this, "members", QStringLiteral("会员"), true, Rules::Columns());
    PageLook::ButtonsOver(this, {topUp, refresh}, m_grid);
    connect(topUp, &QPushButton::clicked, this, &CDlgRechargeManage::TopUp);
    connect(refresh, &QPushButton::clicked, this, &CDlgRechargeManage::Load);

    // the program's members, read once for all pages and kept in step
    MemberCache& cache = MemberCache::Of(App::Db());
    // The first fill comes before the connections below, so a signal sent during Ensure cannot
    // fill the grid twice. The status is shown last, over a page that is already filled.
    const DbStatus status = cache.Ensure();
    ShowAll();
    Prompt::Show(Rules::AfterLoad(status));
    connect(&cache, &MemberCache::Reloaded, this, &CDlgRechargeManage::ShowAll);
    connect(&cache, &MemberCache::MemberShown, this, &CDlgRechargeManage::OnMemberShown);
    connect(&cache, &MemberCache::MemberLeft, this,
            [this](const void* gone) { m_grid->RemoveRow(m_grid->FindRow(gone)); });
}

CDlgRechargeManage::~CDlgRechargeManage()
{
    m_grid->RemoveAll();
}

void CDlgRechargeManage::Load()
{
    // The rows are not rebuilt here: that is left to the cache's Reloaded signal, which runs
    // ShowAll.
    Prompt::Show(Rules::AfterLoad(MemberCache::Of(App::Db()).Reload()));
}

void CDlgRechargeManage::ShowAll()
{
    m_grid->RemoveAll();
    const auto& members = MemberCache::Of(App::Db()).Members();
    // Three parallel lists: index i holds the cells, the record and the colour of the same member,
    // so every pass of the loop must append to all three.
    QList<QStringList> rows;
    QList<void*> records;
    QList<QColor> colours;
    rows.reserve(qsizetype(members.size()));
    records.reserve(rows.capacity());
    colours.reserve(rows.capacity());
    for (const auto& listed : members) {
        rows.append(RowOf(*listed));
        records.append(listed.get());
        colours.append(Colour(listed->member.status));
    }
    m_grid->AddRows(rows, records, colours);
    m_grid->AdjustLayout();
}

void CDlgRechargeManage::OnMemberShown(const ListedMember* listed, bool added)
{
    // The const_cast only meets the grid's parameter type. A changed member without a row gives a
    // negative index and is passed over.
    const int row = added ? m_grid->AddRow(RowOf(*listed), const_cast<ListedMember*>(listed)) : m_grid->FindRow(listed);
    if (row < 0)
        return;
    if (!added) {
        const QStringList cells = RowOf(*listed);
        for (int c = 0; c < cells.size(); ++c)
            m_grid->SetItemText(row, c, cells[c]);
    }
    m_grid->SetRowTextColor(row, Colour(listed->member.status));
}

const ListedMember* CDlgRechargeManage::CurrentMember() const
{
    const int row = m_grid->CurrentRow();
    // In Qt a current row can remain with nothing selected; that counts as no member chosen.
    if (row < 0 || !m_grid->selectionModel()->hasSelection())
        return nullptr;
    return m_grid->Record<const ListedMember>(row);
}

void CDlgRechargeManage::TopUp()
{
    const ListedMember* listed = CurrentMember();
    // `listed` is dereferenced below, so CheckSelected(false) has to return a notice that is not
    // empty.
    if (const Notice n = Rules::CheckSelected(listed != nullptr); !n.Empty()) {
        Prompt::Show(n);
        return;
    }
    // the row follows the stored balance through the member cache
    CDlgRecharge dialog(listed->member, this);
    dialog.exec();
}
