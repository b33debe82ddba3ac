/*
 * Takes a prefix, a count and the values shared by a batch, has CouponRules generate the coupons
 * and offers the result as a workbook. OnGenerate moves the returned coupons into m_created, which
 * ExportCreated then reads, so the export has to follow the move. The dialog closes with OK
 * whatever the outcome was.
 */
#include "CDlgCouponCreate.h"
#include "CouponFormFields.h"

#include "platform/Prompt.h"
#include "platform/Workbook.h"
#include "widgets/GridExport.h"
#include "session/AppState.h"

#include <QVBoxLayout>

using namespace CouponFields;

CDlgCouponCreate::CDlgCouponCreate(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CDlgCouponCreate"));
    setWindowTitle(QStringLiteral("代金券生成"));
    // The prefix is kept eight characters shorter than a full code, which leaves that much room
    // for the drawn part.
    m_prefix = Text("prefix", QStringLiteral("编码前缀"), kCodeLength - 8, this);
    // a hundred draws per coupon must stay countable
    m_count = Whole("count", QStringLiteral("数量"), 50, kMaxValue / 100, this);
    m_value = Whole("value", QStringLiteral("面值"), 10, kMaxValue, this);
    m_from = Date("from", QStringLiteral("有效期自"), this);
    m_to = Date("to", QStringLiteral("有效期至"), this);
    m_remark = Text("remark", QStringLiteral("备注"), kRemarkLength, this);

    auto* form = new QGridLayout;
    AddRow(form, QStringLiteral("编码前缀"), m_prefix);
    AddRow(form, QStringLiteral("数量"), m_count);
    AddRow(form, QStringLiteral("面值"), m_value);
    AddPeriodRow(form, QStringLiteral("有效期自"), m_from, m_to);
    AddRow(form, QStringLiteral("备注"), m_remark);

    auto* generate = Button(QStringLiteral("生成"), "btnGenerate", this);
    generate->setDefault(true);
    auto* cancel = Button(QStringLiteral("取消"), "btnCancel", this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(PageLook::ButtonRow({generate, cancel}, Qt::AlignRight));

    connect(generate, &QPushButton::clicked, this, &CDlgCouponCreate::OnGenerate);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CDlgCouponCreate::OnGenerate()
{
    const CouponBatchForm form{m_prefix->text(), m_count->value(), m_value->value(),
                               m_from->date(),   m_to->date(),     m_remark->text()};
    Outcome<QList<CouponInfo>> result = CouponRules(App::Db()).Generate(form);
    Prompt::Show(result.notices);
    // The list may be empty when nothing was generated; the operator is then not asked for a file.
    m_created = std::move(result.record);
    if (!m_created.isEmpty())
        ExportCreated();
    accept();
}

void CDlgCouponCreate::ExportCreated()
{
    // The callback reports a failure by returning false with the reason in error.
    GridExport::Export(this, QStringLiteral("新生成代金券.xls"), [this](const QString& path, QString& error) {
        auto writer = Workbook::NewWriter(path);
        if (!writer) {
            error = QStringLiteral("不支持的文件类型：%1").arg(path);
            return false;
        }
        writer->AddSheet(QStringLiteral("新发行代金券"));
        const QStringList titles{QStringLiteral("代金券编码"), QStringLiteral("代金券面值"), QStringLiteral("发行日期"),
                                 QStringLiteral("有效期")};
        for (int c = 0; c < titles.size(); ++c)
            writer->Text(0, c, titles[c], Workbook::Style::Header);
        // Row 0 holds the titles, so coupon r goes to row r + 1: the first coupon is in row 1, the
        // tenth in row 10.
        for (int r = 0; r < m_created.size(); ++r) {
            const CouponInfo& coupon = m_created[r];
            // The cells follow the order of the titles above; a new column needs an entry at the
            // same place in both lists.
            const QStringList cells{coupon.code, QString::number(coupon.value.WholeYuan()), coupon.issueDate, coupon.validity};
            for (int c = 0; c < cells.size(); ++c)
                writer->Text(r + 1, c, cells[c]);
        }
        return writer->Save(error);
    });
}
