/*
 * Lists the membership types and runs the add, modify, delete, import and clear commands on them.
 * The rows carry plain pointers into m_records, so Load empties the grid before the records and
 * then refills both together. The commands that change which types exist end with a new Load once
 * they succeed, while EditRow rewrites a single row, because the editor has already updated the
 * record behind it.
 */
#include "CDlgMemClsManage.h"
#include "CDlgMemClsEdit.h"
#include "ListPageSupport.h"
#include "MemTypeRules.h"
#include "MemberEvents.h"
#include "MembershipImports.h"
#include "shell/ImportRunner.h"

#include "db/Backup.h"
#include "platform/Prompt.h"
#include "session/AppState.h"
#include "shell/PermissionCheck.h"
#include "widgets/CFilterBarGridCtrl.h"

#include <QItemSelectionModel>
#include <QPushButton>

using Rules = MemTypeRules;

CDlgMemClsManage::CDlgMemClsManage(QWidget* parent) : CModulePage(parent)
{
    setObjectName(QStringLiteral("CDlgMemClsManage"));
    auto* add = PageLook::Button(QStringLiteral("添加"), "btnAdd", this);
    auto* modify = PageLook::Button(QStringLiteral("修改"), "btnModify", this);
    auto* remove = PageLook::Button(QStringLiteral("删除"), "btnDelete", this);
    auto* refresh = PageLook::Button(QStringLiteral("刷新"), "btnRefresh", this);
    auto* import = PageLook::Button(QStringLiteral("导入"), "btnImport", this);
    auto* clear = PageLook::Button(QStringLiteral("清空"), "btnClear", this);

    m_grid = ListPage::NewGrid(this, "memTypes", QStringLiteral("会员类型"), false, Rules::Columns());

    PageLook::ButtonsOver(this, {add, modify, remove, refresh, import, clear}, m_grid);

    connect(add, &QPushButton::clicked, this, &CDlgMemClsManage::Add);
    connect(modify, &QPushButton::clicked, this, &CDlgMemClsManage::Modify);
    connect(remove, &QPushButton::clicked, this, &CDlgMemClsManage::Delete);
    connect(refresh, &QPushButton::clicked, this, &CDlgMemClsManage::Load);
    connect(clear, &QPushButton::clicked, this, &CDlgMemClsManage::Clear);
    connect(import, &QPushButton::clicked, this, &CDlgMemClsManage::Import);
    connect(m_grid, &CFilterBarGridCtrl::GridDblClk, this, [this](int, int row) {
        if (row >= 0)
            EditRow(row);
    });

    Load();
}

CDlgMemClsManage::~CDlgMemClsManage()
{
    m_grid->RemoveAll();  // rows first, then the records they point at
}

int CDlgMemClsManage::SelectedRow() const
{
    // Qt can keep a current row when nothing is selected, so both are tested. The result -1 means
    // that there is no row to work on.
    const int row = m_grid->CurrentRow();
    return row >= 0 && m_grid->selectionModel()->hasSelection() ? row : -1;
}

void CDlgMemClsManage::Load()
{
    m_grid->RemoveAll();
    m_records.clear();
    QList<MemTypeInfo> types;
    const DbStatus status = MemTypeStore(App::Db()).LoadMemTypes(types);
    for (const MemTypeInfo& type : std::as_const(types)) {
        // The grid keeps this address and EditRow gets it back through Record(). A separate heap
        // object per type keeps the address valid while the vector grows.
        m_records.push_back(std::make_unique<MemTypeInfo>(type));
        m_grid->AddRow(Rules::GridRow(type), m_records.back().get());
    }
    m_grid->AdjustLayout();
    // The status is reported last, when the grid already shows whatever could be read.
    Prompt::Show(Rules::AfterLoad(status));
}

void CDlgMemClsManage::Import()
{
    ImportSetup setup;
    setup.chooserTitle = QStringLiteral("会员类型信息导入");
    setup.store = MembershipImports::StoreMemType;
    const auto summary = RunSpreadsheetImport(this, setup);
    // The list is read again whatever the import returned, so the page also follows an import that
    // stored just some of its rows.
    Load();
    // Other listeners are told only when at least one type was stored; an import without a summary
    // or with a count of 0 stays silent.
    if (summary && summary->stored > 0)
        emit MemberEvents::Instance().TypesChanged();
}

void CDlgMemClsManage::Add()
{
    if (!CheckPermission(Perm::MemTypeAdd))
        return;
    CDlgMemClsEdit editor(nullptr, this);
    if (editor.exec() == QDialog::Accepted)
        Load();
}

void CDlgMemClsManage::Modify()
{
    if (!CheckPermission(Perm::MemTypeModify))
        return;
    const int row = SelectedRow();
    // The rule is told only whether a row is selected. A refusal has to end the command here,
    // since row is -1 in that case.
    if (const Notice refused = Rules::CheckModify(row >= 0); !refused.Empty()) {
        Prompt::Show(refused);
        return;
    }
    EditRow(row);
}

void CDlgMemClsManage::EditRow(int row)
{
    // This is the record behind the row, not a copy. The editor updates it in place, so once it
    // closes with OK the new cell texts can be built from it.
    MemTypeInfo* type = m_grid->Record<MemTypeInfo>(row);
    if (!type)
        return;
    CDlgMemClsEdit editor(type, this);
    if (editor.exec() != QDialog::Accepted)
        return;
    const QStringList cells = Rules::GridRow(*type);
    for (int c = 0; c < cells.size(); ++c)
        m_grid->SetItemText(row, c, cells[c]);
    m_grid->AdjustLayout();
}

void CDlgMemClsManage::Delete()
{
    if (!CheckPermission(Perm::MemTypeModify))
        return;
    const int row = SelectedRow();
    if (const Notice refused = Rules::CheckDelete(row >= 0); !refused.Empty()) {
        Prompt::Show(refused);
        return;
    }
    // Record() is dereferenced without a test, so the check above must have refused a missing
    // selection. The copy does not depend on the grid while the question is open.
    const MemTypeInfo type = *m_grid->Record<MemTypeInfo>(row);
    if (!ListPage::Ask(Rules::ConfirmDelete(type.name)))
        return;
    if (const Notice failed = Rules(App::Db()).Delete(type); !failed.Empty()) {
        Prompt::Show(failed);
        return;
    }
    Load();
}

void CDlgMemClsManage::Clear()
{
    Rules rules(App::Db());
    // This comes before the question, so the operator is not asked to confirm something that would
    // then be refused.
    if (const Notice refused = rules.CheckClear(); !refused.Empty()) {
        Prompt::Show(refused);
        return;
    }
    if (!ListPage::Ask(Rules::ConfirmClear()))
        return;
    QList<MemTypeInfo> types;
    // The types are taken from the grid and not read afresh, so a type stored elsewhere since the
    // last Load is not in the list given to Clear.
    for (int row = 0; row < m_grid->RowCount(); ++row)
        types.append(*m_grid->Record<MemTypeInfo>(row));
    // The backup folder is worked out from the configured path and the program folder, and handed
    // to Clear together with the types.
    const QString folder = Backup::Folder(App::Cfg().Text(Cfg::DbBkPath), App::ProgramFolder());
    if (const Notice failed = rules.Clear(types, folder); !failed.Empty()) {
        Prompt::Show(failed);  // what was deleted stays deleted; "刷新" shows it
        return;
    }
    Load();
}
