/*
 * Lists loans that match a filter built up step by step in m_query. Each control changes its own
 * part of that filter and then calls Run, which reads the loans through LoanQueryRules and refills
 * the grid; another page can replace the filter through TakeQueryCondition. The grid rows carry
 * raw pointers into m_records, so the page has to keep those records alive as long as the rows
 * exist and remove the rows first.
 */
#include "CDlgQueryBrow.h"
#include "CTimeRangeButton.h"

#include "circulation/CounterLook.h"
#include "membership/CMemberPicker.h"
#include "membership/ListPageSupport.h"
#include "platform/Prompt.h"
#include "session/AppState.h"
#include "widgets/CFilterBarGridCtrl.h"
#include "widgets/GridExport.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using Rules = LoanQueryRules;

CDlgQueryBrow::CDlgQueryBrow(QWidget* parent) : CModulePage(parent)
{
    setObjectName(QStringLiteral("CDlgQueryBrow"));
    m_picker = new CMemberPicker(MemberPickerLook::Counter(), this);
    m_book = PageLook::Named(new QLineEdit(this), "book", QStringLiteral("图书"));
    m_range = new CTimeRangeButton(this);
    auto* search = PageLook::Button(QStringLiteral("查询"), "btnSearch", this);
    search->setDefault(true);
    m_hideReturned = PageLook::Named(new QCheckBox(QStringLiteral("不显示已还"), this), "hideReturned",
                                     QStringLiteral("不显示已还"));
    // Ticked before toggled is connected further down, so setting the initial state does not start
    // a query.
    m_hideReturned->setChecked(true);
    auto* print = PageLook::Button(QStringLiteral("打印"), "btnPrint", this);
    auto* exportButton = PageLook::Button(QStringLiteral("导出"), "btnExport", this);
    m_grid = ListPage::NewGrid(this, "loans", QStringLiteral("借阅记录"), true, Rules::LoanColumns());

    auto* top = new QHBoxLayout;
    top->addWidget(CounterLook::Caption(QStringLiteral("会员:"), m_picker, this));
    top->addWidget(m_picker);
    top->addWidget(CounterLook::Caption(QStringLiteral("图书:"), m_book, this));
    top->addWidget(m_book);
    for (QWidget* w : std::initializer_list<QWidget*>{m_range, search, m_hideReturned, print, exportButton})
        top->addWidget(w);
    top->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);

    // A null pick is ignored and leaves filter and list as they are. For a real pick the book text
    // is taken along as well, so something typed there but not yet searched for counts in the same
    // query.
    connect(m_picker, &CMemberPicker::Picked, this, [this](const ListedMember* listed) {
        if (!listed)
            return;
        m_query.PickMember(listed->member.id);
        m_book->setFocus();
        m_query.SetKeyword(m_book->text());
        Run();
    });
    connect(search, &QPushButton::clicked, this, &CDlgQueryBrow::Search);
    connect(m_book, &QLineEdit::returnPressed, this, &CDlgQueryBrow::Search);
    // textEdited is emitted for typing by the user but not for setText, so only a real edit
    // reaches BookFieldEdited. No query runs until Enter or the search button.
    connect(m_book, &QLineEdit::textEdited, this, [this] { m_query.BookFieldEdited(); });
    connect(m_hideReturned, &QCheckBox::toggled, this, [this](bool hide) {
        m_query.HideReturned(hide);
        Run();
    });
    // The time range applies at once, together with the book text as it stands now.
    connect(m_range, &CTimeRangeButton::RangeChosen, this, [this](const TimeRange::Range& range) {
        m_query.SetKeyword(m_book->text());
        m_query.SetRange(range.from, range.to);
        Run();
    });
    connect(print, &QPushButton::clicked, this, [this] { m_grid->Print(QStringLiteral("借阅记录")); });
    connect(exportButton, &QPushButton::clicked, this,
            [this] { ExportGridToSpreadsheet(m_grid, QStringLiteral("借阅记录"), QStringLiteral("sheet1")); });

    m_picker->Load();
}

CDlgQueryBrow::~CDlgQueryBrow()
{
    m_grid->RemoveAll();  // rows first, then the records they point at
}

// A variant that does not hold a LoanFilter is dropped without a query, so the current filter and
// list survive.
void CDlgQueryBrow::TakeQueryCondition(const QVariant& condition)
{
    if (!condition.canConvert<LoanFilter>())
        return;
    m_query.TakeOver(condition.value<LoanFilter>());
    Run();
}

// Hands the text now in both fields to m_query before running, because typing alone starts no
// query.
void CDlgQueryBrow::Search()
{
    m_query.MemberTextLeft(m_picker->Edit()->text());
    m_query.SetKeyword(m_book->text());
    Run();
}

void CDlgQueryBrow::Run()
{
    const auto out = Rules(App::Db()).Query(m_query.Filter());
    if (!out.done) {
        Prompt::Show(out.notices);  // the grid keeps what it showed
        return;
    }
    // The old rows still point into m_records, so they must be gone before clear() frees the
    // records.
    m_grid->RemoveAll();
    m_records.clear();
    m_records.reserve(out.record.size());
    QList<QStringList> rows;
    QList<void*> records;
    rows.reserve(out.record.size());
    records.reserve(out.record.size());
    for (const LoanInfo& loan : out.record) {
        // Each record gets its own allocation, so its address stays valid however the vector
        // stores its elements. Row text and pointer are appended in the same pass, which keeps
        // entry i of both lists on the same loan.
        m_records.push_back(std::make_unique<LoanInfo>(loan));
        rows.append(Rules::LoanRow(loan));
        records.append(m_records.back().get());
    }
    m_grid->AddRows(rows, records);
    m_grid->AdjustLayout();
}
