/*
 * Shows the deposits in a grid and lets permitted operators add or correct one through
 * CDlgYaJinEdit. The page owns the records in m_records and the grid rows point at them, so rows
 * are removed before records are freed. Load replaces both; RecordLater and Correct store through
 * DepositRules and then touch just the row concerned. Member changes announced elsewhere arrive
 * through LoadSoon, which gathers them into one Load.
 */
#include "CDlgYaJinManage.h"
#include "CDlgYaJinEdit.h"
#include "CMemberPicker.h"
#include "DepositRules.h"
#include "ListPageSupport.h"
#include "MemberEvents.h"
#include "widgets/GridExport.h"

#include "common/Clock.h"
#include "platform/Prompt.h"
#include "session/AppState.h"
#include "widgets/CFilterBarGridCtrl.h"

#include <QItemSelectionModel>
#include <QPushButton>
#include <QTimer>

using Rules = DepositRules;

namespace {

using ListPage::Colour;

} // namespace

CDlgYaJinManage::CDlgYaJinManage(QWidget* parent) : CModulePage(parent)
{
    setObjectName(QStringLiteral("CDlgYaJinManage"));
    auto* exportButton = PageLook::Button(QStringLiteral("导出"), "btnExport", this);
    auto* refresh = PageLook::Button(QStringLiteral("刷新"), "btnRefresh", this);
    auto* record = PageLook::Button(QStringLiteral("补登"), "btnRecord", this);
    auto* correct = PageLook::Button(QStringLiteral("修正"), "btnCorrect", this);
    m_grid = ListPage::NewGrid(this, "deposits", QStringLiteral("会员押金"), true, Rules::Columns());
    PageLook::ButtonsOver(this, {exportButton, refresh, record, correct}, m_grid);

    const bool may = Rules::MayCorrect(App::Operator().id);
    record->setEnabled(may);
    correct->setEnabled(may);
    connect(refresh, &QPushButton::clicked, this, &CDlgYaJinManage::Load);
    connect(exportButton, &QPushButton::clicked, this,
            [this] { ExportGridToSpreadsheet(m_grid, QStringLiteral("会员押金"), QStringLiteral("sheet1")); });
    connect(record, &QPushButton::clicked, this, &CDlgYaJinManage::RecordLater);
    connect(correct, &QPushButton::clicked, this, &CDlgYaJinManage::Correct);
    // A double click does not pass through the buttons, so their disabled state does not stop it
    // and the right is checked again here. With a deposit selected it corrects that one, otherwise
    // it records a new one.
    connect(m_grid, &CFilterBarGridCtrl::GridDblClk, this, [this](int, int) {
        if (!Rules::MayCorrect(App::Operator().id))
            return;
        if (CurrentDeposit())
            Correct();
        else
            RecordLater();
    });
    connect(&MemberEvents::Instance(), &MemberEvents::MemberChanged, this, &CDlgYaJinManage::LoadSoon);
    Load();
}

CDlgYaJinManage::~CDlgYaJinManage()
{
    m_grid->RemoveAll();  // rows first, then the records they point at
}

// A settlement or a batch announces many members at once: one reading after them.
void CDlgYaJinManage::LoadSoon()
{
    // Further announcements are absorbed while a reading is queued: 50 changes made in one go lead
    // to a single Load.
    if (m_loadQueued)
        return;
    m_loadQueued = true;
    // A zero timer fires once control is back in the event loop. With `this` as its context, the
    // call is dropped if the page is destroyed first.
    QTimer::singleShot(0, this, [this] {
        // Cleared before Load, so that a change announced during the reading queues another one.
        m_loadQueued = false;
        Load();
    });
}

void CDlgYaJinManage::ShowRow(int row, const YaJinInfo& d)
{
    const QStringList cells = Rules::GridRow(d);
    for (int c = 0; c < cells.size(); ++c)
        m_grid->SetItemText(row, c, cells[c]);
    m_grid->SetRowTextColor(row, Colour(Rules::StateColour(d.state)));
}

void CDlgYaJinManage::AppendRow(const YaJinInfo& d)
{
    // Each record is allocated on its own, so its address stays the same when the vector grows and
    // the pointers held by earlier rows remain valid.
    m_records.push_back(std::make_unique<YaJinInfo>(d));
    const int row = m_grid->AddRow(Rules::GridRow(d), m_records.back().get());
    m_grid->SetRowTextColor(row, Colour(Rules::StateColour(d.state)));
}

void CDlgYaJinManage::Load()
{
    m_grid->RemoveAll();
    // Frees every record: a pointer from CurrentDeposit must not be used after a Load.
    m_records.clear();
    const auto out = Rules(App::Db()).Load();
    Prompt::Show(out.notices);  // the list stays empty
    for (const YaJinInfo& d : out.record)
        AppendRow(d);
    m_grid->AdjustLayout();
}

const YaJinInfo* CDlgYaJinManage::CurrentDeposit() const
{
    const int row = m_grid->CurrentRow();
    if (row < 0 || !m_grid->selectionModel()->hasSelection())
        return nullptr;
    return m_grid->Record<const YaJinInfo>(row);
}

void CDlgYaJinManage::RecordLater()
{
    // Member id 0 leaves the picker open for the operator's choice.
    CDlgYaJinEdit editor(QStringLiteral("补登会员押金"), 0, QString(), 0, this);
    if (editor.exec() != QDialog::Accepted)
        return;
    const ListedMember* picked = editor.Picked();
    const auto out = Rules(App::Db()).RecordLater(picked ? &picked->member : nullptr, editor.Amount(),
                                                  App::Operator().id, App::Operator().name, Clock::Now());
    Prompt::Show(out.notices);
    if (!out.done)
        return;
    // The record returned by the rules becomes the new row, which saves reading the whole list
    // again.
    AppendRow(out.record);
    m_grid->AdjustLayout();
}

void CDlgYaJinManage::Correct()
{
    const YaJinInfo* current = CurrentDeposit();
    if (const Notice n = Rules::CheckCorrect(current != nullptr); !n.Empty()) {
        Prompt::Show(n);
        return;
    }
    // a copy: the list may be read again while the editor is open
    const YaJinInfo chosen = *current;
    // The name is passed along for a member the picker no longer lists. The editor works in whole
    // yuan, hence WholeYuan.
    CDlgYaJinEdit editor(QStringLiteral("修改会员押金"), chosen.memberId, chosen.memName, int(chosen.amount.WholeYuan()),
                         this);
    if (editor.exec() != QDialog::Accepted)
        return;
    const auto out = Rules(App::Db()).Correct(chosen.id, editor.Amount(), App::Operator().id);
    Prompt::Show(out.notices);  // on failure the row keeps the amount it showed
    if (!out.done)
        return;
    // Looked up by id, because a reading made while the editor was open has replaced the records
    // and left `current` dangling. If the deposit is no longer listed, no row is touched.
    for (const auto& record : m_records)
        if (record->id == chosen.id) {
            // Only the amount is taken over; the other fields stay as they were loaded.
            record->amount = out.record.amount;
            ShowRow(m_grid->FindRow(record.get()), *record);
        }
}
