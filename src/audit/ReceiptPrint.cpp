/*
 * Turns a Receipt into text rows and paints them through QPrinter, on a system printer or into a
 * PDF. RowsOf decides what the slip says, Layout how tall each row is and where its text goes, and
 * PrintOn joins the two. Measuring and drawing share one width and one set of flags, so a roll's
 * length can be computed before painting starts. Print picks the target from the settings and ends
 * in PrintOn, directly or through ToPdf, while PrintAndTell and AfterSettlement add the dialogs.
 * Failures travel up as false with a text in `error`.
 */
#include "ReceiptPrint.h"

#include "common/Clock.h"
#include "platform/Prompt.h"
#include "session/AppState.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

using Paper = ReceiptSettings::Paper;

// One row of the slip: text on the left, an amount on the right.
struct Row {
    // Only kPlain rows are left-aligned and may carry a right-hand text; a kRule row holds no text
    // and becomes a dashed line.
    enum Look { kPlain, kHeading, kCentred, kRule };
    Look look = kPlain;
    QString left;
    QString right;
};

struct Sheet {
    qreal widthMm;   // the roll's width; A4 is paged
    qreal marginMm;
    int points;      // type size
};

// The margin comes off both sides, so the text gets 52, 72 or 180 mm.
Sheet SheetOf(Paper paper)
{
    switch (paper) {
    case ReceiptSettings::k58mm: return {58, 3, 8};
    case ReceiptSettings::k80mm: return {80, 4, 9};
    case ReceiptSettings::kA4: return {210, 15, 11};
    }
    // Reached only by a value outside the enumerators, which is treated as the narrowest roll.
    return {58, 3, 8};
}

QList<Row> RowsOf(const Receipt& r)
{
    QList<Row> rows;
    const auto plain = [&rows](const QString& left, const QString& right = QString()) {
        rows.append({Row::kPlain, left, right});
    };
    const auto rule = [&rows] { rows.append({Row::kRule, {}, {}}); };
    if (!r.libraryName.isEmpty())
        rows.append({Row::kHeading, r.libraryName, {}});
    if (!r.address.isEmpty())
        rows.append({Row::kCentred, QStringLiteral("地址：%1").arg(r.address), {}});
    if (!r.phone.isEmpty())
        rows.append({Row::kCentred, QStringLiteral("电话：%1").arg(r.phone), {}});
    rule();
    plain(QStringLiteral("时间：%1").arg(r.time));
    plain(QStringLiteral("操作员：%1").arg(r.operName));
    if (r.WalkIn()) {
        plain(QStringLiteral("会员：%1").arg(r.memberName));
    } else {
        plain(QStringLiteral("会员卡号：%1").arg(r.cardNo));
        plain(QStringLiteral("会员姓名：%1").arg(r.memberName));
    }
    rule();
    for (const ReceiptLine& l : r.lines) {
        // Both values go in through one arg call, so a title that itself contains "%1" is printed
        // as it stands.
        QString what = QStringLiteral("%1 %2").arg(l.kind, l.title);
        // A single copy prints no count: quantity 3 adds " ×3", while 1 and 0 add nothing.
        if (l.quantity > 1)
            what += QStringLiteral(" ×%1").arg(l.quantity);
        // The flag decides, not the amount: a charged line of zero still prints its zero, an
        // uncharged one leaves the right side empty.
        plain(what, l.charged ? l.amount.Text() : QString());
        if (!l.barcode.isEmpty())
            plain(QStringLiteral("  条码：%1").arg(l.barcode));
        if (!l.due.isEmpty())
            plain(QStringLiteral("  应还日期：%1").arg(l.due));
    }
    rule();
    plain(QStringLiteral("合计"), r.total.Text());
    if (!r.rounding.IsZero())
        plain(QStringLiteral("抹零"), r.rounding.Text());
    plain(QStringLiteral("应付"), r.payable.Text());
    if (!r.account.IsZero())
        plain(QStringLiteral("余额支付"), r.account.Text());
    // A coupon code is enough to print this row, even when the coupon amount is zero.
    if (!r.coupon.IsZero() || !r.couponCode.isEmpty())
        plain(r.couponCode.isEmpty() ? QStringLiteral("代金券") : QStringLiteral("代金券（%1）").arg(r.couponCode),
              r.coupon.Text());
    // Change appears only together with cash; once cash was handed over it is printed even when it
    // is zero.
    if (!r.cash.IsZero()) {
        plain(QStringLiteral("现金"), r.cash.Text());
        plain(QStringLiteral("找零"), r.change.Text());
    }
    if (!r.WalkIn())
        plain(QStringLiteral("账户余额"), r.balance.Text());
    rule();
    rows.append({Row::kCentred, QStringLiteral("谢谢惠顾"), {}});
    return rows;
}

// Lays the rows out across `width` device pixels: each row's height, and
// draws them when a painter is given.
class Layout {
public:
    Layout(QPaintDevice* device, const Sheet& sheet, qreal width) : m_width(width)
    {
        m_font.setPointSize(sheet.points);
        m_bold = m_font;
        m_bold.setBold(true);
        m_bold.setPointSize(sheet.points + 2);
        // Metrics are bound to the device so that point sizes become pixels at the printer's
        // resolution, the unit of `width`.
        m_plainMetrics.emplace(m_font, device);
        m_boldMetrics.emplace(m_bold, device);
        m_gap = m_plainMetrics->averageCharWidth();
    }

    qreal Height(const Row& row) const
    {
        if (row.look == Row::kRule)
            return m_plainMetrics->height() * 0.8;
        // The box is practically unlimited in height, so only its width forces line breaks and the
        // result is the full height of the wrapped text.
        const QFontMetricsF& fm = row.look == Row::kHeading ? *m_boldMetrics : *m_plainMetrics;
        const QRectF box(0, 0, LeftWidth(row), 1e6);
        return fm.boundingRect(box, Flags(row), row.left).height();
    }

    void Draw(QPainter& p, const Row& row, qreal left, qreal top) const
    {
        const qreal h = Height(row);
        if (row.look == Row::kRule) {
            QPen pen(Qt::black);
            pen.setStyle(Qt::DashLine);
            pen.setWidthF(m_plainMetrics->lineWidth());
            p.setPen(pen);
            p.drawLine(QPointF(left, top + h / 2), QPointF(left + m_width, top + h / 2));
            return;
        }
        p.setPen(Qt::black);
        p.setFont(row.look == Row::kHeading ? m_bold : m_font);
        // Same width and flags as in Height, so the text breaks into the same lines and fits the
        // height reserved for it.
        p.drawText(QRectF(left, top, LeftWidth(row), h), Flags(row), row.left);
        // The amount stands on the first line of the row, even when the left text wraps onto
        // several.
        if (!row.right.isEmpty())
            p.drawText(QRectF(left, top, m_width, m_plainMetrics->height()), Qt::AlignRight | Qt::AlignTop, row.right);
    }

private:
    static int Flags(const Row& row)
    {
        const int align = row.look == Row::kPlain ? Qt::AlignLeft : Qt::AlignHCenter;
        // Breaking at any character lets a long barcode or a title without spaces wrap instead of
        // running past the edge.
        return align | Qt::AlignTop | Qt::TextWrapAnywhere;
    }
    qreal LeftWidth(const Row& row) const
    {
        if (row.right.isEmpty())
            return m_width;
        // With a width of 600, an amount 100 wide and a gap of 10, the left text gets 490. A very
        // wide amount cannot squeeze it below a third, here 200.
        return qMax(m_width / 3, m_width - m_plainMetrics->horizontalAdvance(row.right) - m_gap);
    }

    qreal m_width;
    QFont m_font;
    QFont m_bold;
    // Optional because QFontMetricsF has no default constructor and the fonts must be set up
    // first; both are filled by the constructor.
    std::optional<QFontMetricsF> m_plainMetrics;
    std::optional<QFontMetricsF> m_boldMetrics;
    qreal m_gap = 0;
};

} // namespace

bool ReceiptPrint::PrintOn(QPrinter& printer, const Receipt& receipt, Paper paper, QString& error)
{
    const Sheet sheet = SheetOf(paper);
    const QMarginsF margins(sheet.marginMm, sheet.marginMm, sheet.marginMm, sheet.marginMm);
    const bool roll = paper != ReceiptSettings::kA4;
    const QPageSize a4(QPageSize::A4);
    // a roll is measured on a provisional strip, then cut to the slip's length
    const QPageSize provisional = roll ? QPageSize(QSizeF(sheet.widthMm, 1000), QPageSize::Millimeter,
                                                   QStringLiteral("receipt"), QPageSize::ExactMatch)
                                       : a4;
    printer.setPageLayout(QPageLayout(provisional, QPageLayout::Portrait, margins, QPageLayout::Millimeter));
    const QList<Row> rows = RowsOf(receipt);
    const qreal dpi = printer.resolution();
    // Printable width in device pixels: a 58 mm roll at 1200 dpi gives 52 / 25.4 * 1200, about
    // 2457.
    const qreal width = (sheet.widthMm - 2 * sheet.marginMm) / 25.4 * dpi;
    {
        const Layout measure(&printer, sheet, width);
        if (roll) {
            qreal height = 0;
            for (const Row& row : rows)
                height += measure.Height(row);
            // Pixels back to millimetres plus both margins: 1200 pixels at 1200 dpi on a 58 mm
            // roll make 25.4 + 6 + 2 = 33.4 mm. The layout must be set before the painter begins,
            // or the first page would keep the provisional length.
            const qreal lengthMm = height / dpi * 25.4 + 2 * sheet.marginMm + 2;  // 2 mm to spare
            printer.setPageLayout(QPageLayout(QPageSize(QSizeF(sheet.widthMm, lengthMm), QPageSize::Millimeter,
                                                        QStringLiteral("receipt"), QPageSize::ExactMatch),
                                              QPageLayout::Portrait, margins, QPageLayout::Millimeter));
        }
    }
    QPainter p;
    if (!p.begin(&printer)) {
        error = printer.outputFormat() == QPrinter::PdfFormat
                    ? QStringLiteral("无法写入文件 %1").arg(QDir::toNativeSeparators(printer.outputFileName()))
                    : QStringLiteral("打印机 %1 无法使用").arg(printer.printerName());
        return false;
    }
    const Layout layout(&printer, sheet, width);
    const qreal bottom = printer.pageRect(QPrinter::DevicePixel).height();
    qreal y = 0;
    for (const Row& row : rows) {
        const qreal h = layout.Height(row);
        // Rolls never break. On A4 a row moves whole to the next page; `y > 0` keeps a row taller
        // than the page from leaving an empty page before it.
        if (!roll && y > 0 && y + h > bottom) {
            if (!printer.newPage()) {
                error = QStringLiteral("无法换页");
                return false;
            }
            y = 0;
        }
        layout.Draw(p, row, 0, y);
        y += h;
    }
    // Ending the painter finishes the document, so success is reported only after it.
    if (!p.end()) {
        error = QStringLiteral("打印未能完成");
        return false;
    }
    return true;
}

bool ReceiptPrint::ToPdf(const Receipt& receipt, Paper paper, const QString& file, QString& error)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    printer.setCreator(QStringLiteral("Quillory"));
    printer.setDocName(QStringLiteral("小票"));
    return PrintOn(printer, receipt, paper, error);
}

bool ReceiptPrint::Print(const Receipt& receipt, const ReceiptSettings& settings, QString& error, QString* file)
{
    if (!settings.printer.isEmpty()) {
        const QPrinterInfo info = QPrinterInfo::printerInfo(settings.printer);
        // A named printer that is gone is an error; there is no fallback to PDF.
        if (info.isNull()) {
            error = QStringLiteral("找不到打印机 %1").arg(settings.printer);
            return false;
        }
        QPrinter printer(info, QPrinter::HighResolution);
        printer.setDocName(QStringLiteral("小票"));
        return PrintOn(printer, receipt, settings.paper, error);
    }
    const QString folder = settings.PdfFolder();
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("无法创建文件夹 %1").arg(QDir::toNativeSeparators(folder));
        return false;
    }
    // a reprint is a new file beside the first one
    const QString stem = QStringLiteral("%1receipt-%2-%3")
                             .arg(folder)
                             .arg(receipt.id)
                             .arg(Clock::Now().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    QString path = stem + QStringLiteral(".pdf");
    // Names already taken get "-2", then "-3" and so on, so an existing slip is not overwritten.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QStringLiteral("%1-%2.pdf").arg(stem).arg(n);
    // Set before writing, so the caller has the path even if ToPdf then fails; it stays untouched
    // when a printer is used.
    if (file)
        *file = path;
    return ToPdf(receipt, settings.paper, path, error);
}

QString ReceiptPrint::FailureText(const QString& reason) { return QStringLiteral("小票打印失败：%1").arg(reason); }

bool ReceiptPrint::PrintAndTell(const Receipt& receipt)
{
    QString error;
    if (Print(receipt, ReceiptSettings::Read(App::Cfg()), error))
        return true;
    Prompt::Info(FailureText(error), QStringLiteral("提示"));
    return false;
}

// The mode only decides whether to print; PrintAndTell reads the settings again for printer and
// paper, and its result is dropped because it has already told the operator.
void ReceiptPrint::AfterSettlement(const Receipt& receipt)
{
    switch (ReceiptSettings::Read(App::Cfg()).mode) {
    case ReceiptSettings::kNever: return;
    case ReceiptSettings::kAsk:
        if (!Prompt::Ask(QStringLiteral("打印小票？")))
            return;
        break;
    case ReceiptSettings::kAuto: break;
    }
    PrintAndTell(receipt);
}

QStringList ReceiptPrint::PrinterNames() { return QPrinterInfo::availablePrinterNames(); }
