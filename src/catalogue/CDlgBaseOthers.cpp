/*
 * Shows and edits several small name lists, one grid per list. The list number ties everything
 * together: it is the row in m_lists, the page in m_stack and the index into m_grids and
 * m_records. Load() fills a grid with rows that point at heap records in m_records, so a row has
 * to go before its record. Add, Modify and Delete work on the list in m_current, write to the
 * database first and change the grid once that has succeeded.
 */
#include "CDlgBaseOthers.h"
#include "CDlgVarEdit.h"
#include "RefScreenSupport.h"
#include "ReferenceRules.h"

#include "platform/Prompt.h"
#include "session/AppState.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QStackedWidget>
#include <QVBoxLayout>

using Rules = ReferenceRules;

CDlgBaseOthers::CDlgBaseOthers(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CDlgBaseOthers"));
    PageLook::PaintBackground(this);
    auto* add = PageLook::Button(QStringLiteral("添加"), "btnAdd", this);
    m_modify = PageLook::Button(QStringLiteral("修改"), "btnModify", this);
    m_delete = PageLook::Button(QStringLiteral("删除"), "btnDelete", this);

    m_lists = new QListWidget(this);
    m_lists->setObjectName(QStringLiteral("lists"));
    m_lists->setAccessibleName(QStringLiteral("列表"));
    m_lists->setMaximumWidth(140);
    m_stack = new QStackedWidget(this);
    // Items and pages are added in list order, so row n, page n and m_grids[n] mean the same list.
    // ChooseList() passes its number straight to the stack and depends on this.
    for (int list = 0; list < ReferenceStore::kListCount; ++list) {
        m_lists->addItem(Rules::VariantListName(list));
        auto* grid = new CFilterBarGridCtrl(m_stack);
        grid->setObjectName(QStringLiteral("grid%1").arg(list));
        grid->setAccessibleName(Rules::VariantListName(list));
        grid->SetGridNo(list);
        grid->ApplyListDefaults();
        const RefGridColumn column = Rules::VariantColumn(list);
        grid->InsertColumn(0, column.title, column.width);
        m_stack->addWidget(grid);
        m_grids[list] = grid;
        // only the shown grid speaks for the buttons
        connect(grid, &CFilterBarGridCtrl::GridSelChanged, this, [this, list](bool selected, int) {
            if (list == m_current)
                EnableRowButtons(selected);
        });
        connect(grid, &CFilterBarGridCtrl::GridLeftButtonUp, this, [this, list](int, int) {
            if (list == m_current)
                EnableRowButtons(true);
        });
        connect(grid, &CFilterBarGridCtrl::GridDblClk, this, [this, list](int, int) {
            if (list == m_current)
                Modify();
        });
    }

    auto* lists = new QHBoxLayout;
    lists->addWidget(m_lists);
    lists->addWidget(m_stack, 1);
    PageLook::ButtonsOver(this, {add, m_modify, m_delete}, lists);

    connect(add, &QPushButton::clicked, this, &CDlgBaseOthers::Add);
    connect(m_modify, &QPushButton::clicked, this, &CDlgBaseOthers::Modify);
    connect(m_delete, &QPushButton::clicked, this, &CDlgBaseOthers::Delete);
    connect(m_lists, &QListWidget::currentRowChanged, this, &CDlgBaseOthers::ChooseList);

    // A separate loop after the signals are connected; Load() needs m_grids[list] to be set
    // already.
    for (int list = 0; list < ReferenceStore::kListCount; ++list)
        Load(list);
    m_lists->setCurrentRow(0);
    ChooseList(0);
    // Comes last, so the page opens with both buttons off whatever selection signals the grids
    // sent while being filled.
    EnableRowButtons(false);
}

CDlgBaseOthers::~CDlgBaseOthers()
{
    // The grids are child widgets, which ~QWidget deletes after m_records has already been
    // destroyed. Without this loop their rows would hold dangling pointers in between.
    for (CFilterBarGridCtrl* grid : m_grids)
        grid->RemoveAll();  // rows first, then the records they point at
}

void CDlgBaseOthers::Load(int list)
{
    CFilterBarGridCtrl* grid = m_grids[list];
    // The rows are dropped before the records, because each row holds a raw pointer into
    // m_records[list].
    grid->RemoveAll();
    m_records[list].clear();
    QList<Variant> entries;
    const DbStatus st = ReferenceStore(App::Db()).LoadVariantList(list, entries);
    for (const Variant& entry : std::as_const(entries)) {
        // A separate heap object keeps its address when the vector grows, so the pointer given to
        // the row stays valid.
        m_records[list].push_back(std::make_unique<Variant>(entry));
        grid->AddRow({entry.name}, m_records[list].back().get());
    }
    grid->AdjustLayout();
    Prompt::Show(Rules::AfterLoad(st));
}

void CDlgBaseOthers::EnableRowButtons(bool enable)
{
    m_modify->setEnabled(enable);
    m_delete->setEnabled(enable);
}

void CDlgBaseOthers::ChooseList(int list)
{
    // currentRowChanged reports -1 when no row is current; such a value leaves the shown list as
    // it is.
    if (list < 0 || list >= ReferenceStore::kListCount)
        return;
    m_current = list;
    m_stack->setCurrentIndex(list);
    // This method also runs from currentRowChanged. Setting the row only when it differs ends the
    // round trip after one step.
    if (m_lists->currentRow() != list)
        m_lists->setCurrentRow(list);
}

void CDlgBaseOthers::Add()
{
    // Taken once, so the dialog, the database entry and the grid row belong to the same list.
    const int list = m_current;
    CDlgVarEdit dlg(list, nullptr, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    Variant entry;
    entry.name = dlg.Name();
    entry.listId = list;
    const DbStatus st = ReferenceStore(App::Db()).AddVariant(entry);
    if (!st) {
        Prompt::Show(Rules::AfterWrite(Rules::Write::AddVariant, st));
        return;
    }
    // Reached only after a successful write, so a refused entry never shows up as a row.
    m_records[list].push_back(std::make_unique<Variant>(entry));
    m_grids[list]->AddRow({entry.name}, m_records[list].back().get());
    m_grids[list]->AdjustLayout();
}

void CDlgBaseOthers::Modify()
{
    const int list = m_current;
    CFilterBarGridCtrl* grid = m_grids[list];
    const int row = RefScreen::SelectedRow(grid);
    // A click enables the buttons without looking at its row, and a double click calls this
    // directly, so the selection is checked here.
    if (const Notice refused = Rules::CheckModifyVariant(row >= 0); !refused.Empty()) {
        Prompt::Show(refused);
        return;
    }
    Variant* record = grid->Record<Variant>(row);
    CDlgVarEdit dlg(list, &record->name, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // Edits a copy, so the record behind the row keeps its old name if the update fails. On
    // success the copy is assigned into the same object and the row's pointer stays valid.
    Variant changed = *record;
    changed.name = dlg.Name();
    const DbStatus st = ReferenceStore(App::Db()).UpdateVariant(changed);
    if (st) {
        *record = changed;
        grid->SetItemText(row, 0, changed.name);
    }
    Prompt::Show(Rules::AfterWrite(Rules::Write::ModifyVariant, st));
}

void CDlgBaseOthers::Delete()
{
    const int list = m_current;
    CFilterBarGridCtrl* grid = m_grids[list];
    const int row = RefScreen::SelectedRow(grid);
    if (const Notice refused = Rules::CheckDeleteVariant(row >= 0); !refused.Empty()) {
        Prompt::Show(refused);
        return;
    }
    Variant* record = grid->Record<Variant>(row);
    const Notice question = Rules::ConfirmDeleteVariant(record->name);
    if (!Prompt::Ask(question.text, question.title))
        return;
    const DbStatus st = ReferenceStore(App::Db()).DeleteVariant(*record);
    if (st) {
        grid->RemoveRow(row);
        auto& records = m_records[list];
        // The record is found by address, not by name, so an equal name cannot remove the wrong
        // one. It has to be in this list's vector, since erase() must not be given end().
        records.erase(std::find_if(records.begin(), records.end(),
                                   [record](const std::unique_ptr<Variant>& r) { return r.get() == record; }));
    }
    Prompt::Show(Rules::AfterWrite(Rules::Write::DeleteVariant, st));
}
