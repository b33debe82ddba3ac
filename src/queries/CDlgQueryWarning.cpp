/*
 * Shows four lists of reminders in tabs and fills them from a scan that runs in a thread of its
 * own. The constructor builds the tabs first and starts the thread last; each finished list is
 * copied in the scan's thread, posted to the window and handled by Fill. Fill keeps the list in
 * m_lists because the grid rows hold raw pointers into it. On destruction the thread is stopped
 * before anything else, then the rows are removed, and only then do the lists go.
 */
#include "CDlgQueryWarning.h"

#include "common/ThreadHandoff.h"
#include "membership/ListPageSupport.h"
#include "platform/Prompt.h"
#include "session/AppState.h"
#include "widgets/CColouredTabBar.h"
#include "widgets/CFilterBarGridCtrl.h"
#include "widgets/PageLook.h"
#include "widgets/GridExport.h"

#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

using ListPage::Colour;

class ColouredTabs : public QTabWidget {
public:
    explicit ColouredTabs(QWidget* parent) : QTabWidget(parent)
    {
        // each tab in the colour it carries as its data
        CColouredTabBar::Look look;
        // A tab without data yields an invalid QColor here, so the data has to be set for each tab
        // that is added.
        look.colour = [](const QTabBar& bar, int i) { return bar.tabData(i).value<QColor>(); };
        auto* bar = new CColouredTabBar(look, this);
        bar->setObjectName(QStringLiteral("tabBar"));
        // Qt requires a custom tab bar to be set before the first page is added, so it happens
        // during construction.
        setTabBar(bar);
    }
};

} // namespace

CDlgQueryWarning::CDlgQueryWarning(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CDlgQueryWarning"));
    setWindowTitle(QString::fromUtf8(ReminderRules::kCaption));
    m_tabs = PageLook::Named(new ColouredTabs(this), "tabs", QString::fromUtf8(ReminderRules::kCaption));
    static const char* const gridNames[ReminderRules::kTabCount] = {"loans", "members", "birthdays", "stock"};
    // One number serves as the index of the grid, its name, its tab page and its list in m_lists.
    // Pages must therefore be added in this order and stay there, since Export and Print take
    // currentIndex() as that number.
    for (int tab = 0; tab < ReminderRules::kTabCount; ++tab) {
        const QString title = ReminderRules::TabTitle(tab);
        CFilterBarGridCtrl* grid = ListPage::NewGrid(this, gridNames[tab], title, true, ReminderRules::Columns(tab));
        grid->SetGridNo(tab + 1);
        m_grids[size_t(tab)] = grid;
        m_tabs->addTab(grid, title);
        // Tab data can be set only once the tab exists, so this follows addTab.
        m_tabs->tabBar()->setTabData(tab, Colour(ReminderRules::TabColour(tab)));
    }

    auto* exportButton = PageLook::Button(QStringLiteral("导出"), "btnExport", this);
    auto* print = PageLook::Button(QStringLiteral("打印"), "btnPrint", this);
    auto* quit = PageLook::Button(QStringLiteral("退出"), "btnQuit", this);
    connect(exportButton, &QPushButton::clicked, this, &CDlgQueryWarning::Export);
    connect(print, &QPushButton::clicked, this, &CDlgQueryWarning::Print);
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs, 1);
    layout->addSpacing(20);
    layout->addLayout(PageLook::ButtonRow({exportButton, print, quit}, Qt::AlignRight));
    resize(960, 560);

    m_scan = std::make_unique<ReminderScan>(App::DatabasePath(), App::ConfigPath());
    // emitted in the scan's thread: the list is copied there and posted to
    // this window
    connect(
        m_scan.get(), &ReminderScan::ready, m_scan.get(),
        [this](const ReminderList& list) { ThreadHandoff::Post(this, [this, list] { Fill(list); }); },
        Qt::DirectConnection);
    // The thread starts last, when the grids and the connection are in place, so no early list is
    // lost. It receives the bare scan pointer, which stays valid because StopScan joins the thread
    // before it releases the scan.
    ReminderScan* scan = m_scan.get();
    m_scanThread = std::thread([scan] { scan->Run(); });
}

CDlgQueryWarning::~CDlgQueryWarning()
{
    // A std::thread destroyed while still joinable ends the program, and a running scan could
    // still post to this window. Both are ruled out before the grids are touched.
    StopScan();
    for (CFilterBarGridCtrl* grid : m_grids)
        grid->RemoveAll();  // rows first, then the lists they point at
}

void CDlgQueryWarning::StopScan()
{
    // After a first stop, or if no thread was started, there is nothing to join, so repeated calls
    // do no harm.
    if (!m_scanThread.joinable())
        return;
    // the readings are short: wait for the one under way, then nothing more
    // comes, and what is still queued goes with this window
    m_scan->Cancel();
    // The thread executes inside the scan object, so it must have ended before reset() destroys
    // that object.
    m_scanThread.join();
    m_scan.reset();
}

void CDlgQueryWarning::Fill(const ReminderList& list)
{
    if (list.tab < 0 || list.tab >= ReminderRules::kTabCount)
        return;
    const auto tab = size_t(list.tab);
    CFilterBarGridCtrl* grid = m_grids[tab];
    // The rows of an earlier list must go before the assignment below replaces the records they
    // point at.
    grid->RemoveAll();
    m_lists[tab] = list;
    const ReminderList& held = m_lists[tab];
    QList<QStringList> texts;
    QList<void*> records;
    QList<QColor> colours;
    // rows point at the held records: read through const access, so the list never detaches
    const auto add = [&](const auto& record, const QStringList& row, const ListColour& colour) {
        texts << row;
        records << const_cast<void*>(static_cast<const void*>(&record));
        colours << Colour(colour);
    };
    // Dates are measured against the time carried in the list, not the clock at this moment, so
    // the colours match the moment the list was made for.
    const QDate today = held.now.date();
    switch (list.tab) {
    case ReminderRules::Loans:
        for (const LoanInfo& loan : held.loans)
            add(loan, ReminderRules::LoanRow(loan, held.now), ReminderRules::LoanColour(loan, held.now));
        break;
    // Members and birthdays both arrive in held.members; the tab number decides which text and
    // colour rules apply.
    case ReminderRules::Members:
        for (const MemberAndType& cart : held.members)
            add(cart, ReminderRules::MemberRow(cart), ReminderRules::MemberColour(cart, held.now));
        break;
    case ReminderRules::Birthdays:
        for (const MemberAndType& cart : held.members)
            add(cart, ReminderRules::BirthdayRow(cart), ReminderRules::BirthdayColour(cart, today));
        break;
    case ReminderRules::Stock:
        for (const BookRecord& book : held.books)
            add(book, ReminderRules::StockRow(book), ReminderRules::kPlain);
        break;
    }
    grid->AddRows(texts, records, colours);
    grid->AdjustLayout();
    // Set before TabFilled is emitted, so a receiver that asks Filled() gets true. It means that a
    // list has arrived, including one whose status reports a failure.
    m_filled[tab] = true;
    // one box per opening: an unreadable file would otherwise say it four times
    if (const Notice told = ReminderRules::AfterLoad(held.status); !told.Empty() && !m_failureTold) {
        // Set before the box opens, so another failed list handled while the box is still up
        // raises no second one.
        m_failureTold = true;
        Prompt::Show(told);
    }
    emit TabFilled(list.tab);
}

void CDlgQueryWarning::Export()
{
    const int tab = m_tabs->currentIndex();
    // currentIndex() is -1 when no tab is current, which must not become an array index.
    if (tab < 0 || tab >= ReminderRules::kTabCount)
        return;
    ExportGridToSpreadsheet(m_grids[size_t(tab)], ReminderRules::ExportName(tab), QStringLiteral("sheet1"));
}

void CDlgQueryWarning::Print()
{
    const int tab = m_tabs->currentIndex();
    if (tab < 0 || tab >= ReminderRules::kTabCount)
        return;
    m_grids[size_t(tab)]->Print(ReminderRules::TabTitle(tab));
}
