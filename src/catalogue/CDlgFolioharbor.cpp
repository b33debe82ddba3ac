/*
 * Shows book records from the store in a grid, one page at a time, and starts adding, changing,
 * deleting, importing and exporting them. A search or a page choice ends in Reload, which counts
 * the matches, lets the paging rules settle page and size, then loads that page. The page owns its
 * records in m_records while the grid rows hold bare pointers to them, so a record has to outlive
 * its row. Add and Modify hand over to the editor dialog and follow its signals; Delete changes
 * the database first and the grid after.
 */
#include "CDlgFolioharbor.h"

#include "CatalogueImports.h"
#include "shell/ImportRunner.h"
#include "widgets/GridExport.h"
#include "BookListRules.h"
#include "CDlgBookInfoEdit.h"
#include "RefScreenSupport.h"

#include "common/TextRules.h"
#include "platform/Prompt.h"
#include "widgets/PageLook.h"
#include "session/AppState.h"
#include "shell/PermissionCheck.h"
#include "widgets/CFilterBarGridCtrl.h"
#include "widgets/GridFilterProxy.h"
#include "widgets/GridModel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

using Rules = BookListRules;

namespace {

// The counts of the status line: red, 宋体 at 15 points. Where 宋体 is not
// installed the CJK serif faces stand in, so the digits still render.
QLabel* NumberLabel(const char* name, QWidget* parent)
{
    auto* label = new QLabel(QStringLiteral("0"), parent);
    label->setObjectName(QString::fromLatin1(name));
    QFont font;
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("NSimSun"),
                      QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Source Han Serif SC"),
                      QStringLiteral("AR PL UMing CN"), QStringLiteral("Noto Sans CJK SC"),
                      QStringLiteral("WenQuanYi Zen Hei")});
    font.setPointSize(15);
    label->setFont(font);
    // Works on a copy of the palette, so the label keeps its other colours and only the text turns
    // red.
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, Qt::red);
    label->setPalette(pal);
    return label;
}

QLabel* Text(const QString& text, QWidget* parent) { return new QLabel(text, parent); }

} // namespace

// Builds the widgets, lays them out in three bands (search and buttons, grid, status line) and
// connects them. The widgets are children of the page, so Qt deletes them with it. No query runs
// here; just the page size is filled in from the settings.
CDlgFolioharbor::CDlgFolioharbor(QWidget* parent) : CModulePage(parent)
{
    setObjectName(QStringLiteral("CDlgFolioharbor"));
    PageLook::PaintBackground(this);
    setMinimumSize(640, 480);

    auto* keywordLabel = Text(QStringLiteral("查询内容:"), this);
    m_keyword = new QLineEdit(this);
    m_keyword->setObjectName(QStringLiteral("keyword"));
    keywordLabel->setBuddy(m_keyword);
    m_search = PageLook::Button(QStringLiteral("查"), "btnSearch", this);
    m_search->setDefault(true);
    auto* add = PageLook::Button(QStringLiteral("添加"), "btnAdd", this);
    auto* modify = PageLook::Button(QStringLiteral("修改"), "btnModify", this);
    auto* remove = PageLook::Button(QStringLiteral("删除"), "btnDelete", this);
    auto* import = PageLook::Button(QStringLiteral("导入"), "btnImport", this);
    auto* exportButton = PageLook::Button(QStringLiteral("导出"), "btnExport", this);

    m_grid = new CFilterBarGridCtrl(this);
    m_grid->setObjectName(QStringLiteral("books"));
    m_grid->setAccessibleName(QStringLiteral("图书信息"));
    m_grid->ApplyListDefaults();
    m_grid->EnableRowHeader(true, 50);
    // Several rows can be marked at once, which Delete relies on for its branch with more than one
    // book.
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The column order has to match the order of the texts from Rules::RowTexts, because RedrawRow
    // writes text c into column c.
    const QList<Rules::Column> columns = Rules::Columns();
    for (int c = 0; c < columns.size(); ++c)
        m_grid->InsertColumn(c, columns[c].title, columns[c].width);

    m_totalText = NumberLabel("total", this);
    auto* sizeLabel = Text(QStringLiteral("每页显示:"), this);
    m_pageSize = new QLineEdit(this);
    m_pageSize->setObjectName(QStringLiteral("pageSize"));
    m_pageSize->setMaximumWidth(60);
    sizeLabel->setBuddy(m_pageSize);
    m_pageCountText = NumberLabel("pageCount", this);
    auto* pageLabel = Text(QStringLiteral("当前"), this);
    m_pages = new QComboBox(this);
    m_pages->setObjectName(QStringLiteral("pages"));
    m_pages->setMinimumContentsLength(6);
    pageLabel->setBuddy(m_pages);
    m_shownText = NumberLabel("shown", this);

    auto* top = new QHBoxLayout;
    top->addWidget(keywordLabel);
    top->addWidget(m_keyword, 1);
    // The same stretch of 1 as the keyword field, so the two share the spare width of the line.
    top->addLayout(PageLook::ButtonRow({m_search, add, modify, remove, import, exportButton}), 1);

    auto* status = new QHBoxLayout;
    status->addWidget(Text(QStringLiteral("共"), this));
    status->addWidget(m_totalText);
    status->addWidget(Text(QStringLiteral("本书"), this));
    status->addSpacing(16);
    status->addWidget(sizeLabel);
    status->addWidget(m_pageSize);
    status->addWidget(Text(QStringLiteral("本"), this));
    status->addSpacing(16);
    status->addWidget(Text(QStringLiteral("共"), this));
    status->addWidget(m_pageCountText);
    status->addWidget(Text(QStringLiteral("页"), this));
    status->addSpacing(16);
    status->addWidget(pageLabel);
    status->addWidget(m_pages);
    status->addSpacing(16);
    status->addWidget(Text(QStringLiteral("当前显示"), this));
    status->addWidget(m_shownText);
    status->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);
    layout->addLayout(status);

    // read when the page opens, written back at every reload
    m_pageSize->setText(QString::number(App::Cfg().Int(Cfg::SearchPageSize)));

    connect(m_search, &QPushButton::clicked, this, &CDlgFolioharbor::Search);
    connect(add, &QPushButton::clicked, this, &CDlgFolioharbor::Add);
    connect(modify, &QPushButton::clicked, this, &CDlgFolioharbor::Modify);
    connect(remove, &QPushButton::clicked, this, &CDlgFolioharbor::Delete);
    connect(import, &QPushButton::clicked, this, &CDlgFolioharbor::Import);
    // Only the grid is handed over, so books on pages that are not loaded do not get into the
    // spreadsheet.
    connect(exportButton, &QPushButton::clicked, this,
            [this] { ExportGridToSpreadsheet(m_grid, QStringLiteral("图书信息.xls"), QStringLiteral("sheet1")); });
    // The lambda drops whatever the signal carries; Modify works from the grid's selection
    // instead.
    connect(m_grid, &CFilterBarGridCtrl::GridDblClk, this, [this] { Modify(); });
    // only the operator's choice: filling the chooser does not reload
    connect(m_pages, &QComboBox::activated, this, &CDlgFolioharbor::ChoosePage);
    // the page is empty until the first "查"
}

// The grid is a child widget and is destroyed by the QWidget base, after this class's own members
// are gone. Without the explicit emptying, its rows would for a while point at freed records.
CDlgFolioharbor::~CDlgFolioharbor()
{
    m_grid->RemoveAll();  // rows first, then the records they point at
}

// Handles both the main Enter key (Key_Return) and the one on the keypad (Key_Enter); other keys
// go on to the base class.
void CDlgFolioharbor::keyPressEvent(QKeyEvent* event)
{
    // "查" is the default button: Enter not taken by a field searches
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        // Going through the button rather than calling Search directly means that Enter does
        // nothing while the button is disabled.
        m_search->click();
        return;
    }
    CModulePage::keyPressEvent(event);
}

// Leaves m_page as it is: a search with a new keyword asks for the page number last in use, and
// Rules::Page decides in Reload which page that becomes.
void CDlgFolioharbor::Search() { Reload(m_keyword->text()); }

// The index is the position in the chooser and counts from 0, so the first entry gives m_page 0.
// The keyword is read afresh from its field, so text edited since the last search takes effect
// here too.
void CDlgFolioharbor::ChoosePage(int index)
{
    m_page = index;
    Search();
}

// The order matters: the rows hold raw pointers into m_records, so they have to go before the
// records are freed.
void CDlgFolioharbor::ClearRows()
{
    m_grid->RemoveAll();
    m_records.clear();
}

// Replaces the grid's content with one page of the books matching the keyword. The order is fixed
// by what each step needs: the total gives the paging, and the paging gives the offset and size
// for the load. The keyword is a parameter rather than read from the field so that Add can reload
// with an empty one.
void CDlgFolioharbor::Reload(const QString& keyword)
{
    const int typedSize = NumericTextInt(m_pageSize->text());
    App::Cfg().Write(Cfg::SearchPageSize, QString::number(typedSize));
    ClearRows();

    BookStore store(App::Db());
    // a failed count keeps the total shown before
    if (int total = 0; store.CountBooks(keyword, total).Ok())
        m_total = total;
    m_totalText->setText(QString::number(m_total));

    // Takes the total, the typed size and the wanted page and returns the values to use. Page and
    // size are written back below, so the member, the chooser and the size field agree with what
    // is loaded.
    const Rules::Paging paging = Rules::Page(m_total, typedSize, m_page);
    m_pageCountText->setText(QString::number(paging.pageCount));
    m_pages->clear();
    m_pages->addItems(Rules::PageChoices(paging.pageCount));
    m_page = paging.page;
    m_pageSize->setText(QString::number(paging.pageSize));
    // With no entry for this page there is nothing to select. Setting the index in code does not
    // emit activated, so ChoosePage is not called and Reload does not start itself again.
    if (m_page < m_pages->count())
        m_pages->setCurrentIndex(m_page);

    QList<BookRecord> loaded;
    // The old rows were cleared further up, so after a failed load the grid stays empty and the
    // operator gets the message.
    if (const DbStatus st = store.LoadBookPage(loaded, keyword, paging.offset, paging.pageSize); !st) {
        Prompt::Show(Rules::AfterLoad(st));
        return;
    }
    // Each row goes in at the top in the order loaded, so the grid shows
    // the page in the reverse of the query's order.
    QList<QStringList> texts;
    // Runs parallel to texts: entry i of both lists describes the same row, so they must be filled
    // together.
    QList<void*> records;
    // Walks the page backwards: books loaded as 11, 12, 13 are appended as 13, 12, 11. Each record
    // gets its own heap object, so its address stays valid for the grid while m_records grows.
    for (auto it = loaded.crbegin(); it != loaded.crend(); ++it) {
        m_records.push_back(std::make_unique<BookRecord>(*it));
        texts.append(Rules::RowTexts(*it));
        records.append(m_records.back().get());
    }
    m_grid->AddRows(texts, records);
    m_grid->AdjustLayout();
    m_shownText->setText(QString::number(m_grid->RowCount()));
}

// Returns the marked rows as source row numbers in ascending order. The view's numbers differ from
// these once the proxy filters or sorts, so they are mapped through SourceRow and those without a
// source row are left out. If the model is not the expected proxy the list is empty, which Delete
// treats as nothing selected.
QList<int> CDlgFolioharbor::SelectedRows() const
{
    const auto* proxy = qobject_cast<const GridFilterProxy*>(m_grid->model());
    QList<int> rows;
    if (!proxy)
        return rows;
    for (const QModelIndex& index : m_grid->selectionModel()->selectedRows())
        if (const int row = proxy->SourceRow(index.row()); row >= 0)
            rows.append(row);
    // The selection comes in no guaranteed order; Delete needs ascending rows so that it can
    // remove them from the last to the first.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The pointer is fetched before the row goes, since afterwards the number belongs to another row
// or to none. The record is then found by address, not by position, and is freed only once no row
// refers to it.
void CDlgFolioharbor::RemoveRowAndRecord(int row)
{
    const BookRecord* record = m_grid->Record<BookRecord>(row);
    m_grid->RemoveRow(row);
    const auto it = std::find_if(m_records.begin(), m_records.end(),
                                 [record](const std::unique_ptr<BookRecord>& r) { return r.get() == record; });
    if (it != m_records.end())
        m_records.erase(it);
}

// Finds the row by the record's address, so the caller needs no row number that may have changed
// meanwhile. If the record is no longer in the grid, nothing happens.
void CDlgFolioharbor::RedrawRow(const BookRecord* book)
{
    const int row = m_grid->FindRow(book);
    if (row < 0)
        return;
    const QStringList texts = Rules::RowTexts(*book);
    for (int c = 0; c < texts.size(); ++c)
        m_grid->SetItemText(row, c, texts[c]);
    m_grid->AdjustLayout();
}

// Empties the list first, so that it then shows just the books passed to the stored callback.
void CDlgFolioharbor::Import()
{
    ClearRows();
    m_shownText->setText(QString::number(0));
    ImportSetup setup;
    setup.chooserTitle = QStringLiteral("图书信息导入");
    setup.refusal = CatalogueImports::MissingBookColumns;
    setup.question = CatalogueImports::BarcodeQuestion;
    setup.store = CatalogueImports::StoreBook;
    // Keeps its own copy of each stored book and appends a row pointing at it. The record must be
    // in m_records before the row is added, because the row takes its address from there.
    setup.stored = [this](const QVariant& record) {
        m_records.push_back(std::make_unique<BookRecord>(record.value<BookRecord>()));
        m_grid->AddRow(Rules::RowTexts(*m_records.back()), m_records.back().get());
        m_shownText->setText(QString::number(m_grid->RowCount()));
    };
    RunSpreadsheetImport(this, setup);
    m_grid->AdjustLayout();
}

void CDlgFolioharbor::Add()
{
    if (!CheckPermission(Perm::BookAdd))
        return;
    CDlgBookInfoEdit dlg(this);
    // Connected before exec, which returns only when the dialog closes, so the list behind is
    // already reloaded while the dialog is still open.
    connect(&dlg, &CDlgBookInfoEdit::bookAdded, this, [this] { Reload(QString()); });
    dlg.exec();
}

// Reached from the button and from a double click in the grid, so the permission check sits here
// and covers both.
void CDlgFolioharbor::Modify()
{
    if (!CheckPermission(Perm::BookModify))
        return;
    const int row = RefScreen::SelectedRow(m_grid);
    if (const Notice refused = Rules::CheckModify(row >= 0); !refused.Empty()) {
        Prompt::Show(refused);
        return;
    }
    // the editor changes the row's own record, then the row is redrawn
    BookRecord* book = m_grid->Record<BookRecord>(row);
    // The dialog and the lambda below both hold this bare pointer, so the record must not be
    // removed from m_records while exec runs.
    CDlgBookInfoEdit dlg(book, CDlgBookInfoEdit::Mode::Modify, this);
    connect(&dlg, &CDlgBookInfoEdit::bookChanged, this, [this, book] { RedrawRow(book); });
    dlg.exec();
}

// Checks permission, then the selection, then asks. The database is changed before the grid, so a
// refusal or a failed delete leaves the rows as they were. One book is confirmed by its name,
// several with a general question.
void CDlgFolioharbor::Delete()
{
    if (!CheckPermission(Perm::BookDelete))
        return;
    const QList<int> rows = SelectedRows();
    if (const Notice refused = Rules::CheckDelete(!rows.isEmpty()); !refused.Empty()) {
        Prompt::Show(refused);
        return;
    }
    BookStore store(App::Db());
    if (rows.size() == 1) {
        const int row = rows.first();
        const BookRecord* book = m_grid->Record<BookRecord>(row);
        const Notice question = Rules::ConfirmDelete(book->name);
        if (!Prompt::Ask(question.text, question.title))
            return;
        if (const DbStatus st = store.DeleteBook(book); !st) {
            Prompt::Show(Rules::AfterDelete(st));
            return;
        }
        // Frees the record that book points at, so book must not be used after this call.
        RemoveRowAndRecord(row);
        return;
    }
    const Notice question = Rules::ConfirmDeleteSeveral();
    if (!Prompt::Ask(question.text, question.title))
        return;
    // The ids are collected up front so that the store gets them in one call, and no row is
    // removed unless that call succeeds.
    QList<int> ids;
    for (int row : rows)
        ids.append(m_grid->Record<BookRecord>(row)->id);
    if (const DbStatus st = store.DeleteBooks(ids); !st) {
        Prompt::Show(Rules::AfterDelete(st));
        return;
    }
    // From the last row to the first, so that the numbers still to come stay right. With rows 2, 5
    // and 7, removing 7 leaves 2 and 5 in place; starting with 2 would shift the others to 4 and
    // 6.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it)
        RemoveRowAndRecord(*it);
}
