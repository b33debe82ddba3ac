/*
 * Keeps a grid of publishers in step with the database. Rows point at heap records in m_records,
 * which AddRow() creates together with the row. Adding and importing append a row for a stored
 * publisher, while modifying and deleting read the table again through Load(). Rows are always
 * removed before the records behind them. Failed writes are reported and leave the grid unchanged.
 */
#include "CDlgBasePublisher.h"

#include "CatalogueImports.h"
#include "shell/ImportRunner.h"
#include "CDlgPublish.h"
#include "RefScreenSupport.h"
#include "ReferenceRules.h"

#include "platform/Prompt.h"
#include "session/AppState.h"

#include <QHBoxLayout>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

using Rules = ReferenceRules;

namespace {

// The grid centres or left-aligns; a column of codes reads right-aligned.
class AlignedDelegate : public QStyledItemDelegate {
public:
    AlignedDelegate(Qt::Alignment alignment, QObject* parent) : QStyledItemDelegate(parent), m_alignment(alignment) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // The base call fills the option from the model, including its alignment, so the override
        // has to come after it.
        QStyledItemDelegate::initStyleOption(option, index);
        option->displayAlignment = m_alignment | Qt::AlignVCenter;
    }

private:
    Qt::Alignment m_alignment;
};

} // namespace

CDlgBasePublisher::CDlgBasePublisher(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CDlgBasePublisher"));
    PageLook::PaintBackground(this);
    auto* add = PageLook::Button(QStringLiteral("添加"), "btnAdd", this);
    auto* modify = PageLook::Button(QStringLiteral("修改"), "btnModify", this);
    auto* remove = PageLook::Button(QStringLiteral("删除"), "btnDelete", this);
    auto* import = PageLook::Button(QStringLiteral("导入"), "btnImport", this);

    m_grid = new CFilterBarGridCtrl(this);
    m_grid->setObjectName(QStringLiteral("publishers"));
    m_grid->setAccessibleName(QStringLiteral("出版社"));
    m_grid->ApplyListDefaults();
    const QList<RefGridColumn> columns = Rules::PublisherColumns();
    for (int c = 0; c < columns.size(); ++c) {
        const RefGridColumn& column = columns[c];
        m_grid->InsertColumn(c, column.title, column.width, column.alignment == Qt::AlignCenter);
        // The grid's own flag only tells centred from not centred, so right alignment needs a
        // delegate. setItemDelegateForColumn() does not take ownership; the grid as parent deletes
        // it.
        if (column.alignment == Qt::AlignRight)
            m_grid->setItemDelegateForColumn(c, new AlignedDelegate(column.alignment, m_grid));
    }

    PageLook::ButtonsOver(this, {add, modify, remove, import}, m_grid);

    connect(add, &QPushButton::clicked, this, &CDlgBasePublisher::Add);
    connect(modify, &QPushButton::clicked, this, &CDlgBasePublisher::Modify);
    connect(remove, &QPushButton::clicked, this, &CDlgBasePublisher::Delete);
    connect(import, &QPushButton::clicked, this, &CDlgBasePublisher::Import);

    Load();
}

CDlgBasePublisher::~CDlgBasePublisher()
{
    // m_records is destroyed before the base class deletes the grid, so the rows must let go of
    // their pointers here.
    m_grid->RemoveAll();  // rows first, then the records they point at
}

void CDlgBasePublisher::AddRow(const Publisher& pub)
{
    // The record is copied to the heap, so its address survives growth of the vector and the
    // caller's object may go away.
    m_records.push_back(std::make_unique<Publisher>(pub));
    m_grid->AddRow(Rules::PublisherRow(pub), m_records.back().get());
}

void CDlgBasePublisher::Load()
{
    // Frees every record, so a pointer obtained from Record() before this call must not be used
    // after it.
    m_grid->RemoveAll();
    m_records.clear();
    QList<Publisher> list;
    const DbStatus st = ReferenceStore(App::Db()).LoadPublisherList(list);
    for (const Publisher& pub : std::as_const(list))
        AddRow(pub);
    m_grid->AdjustLayout();
    Prompt::Show(Rules::AfterLoad(st));
}

void CDlgBasePublisher::Add()
{
    CDlgPublish dlg(Publisher{}, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    Publisher pub = dlg.Result();
    // Finds or adds by what was typed; the row is then built from pub as this call leaves it, not
    // from the dialog's result.
    const DbStatus st = ReferenceStore(App::Db()).FindOrAddPublisher(pub);
    if (!st) {
        Prompt::Show(Rules::AfterWrite(Rules::Write::AddPublisher, st));
        return;
    }
    // a name already stored keeps its number: the row shows that one
    AddRow(pub);
    m_grid->AdjustLayout();
}

void CDlgBasePublisher::Import()
{
    ImportSetup setup;
    setup.chooserTitle = QStringLiteral("出版社信息导入");
    setup.store = CatalogueImports::StorePublisher;
    // Called with a publisher packed in a QVariant. The scan over m_records compares ids, so
    // importing a publisher with id 7 while 7 is listed adds no second row.
    setup.stored = [this](const QVariant& record) {
        const Publisher pub = record.value<Publisher>();
        // a name already listed matched its own row: it is not shown twice
        for (const auto& listed : m_records)
            if (listed->id == pub.id)
                return;
        AddRow(pub);
        m_grid->AdjustLayout();
    };
    RunSpreadsheetImport(this, setup);
}

void CDlgBasePublisher::Modify()
{
    const int row = RefScreen::SelectedRow(m_grid);
    if (const Notice refused = Rules::CheckModifyPublisher(row >= 0); !refused.Empty()) {
        Prompt::Show(refused);
        return;
    }
    // A copy, so the values compared and merged below do not depend on the record behind the row.
    const Publisher old = *m_grid->Record<Publisher>(row);
    CDlgPublish dlg(old, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // Refers to the dialog's own result, so it may be used only while dlg exists.
    const Publisher& typed = dlg.Result();
    // Starts from the old record and takes over just the three typed values, so the id needed for
    // the update is not lost.
    const Publisher pub = Rules::ModifiedPublisher(old, typed.name, typed.isbnPrefix, typed.city);
    const DbStatus st = ReferenceStore(App::Db()).UpdatePublisher(pub);
    if (!st) {
        Prompt::Show(Rules::AfterWrite(Rules::Write::ModifyPublisher, st));
        return;
    }
    // Reads the whole table again instead of patching the row; this replaces all records and rows.
    Load();
}

void CDlgBasePublisher::Delete()
{
    const int row = RefScreen::SelectedRow(m_grid);
    if (const Notice refused = Rules::CheckDeletePublisher(row >= 0); !refused.Empty()) {
        Prompt::Show(refused);
        return;
    }
    // Copied before the question is shown, so the delete acts on the publisher that was named in
    // it.
    const Publisher pub = *m_grid->Record<Publisher>(row);
    const Notice question = Rules::ConfirmDeletePublisher(pub.name);
    if (!Prompt::Ask(question.text, question.title))
        return;
    const DbStatus st = ReferenceStore(App::Db()).DeletePublisher(pub);
    if (!st) {
        Prompt::Show(Rules::AfterWrite(Rules::Write::DeletePublisher, st));
        return;
    }
    Load();
}
