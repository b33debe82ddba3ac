/*
 * Runs the book side of a counter page: a search field, a menu of ready-made lists, the grid of
 * results and the details of the chosen book. Search and ChooseList set m_list and call Load,
 * which refills m_books and the grid. Grid rows hold pointers into m_books, so rows must go before
 * the records they point at. Double click, Enter and right click are passed on as signals with the
 * row.
 */
#include "CounterBooks.h"
#include "CirculationRecords.h"
#include "CounterLook.h"

#include "catalogue/CDlgBookInfoEdit.h"
#include "platform/Prompt.h"
#include "session/AppState.h"
#include "shell/CVellumstackDlg.h"
#include "widgets/CFilterBarGridCtrl.h"
#include "widgets/PageLook.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

using Rules = BorrowPageRules;
using CounterLook::Caption;
using CounterLook::Value;

namespace {

using CounterLook::Column;

// BookCells must give its texts in this order, since RedrawRow writes cell c to column c.
const Column kBookColumns[] = {{"自编条码", 60}, {"ISBN", 60}, {"图书名称", 100}, {"书刊分类", 60},
                               {"作者", 60},     {"出版社", 60}, {"总册数", 50},   {"借出", 40},
                               {"售出", 40},     {"现有", 40},   {"单价", 50},     {"所在书架", 60}};

const QColor kGreyed(200, 200, 200);

} // namespace

CounterBooks::CounterBooks(QWidget* page) : QObject(page), m_page(page)
{
    m_field = new QLineEdit(page);
    m_field->setObjectName(QStringLiteral("bookField"));
    m_field->setAccessibleName(QStringLiteral("图书"));
    m_search = PageLook::Button(QStringLiteral("搜"), "btnSearch", page);
    m_title = Value("bookTitle", QStringLiteral("书名"), QColor(0, 0, 200), page);
    m_available = Value("bookAvailable", QStringLiteral("现有数量"), QColor(180, 0, 0), page);
    m_quick = new QToolButton(page);
    m_quick->setObjectName(QStringLiteral("btnQuick"));
    m_quick->setText(QStringLiteral("快速查询"));
    m_quick->setAccessibleName(QStringLiteral("快速查询"));
    m_quick->setPopupMode(QToolButton::MenuButtonPopup);
    m_quickMenu = new QMenu(m_quick);
    m_quickMenu->setObjectName(QStringLiteral("quickMenu"));
    m_quickMenu->setAccessibleName(QStringLiteral("快速查询"));
    m_quickMenu->addAction(QStringLiteral("最近半月录入"), this,
                           [this] { ChooseList(Rules::kAddedRecently, QStringLiteral("最近15天录入")); });
    m_quickMenu->addAction(QStringLiteral("借阅次数最多"), this,
                           [this] { ChooseList(Rules::kMostBorrowed, QStringLiteral("借阅次数最多")); });
    m_quickMenu->addAction(QStringLiteral("最新录入50本"), this,
                           [this] { ChooseList(Rules::kLatestFifty, QStringLiteral("最新的50本书")); });
    m_quick->setMenu(m_quickMenu);

    m_grid = CounterLook::NewList(page, "books", QStringLiteral("图书"), kBookColumns);

    connect(m_search, &QPushButton::clicked, this, &CounterBooks::Search);
    connect(m_field, &QLineEdit::returnPressed, this, &CounterBooks::Search);  // "搜" is the default
    // A click on the button itself loads the kNewest list and puts the first caption back; the
    // arrow beside it opens the menu.
    connect(m_quick, &QToolButton::clicked, this, [this] { ChooseList(Rules::kNewest, QStringLiteral("快速查询")); });
    connect(m_grid, &CFilterBarGridCtrl::GridSelChanged, this, [this](bool, int row) { ShowRow(row); });
    connect(m_grid, &CFilterBarGridCtrl::GridDblClk, this, [this](int, int row) { emit Activated(row); });
    connect(m_grid, &CFilterBarGridCtrl::GridEnterPressed, this, [this](int, int row) { emit Activated(row); });
    connect(m_grid, &CFilterBarGridCtrl::GridRightButtonDown, this, [this](int, int row) { emit MenuRequested(row); });
}

CounterBooks::~CounterBooks()
{
    // rows first, then the records they point at
    m_grid->RemoveAll();
}

QHBoxLayout* CounterBooks::NewRow()
{
    // Made without a parent: the caller has to add the row to a layout, which then owns it.
    auto* row = new QHBoxLayout;
    row->addWidget(Caption(QStringLiteral("图书:"), m_field, m_page));
    row->addWidget(m_field);
    row->addWidget(m_search);
    row->addWidget(Caption(m_title->Caption() + u':', nullptr, m_page));
    row->addWidget(m_title, 1);
    row->addWidget(Caption(m_available->Caption() + u':', nullptr, m_page));
    row->addWidget(m_available);
    row->addWidget(m_quick);
    return row;
}

void CounterBooks::ChooseList(int list, const QString& caption)
{
    m_quick->setText(caption);
    m_list = list;
    Load();
}

void CounterBooks::Search()
{
    m_list = Rules::kSearch;
    Load();
    // A single hit acts like a double click on that row, so an exact code needs no second step;
    // several hits or none wait for the operator.
    if (m_grid->RowCount() == 1)
        emit Activated(0);
}

// The records are all in place before their addresses are taken, because growing m_books later
// could move them away from the rows. The notice comes last, when the grid already shows the
// result.
void CounterBooks::Load()
{
    m_grid->RemoveAll();
    m_books.clear();
    QList<BookRecord> books;
    const Notice n = Rules(App::Db()).LoadBooks(m_list, m_field->text(), books);
    m_books.assign(books.begin(), books.end());
    QList<QStringList> texts;
    QList<void*> records;
    for (BookRecord& b : m_books) {
        texts.append(Rules::BookCells(b));
        records.append(&b);
    }
    m_grid->AddRows(texts, records);
    // Rows were just added in the order of m_books, so row and index agree here.
    for (int row = 0; row < m_grid->RowCount(); ++row)
        if (Rules::Greyed(m_books[size_t(row)]))
            m_grid->SetRowTextColor(row, kGreyed);
    m_grid->AdjustLayout();
    Prompt::Show(n);
}

// A negative row gives null, so callers pass the selected row as it is and test the result.
BookRecord* CounterBooks::Book(int row) const
{
    return row >= 0 ? m_grid->Record<BookRecord>(row) : nullptr;
}

int CounterBooks::SelectedRow() const { return m_grid->CurrentRow(); }

// Brings a row up to date after its record has changed, without a new query. The colour is set
// both ways, as a book may stop being greyed.
void CounterBooks::RedrawRow(int row)
{
    const BookRecord* book = Book(row);
    if (!book)
        return;
    const QStringList cells = Rules::BookCells(*book);
    for (int c = 0; c < cells.size(); ++c)
        m_grid->SetItemText(row, c, cells[c]);
    m_grid->SetRowTextColor(row, Rules::Greyed(*book) ? kGreyed : QColor(Qt::black));
}

void CounterBooks::ShowRow(int row)
{
    const BookRecord* book = Book(row);
    if (!book)
        return;
    m_title->SetValue(book->name);
    m_available->SetValue(QStringLiteral("%1本").arg(BorrowRules::Available(*book)));
    // Leaves the code in the field, so the next search looks for it. A book without a barcode gets
    // the one made from its id.
    m_field->setText(book->tiaoma.isEmpty() ? BookStore::AutoBarcode(book->id) : book->tiaoma);
}

// Keeps the grid and its list, and puts the cursor back in the field for the next book.
void CounterBooks::ClearShown()
{
    m_field->clear();
    m_title->SetValue({});
    m_available->SetValue({});
    m_field->setFocus();
}

// Does nothing unless a book is selected and the page sits in the main window, which receives the
// filter for that book's open loans.
void CounterBooks::ShowHolders()
{
    const BookRecord* book = Book(SelectedRow());
    auto* main = qobject_cast<CVellumstackDlg*>(m_page->window());
    if (!book || !main)
        return;
    LoanFilter filter;
    filter.bookId = book->id;
    filter.status = LoanFilter::kOpen;
    main->OnCommand(810, QVariant::fromValue(filter));
}

void CounterBooks::ViewSelected()
{
    BookRecord* book = Book(SelectedRow());
    if (!book)
        return;
    // The dialog is given a pointer to the record in m_books, so the list must not be reloaded
    // while it is open.
    CDlgBookInfoEdit dlg(book, CDlgBookInfoEdit::Mode::View, m_page);
    dlg.exec();
}
