/*
 * Lists the book sales matching a filter and takes sold copies back. The conditions live in
 * m_filter: picking a member, searching, choosing a range and toggling the checkbox each change
 * their part of it and then call Query, which runs the whole filter, so conditions set earlier
 * stay in force. Rows carry raw pointers into m_sales and have to go before that list is replaced.
 * ReturnSale works on the selected row and reads the list again once the return is done.
 */
#include "CDlgQuerySale.h"
#include "CDlgReturn.h"
#include "CTimeRangeButton.h"

#include "common/Clock.h"
#include "membership/CMemberPicker.h"
#include "membership/ListPageSupport.h"
#include "session/AppState.h"
#include "widgets/GridExport.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using Rules = SaleQueryRules;
using PageLook::Caption;
using PageLook::Named;
using PageLook::TimePicker;

CDlgQuerySale::CDlgQuerySale(QWidget* parent) : CModulePage(parent)
{
    setObjectName(QStringLiteral("CDlgQuerySale"));
    PageLook::PaintBackground(this);
    m_picker = new CMemberPicker(MemberPickerLook::ById(), this);
    m_book = Named(new QLineEdit(this), "bookText", QStringLiteral("图书"));
    m_range = new CTimeRangeButton(this);
    auto* query = PageLook::Button(QStringLiteral("查询"), "btnQuery", this);
    m_hideReturned = Named(new QCheckBox(QStringLiteral("不显示已退"), this), "hideReturned", QStringLiteral("不显示已退"));
    auto* giveBack = PageLook::Button(QStringLiteral("退书"), "btnReturn", this);
    auto* exportButton = PageLook::Button(QStringLiteral("导出"), "btnExport", this);
    m_grid = ListPage::NewGrid(this, "sales", QStringLiteral("销售账单"), false, Rules::Columns());

    auto* top = new QHBoxLayout;
    top->addWidget(Caption(QStringLiteral("会员:"), m_picker, this));
    top->addWidget(m_picker);
    top->addWidget(Caption(QStringLiteral("图书:"), m_book, this));
    top->addWidget(m_book, 1);
    top->addWidget(m_range);
    top->addWidget(query);
    top->addWidget(m_hideReturned);
    top->addWidget(giveBack);
    top->addWidget(exportButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);

    // Loaded before Picked is connected, so nothing emitted while filling can reach OnPicked.
    m_picker->Load();
    connect(m_picker, &CMemberPicker::Picked, this, &CDlgQuerySale::OnPicked);
    connect(query, &QPushButton::clicked, this, &CDlgQuerySale::Search);
    connect(m_book, &QLineEdit::returnPressed, this, &CDlgQuerySale::Search);
    connect(m_range, &CTimeRangeButton::RangeChosen, this, &CDlgQuerySale::OnRange);
    connect(m_hideReturned, &QCheckBox::toggled, this, [this](bool hide) {
        // Only this condition changes; text typed in the member or book field waits for Search.
        m_filter.hideReturned = hide;
        Query();
    });
    connect(giveBack, &QPushButton::clicked, this, &CDlgQuerySale::ReturnSale);
    connect(exportButton, &QPushButton::clicked, this,
            [this] { ExportGridToSpreadsheet(m_grid, QStringLiteral("销售账单"), QStringLiteral("sheet1")); });
    // the spreadsheet export comes later; the button keeps its place
    Query();
}

CDlgQuerySale::~CDlgQuerySale()
{
    m_grid->RemoveAll();  // rows first, then the records they point at
}

void CDlgQuerySale::OnPicked(const ListedMember* listed)
{
    // A null pick is passed on as id 0 with an empty name.
    if (listed)
        Rules::Pick(m_filter, listed->member.id, listed->member.name);
    else
        Rules::Pick(m_filter, 0, QString());
    Query();
    // The name is set once the query has run; a later Search hands whatever text stands in the
    // picker to Typed.
    if (listed)
        m_picker->SetText(listed->member.name);
}

void CDlgQuerySale::Search()
{
    Rules::Typed(m_filter, m_picker->GetText());
    m_filter.bookText = m_book->text();
    Query();
}

void CDlgQuerySale::OnRange(const TimeRange::Range& range)
{
    // The filter keeps what PageRange makes of the choice and the current time, not the button's
    // own range.
    const TimeRange::Range kept = Rules::PageRange(range, Clock::Now());
    m_filter.from = kept.from;
    m_filter.to = kept.to;
    Query();
}

void CDlgQuerySale::Query()
{
    auto out = Rules(App::Db()).Run(m_filter);
    Prompt::Show(out.notices);  // a failed reading leaves the rows shown
    if (!out.done)
        return;
    // The old rows are dropped only now, with the new sales in hand, and before m_sales is
    // replaced, since they point into it.
    m_grid->RemoveAll();
    m_sales = std::move(out.record);
    QList<QStringList> texts;
    QList<void*> records;
    for (SaleInfo& s : m_sales) {
        texts.append(Rules::GridRow(s));
        records.append(&s);
    }
    m_grid->AddRows(texts, records);
    m_grid->AdjustLayout();
}

const SaleInfo* CDlgQuerySale::CurrentSale() const
{
    const int row = m_grid->CurrentRow();
    // A view can keep a current row after its selection is cleared, so both are asked for;
    // otherwise a sale not shown as selected could be returned.
    if (row < 0 || !m_grid->selectionModel()->hasSelection())
        return nullptr;
    return m_grid->Record<const SaleInfo>(row);
}

void CDlgQuerySale::ReturnSale()
{
    const SaleInfo* current = CurrentSale();
    // CurrentSale may give null, so CheckReturn has to refuse null: the pointer is dereferenced
    // right after.
    if (const Notice n = Rules::CheckReturn(current); !n.Empty()) {
        Prompt::Show(n);
        return;
    }
    const SaleInfo chosen = *current;  // a copy: the list is read again afterwards
    CDlgReturn dialog(chosen, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const auto out = Rules(App::Db()).Return(chosen, dialog.Refund(), dialog.Reason(), App::Operator().id, Clock::Now());
    Prompt::Show(out.notices);
    // Reading again replaces m_sales, after which current no longer points at a valid sale. A
    // return that is not done leaves the list as it was.
    if (out.done)
        Query();
}
