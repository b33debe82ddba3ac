/*
 * Lists the action log for a time range picked on the page. Query checks the range, empties the
 * grid, runs ActionLogRules against the audit database in the program folder and adds one text row
 * per entry. Each row also carries a raw pointer into m_entries, so that list must outlive the
 * rows and stay unchanged while they are shown.
 */
#include "CDlgActionLog.h"
#include "ActionLogRules.h"

#include "audit/AuditDb.h"
#include "common/Clock.h"
#include "common/TextRules.h"
#include "membership/ListPageSupport.h"
#include "platform/Prompt.h"
#include "session/AppState.h"
#include "widgets/GridExport.h"

#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using Rules = ActionLogRules;
using PageLook::Caption;
using PageLook::Named;
using PageLook::TimePicker;

CDlgActionLog::CDlgActionLog(QWidget* parent) : CModulePage(parent)
{
    setObjectName(QStringLiteral("CDlgActionLog"));
    PageLook::PaintBackground(this);
    const QDate today = Clock::Now().date();
    m_from = TimePicker("from", QStringLiteral("自"), QDateTime(today, QTime(0, 0, 0)), this);
    // Both ends belong to the range, so 00:00:00 to 23:59:59 takes in the whole of today.
    m_to = TimePicker("to", QStringLiteral("至"), QDateTime(today, QTime(23, 59, 59)), this);
    auto* query = PageLook::Button(QStringLiteral("查询"), "btnQuery", this);
    auto* exportButton = PageLook::Button(QStringLiteral("导出"), "btnExport", this);
    m_grid = ListPage::NewGrid(this, "actions", QStringLiteral("操作记录"), true, Rules::Columns());

    auto* top = new QHBoxLayout;
    top->addWidget(Caption(QStringLiteral("自"), m_from, this));
    top->addWidget(m_from);
    top->addWidget(Caption(QStringLiteral("至"), m_to, this));
    top->addWidget(m_to);
    top->addStretch(1);
    top->addWidget(query);
    top->addWidget(exportButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);

    connect(query, &QPushButton::clicked, this, &CDlgActionLog::Query);
    connect(exportButton, &QPushButton::clicked, this,
            [this] { ExportGridToSpreadsheet(m_grid, QStringLiteral("操作记录"), QStringLiteral("sheet1")); });
    // Comes last because it reads both pickers and fills the grid made above; the page opens with
    // today's entries listed.
    Query();
}

CDlgActionLog::~CDlgActionLog()
{
    m_grid->RemoveAll();  // rows first, then the records they point at
}

void CDlgActionLog::Query()
{
    const QString from = m_from->dateTime().toString(QString::fromLatin1(kTimeFormat));
    const QString to = m_to->dateTime().toString(QString::fromLatin1(kTimeFormat));
    // a range upside down reads nothing and leaves the list as it was
    if (const Notice n = Rules::CheckRange(from, to); !n.Empty()) {
        Prompt::Show(n);
        return;
    }
    // The rows go before the entries they point at. From here on a failed read leaves the list
    // empty, unlike a refused range.
    m_grid->RemoveAll();
    m_entries.clear();
    const auto out = Rules(AuditDb::PathIn(App::ProgramFolder())).Run(from, to);
    Prompt::Show(out.notices);
    if (out.done)
        m_entries = out.record;
    QList<QStringList> texts;
    QList<void*> records;
    // The non-const loop detaches m_entries from out.record before the first address is taken, so
    // the pointers hold until the list is next changed.
    for (AuditEntry& e : m_entries) {
        texts.append(Rules::GridRow(e));
        records.append(&e);
    }
    m_grid->AddRows(texts, records);
    m_grid->AdjustLayout();
}
