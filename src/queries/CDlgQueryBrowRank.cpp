/*
 * Shows one of four rankings over a time range, each in its own grid on a stack. Choosing a kind
 * from the menu or a range from the range button stores that choice and calls Run, which empties
 * the grid of the current kind, brings it to the front and fills it. The kind doubles as the index
 * into m_grids, and the stack stays hidden until a kind with a grid has been run.
 */
#include "CDlgQueryBrowRank.h"
#include "CTimeRangeButton.h"

#include "membership/ListPageSupport.h"
#include "platform/Prompt.h"
#include "session/AppState.h"
#include "widgets/CFilterBarGridCtrl.h"
#include "widgets/GridExport.h"

#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>

using Rules = LoanQueryRules;

CDlgQueryBrowRank::CDlgQueryBrowRank(QWidget* parent) : CModulePage(parent)
{
    setObjectName(QStringLiteral("CDlgQueryBrowRank"));
    m_range = new CTimeRangeButton(this);
    m_kindButton = PageLook::Button(QStringLiteral("查询内容"), "btnKind", this);
    auto* exportButton = PageLook::Button(QStringLiteral("导出"), "btnExport", this);
    m_kindMenu = new QMenu(this);
    m_kindMenu->setObjectName(QStringLiteral("kindMenu"));
    m_kindMenu->setAccessibleName(QStringLiteral("查询内容"));
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("grids"));
    m_stack->setAccessibleName(QStringLiteral("排行"));
    const char* const names[] = {"memberRanking", "bookRanking", "idleMembers", "idleBooks"};
    // The value of each kind picks both its object name and its slot in m_grids, so the values in
    // Kinds() have to lie within 0 to 3 and agree with the order of names.
    for (const Rules::KindItem& item : Rules::Kinds()) {
        m_kindMenu->addAction(item.menuText)->setData(int(item.kind));
        auto* grid = ListPage::NewGrid(this, names[item.kind], item.buttonText, false, Rules::RankingColumns(item.kind));
        m_grids[item.kind] = grid;
        m_stack->addWidget(grid);
    }
    m_stack->hide();  // until a kind is queried
    PageLook::ButtonsOver(this, {m_range, m_kindButton, exportButton}, m_stack);

    connect(m_range, &CTimeRangeButton::RangeChosen, this, [this](const TimeRange::Range& range) {
        m_from = range.from;
        m_to = range.to;
        Run();
    });
    // exec() blocks until the menu closes and returns null when it is dismissed. That counts as
    // choosing kNone, so dismissing the menu also replaces the earlier choice.
    connect(m_kindButton, &QPushButton::clicked, this, [this] {
        const QAction* picked = m_kindMenu->exec(m_kindButton->mapToGlobal(QPoint(0, m_kindButton->height())));
        ChooseKind(picked ? Kind(picked->data().toInt()) : Rules::kNone);
    });
    connect(exportButton, &QPushButton::clicked, this, &CDlgQueryBrowRank::Export);
}

CFilterBarGridCtrl* CDlgQueryBrowRank::Grid(Kind kind) const
{
    // A kind outside 0 to 3 yields null, which Run uses as its sign that there is nothing to
    // query.
    return kind >= 0 && kind < 4 ? m_grids[kind] : nullptr;
}

CFilterBarGridCtrl* CDlgQueryBrowRank::ShownGrid() const
{
    // isHidden() reports the explicit hide() from the constructor, so the answer does not depend
    // on whether the page itself is on screen. The cast holds because the stack contains nothing
    // but these grids.
    return m_stack->isHidden() ? nullptr : static_cast<CFilterBarGridCtrl*>(m_stack->currentWidget());
}

void CDlgQueryBrowRank::ChooseKind(Kind kind)
{
    m_kind = kind;
    // This caption remains for a kind that Kinds() does not list.
    QString text = QStringLiteral("查询项目");
    for (const Rules::KindItem& item : Rules::Kinds())
        if (item.kind == kind)
            text = item.buttonText;
    m_kindButton->setText(text);
    Run();
}

void CDlgQueryBrowRank::Run()
{
    CFilterBarGridCtrl* grid = Grid(m_kind);
    // A range chosen before any kind stops here but is already stored, so the next kind chosen
    // uses it.
    if (!grid)
        return;
    grid->RemoveAll();
    m_stack->setCurrentWidget(grid);
    m_stack->show();
    const auto out = Rules(App::Db()).Rank(m_kind, m_from, m_to);
    Prompt::Show(out.notices);  // the grid stays empty
    // Ranking rows are plain text with no record behind them, hence one null pointer per row and
    // no records for the page to keep.
    grid->AddRows(out.record, QList<void*>(out.record.size(), nullptr));
    grid->AdjustLayout();
}

void CDlgQueryBrowRank::Export()
{
    // A notice from CheckExport ends the export; otherwise the loop finds the current kind's entry
    // for its export name.
    if (const Notice n = Rules::CheckExport(m_kind); !n.Empty()) {
        Prompt::Show(n);
        return;
    }
    for (const Rules::KindItem& item : Rules::Kinds())
        if (item.kind == m_kind)
            ExportGridToSpreadsheet(Grid(m_kind), item.exportName, QStringLiteral("sheet1"));
}
