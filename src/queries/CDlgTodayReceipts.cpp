/*
 * Lists the receipts settled today and prints a chosen one again. The constructor builds the grid
 * and buttons, reads the day's receipts and adds one row per receipt, each row holding a raw
 * pointer into m_receipts. That list must therefore stay unchanged as long as the rows exist. The
 * button and a double click both end in Reprint().
 */
#include "CDlgTodayReceipts.h"

#include "audit/ReceiptPrint.h"
#include "circulation/ReceiptRules.h"
#include "common/Clock.h"
#include "membership/ListPageSupport.h"

#include <QVBoxLayout>

CDlgTodayReceipts::CDlgTodayReceipts(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CDlgTodayReceipts"));
    setWindowTitle(QStringLiteral("今日小票"));
    resize(460, 360);
    m_grid = ListPage::NewGrid(this, "receipts", QStringLiteral("今日小票"), false,
                               QList<MemberColumn>{{QStringLiteral("时间"), 60},
                                                   {QStringLiteral("会员"), 60},
                                                   {QStringLiteral("合计"), 40}});
    auto* reprint = PageLook::Button(QStringLiteral("补打小票"), "btnReprint", this);
    auto* close = PageLook::Button(QStringLiteral("关闭"), "btnClose", this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(PageLook::ButtonRow({reprint, close}, Qt::AlignRight));
    connect(reprint, &QPushButton::clicked, this, &CDlgTodayReceipts::Reprint);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Reprint() takes the row from CurrentRow(), not from the signal, so without this test a
    // double click with a negative row would print whichever receipt is selected.
    connect(m_grid, &CFilterBarGridCtrl::GridDblClk, this, [this](int, int row) {
        if (row >= 0)
            Reprint();
    });

    const auto out = ReceiptRules::OfDay(Clock::Now().date());
    Prompt::Show(out.notices);
    m_receipts = out.record;
    QList<QStringList> texts;
    QList<void*> records;
    // Looping by non-const reference detaches m_receipts from out.record first, so the addresses
    // stored below belong to the member and outlive this constructor.
    for (Receipt& r : m_receipts) {
        const QString member = r.WalkIn() ? r.memberName : QStringLiteral("%1 %2").arg(r.cardNo, r.memberName);
        // mid(11) skips the date and the blank: "2024-05-01 14:30" shows as "14:30".
        texts.append({r.time.mid(11), member, r.total.Text()});
        records.append(&r);
    }
    m_grid->AddRows(texts, records);
    m_grid->AdjustLayout();
    if (!m_receipts.isEmpty())
        m_grid->SelectRow(m_receipts.size() - 1);  // the latest first to hand
}

CDlgTodayReceipts::~CDlgTodayReceipts()
{
    m_grid->RemoveAll();  // rows first, then the records they point at
}

void CDlgTodayReceipts::Reprint()
{
    const int row = m_grid->CurrentRow();
    const Receipt* r = row >= 0 ? m_grid->Record<Receipt>(row) : nullptr;
    if (!r) {
        Prompt::Show(Notice::Note(QStringLiteral("请先选择一张小票")));
        return;
    }
    ReceiptPrint::PrintAndTell(*r);
}
