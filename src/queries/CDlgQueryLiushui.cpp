/*
 * Shows the ledger rows of a time range, optionally narrowed by a keyword and without deposits,
 * and adds a coloured total row after them. Query gathers the conditions from the widgets each
 * time, lets LedgerQueryRules check and run them, and rebuilds the grid; printing and reprinting
 * then work on what the grid holds. Rows carry raw pointers into m_entries, so they must be
 * removed before that list changes, while the total row has no record behind it.
 */
#include "CDlgQueryLiushui.h"
#include "CDlgTodayReceipts.h"
#include "LedgerQueryRules.h"

#include "audit/ReceiptPrint.h"
#include "circulation/ReceiptRules.h"

#include "common/Clock.h"
#include "common/TextRules.h"
#include "membership/ListPageSupport.h"
#include "session/AppState.h"
#include "widgets/GridExport.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>

using Rules = LedgerQueryRules;
using PageLook::Caption;
using PageLook::Named;
using PageLook::TimePicker;

namespace {

using ListPage::Colour;

} // namespace

CDlgQueryLiushui::CDlgQueryLiushui(QWidget* parent) : CModulePage(parent)
{
    setObjectName(QStringLiteral("CDlgQueryLiushui"));
    PageLook::PaintBackground(this);
    const QDate today = Clock::Now().date();
    // The pickers get their values before their change signals are connected below, so opening the
    // page starts no query and the grid stays empty.
    m_from = TimePicker("from", QStringLiteral("自"), QDateTime(today, QTime(0, 0, 0)), this);
    m_to = TimePicker("to", QStringLiteral("至"), QDateTime(today, QTime(23, 59, 59)), this);
    m_keyword = Named(new QLineEdit(this), "keyword", QStringLiteral("内容"));
    m_hideDeposits = Named(new QCheckBox(QStringLiteral("不显示押金"), this), "hideDeposits", QStringLiteral("不显示押金"));
    auto* query = PageLook::Button(QStringLiteral("查询"), "btnQuery", this);
    auto* exportButton = PageLook::Button(QStringLiteral("导出"), "btnExport", this);
    auto* print = PageLook::Button(QStringLiteral("打印"), "btnPrint", this);
    auto* receipts = PageLook::Button(QStringLiteral("今日小票"), "btnTodayReceipts", this);
    m_grid = ListPage::NewGrid(this, "ledger", QStringLiteral("流水"), true, Rules::Columns());

    auto* top = new QHBoxLayout;
    top->addWidget(Caption(QStringLiteral("自"), m_from, this));
    top->addWidget(m_from);
    top->addWidget(Caption(QStringLiteral("至"), m_to, this));
    top->addWidget(m_to);
    top->addWidget(Caption(QStringLiteral("内容:"), m_keyword, this));
    top->addWidget(m_keyword, 1);
    top->addWidget(m_hideDeposits);
    for (QPushButton* b : {query, exportButton, print, receipts})
        top->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);

    connect(query, &QPushButton::clicked, this, &CDlgQueryLiushui::Query);
    connect(exportButton, &QPushButton::clicked, this,
            [this] { ExportGridToSpreadsheet(m_grid, QStringLiteral("流水"), QStringLiteral("sheet1")); });
    // A change of either bound or of the checkbox queries at once. The keyword field has no such
    // connection: its text counts from the next query on, whatever starts that query.
    connect(m_from, &QDateTimeEdit::dateTimeChanged, this, &CDlgQueryLiushui::Query);
    connect(m_to, &QDateTimeEdit::dateTimeChanged, this, &CDlgQueryLiushui::Query);
    connect(m_hideDeposits, &QCheckBox::toggled, this, &CDlgQueryLiushui::Query);
    connect(print, &QPushButton::clicked, this, &CDlgQueryLiushui::Print);
    connect(receipts, &QPushButton::clicked, this, [this] {
        CDlgTodayReceipts list(this);
        list.exec();
    });
    m_rowMenu = new QMenu(this);
    m_rowMenu->setObjectName(QStringLiteral("rowMenu"));
    m_rowMenu->setAccessibleName(QStringLiteral("流水"));
    m_rowMenu->addAction(QStringLiteral("补打小票"), this, &CDlgQueryLiushui::ReprintCurrent);
    connect(m_grid, &CFilterBarGridCtrl::GridRightButtonDown, this, [this](int, int row) {
        if (row >= 0)
            m_rowMenu->popup(QCursor::pos());
    });
    // the spreadsheet export comes later; the button keeps its place
}

CDlgQueryLiushui::~CDlgQueryLiushui()
{
    m_grid->RemoveAll();  // rows first, then the records they point at
}

void CDlgQueryLiushui::Query()
{
    Rules::Query q;
    q.from = m_from->dateTime().toString(QString::fromLatin1(kTimeFormat));
    q.to = m_to->dateTime().toString(QString::fromLatin1(kTimeFormat));
    q.keyword = m_keyword->text();
    q.hideDeposits = m_hideDeposits->isChecked();
    // a range upside down queries nothing and leaves the list as it was
    if (const Notice n = Rules::CheckRange(q.from, q.to); !n.Empty()) {
        Prompt::Show(n);
        return;
    }
    m_grid->RemoveAll();
    m_entries.clear();
    const auto out = Rules(App::Db()).Run(q);
    Prompt::Show(out.notices);
    // After a failed reading the grid is already empty; it is only laid out again, without a total
    // row.
    if (!out.done) {
        m_grid->AdjustLayout();
        return;
    }
    m_entries = out.record.entries;
    QList<QStringList> texts;
    QList<void*> records;
    // Iterating the non-const list detaches it from out.record first, so the addresses belong to
    // m_entries and hold until the next query clears it.
    for (LedgerEntry& e : m_entries) {
        texts.append(Rules::GridRow(e));
        records.append(&e);
    }
    m_grid->AddRows(texts, records);
    // Added by itself with no record, so ReprintCurrent gets null for it. It is there even when no
    // entry matched.
    const int total = m_grid->AddRow(Rules::TotalRow(out.record.totals));
    m_grid->SetRowBackColor(total, Colour(Rules::TotalBackground()));
    m_grid->SetRowTextColor(total, Colour(Rules::TotalText()));
    m_grid->AdjustLayout();
}

void CDlgQueryLiushui::Print()
{
    // The count takes in the total row as well: three entries count as 4.
    if (const Notice n = Rules::CheckPrint(m_grid->RowCount()); !n.Empty()) {
        Prompt::Show(n);
        return;
    }
    m_grid->Print();
}

void CDlgQueryLiushui::ReprintCurrent()
{
    const int row = m_grid->CurrentRow();
    if (row < 0)
        return;
    const LedgerEntry* entry = m_grid->Record<LedgerEntry>(row);  // none behind the total row
    // The total row passes id 0, which leaves it to OfLedgerRow to answer for a row without a
    // ledger entry; printing follows only when the outcome is done.
    const auto out = ReceiptRules::OfLedgerRow(entry ? entry->id : 0);
    Prompt::Show(out.notices);
    if (out.done)
        ReceiptPrint::PrintAndTell(out.record);
}
