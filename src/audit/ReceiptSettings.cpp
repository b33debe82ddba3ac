/*
 * Moves the receipt settings between the configuration and the struct, replacing unknown values
 * with defaults on reading, and works out the PDF folder.
 */
#include "ReceiptSettings.h"

#include "session/AppState.h"
#include "session/Config.h"

#include <QDir>

ReceiptSettings ReceiptSettings::Read(const CfgIni& cfg)
{
    ReceiptSettings s;
    const int mode = cfg.Int(Cfg::ReceiptPrint);
    s.mode = mode == kAsk ? kAsk : mode == kAuto ? kAuto : kNever;  // anything else prints nothing
    const QString paper = cfg.Text(Cfg::ReceiptPaper).trimmed();
    // Matched against the names Write stores, ignoring case and outer blanks, so " a4" selects A4;
    // an empty or unknown name gives 58 mm.
    s.paper = paper.compare(PaperName(k80mm), Qt::CaseInsensitive) == 0 ? k80mm
              : paper.compare(PaperName(kA4), Qt::CaseInsensitive) == 0 ? kA4
                                                                         : k58mm;
    s.printer = cfg.Text(Cfg::ReceiptPrinter);
    s.folder = cfg.Text(Cfg::ReceiptFolder);
    return s;
}

bool ReceiptSettings::Write(const CfgIni& cfg) const
{
    bool ok = cfg.Write(Cfg::ReceiptPrint, QString::number(mode));
    // The call stands before `&& ok`, so the remaining keys are still written after one fails.
    ok = cfg.Write(Cfg::ReceiptPaper, PaperName(paper)) && ok;
    ok = cfg.Write(Cfg::ReceiptPrinter, printer) && ok;
    ok = cfg.Write(Cfg::ReceiptFolder, folder) && ok;
    return ok;
}

QString ReceiptSettings::PdfFolder() const
{
    if (folder.trimmed().isEmpty())
        return App::ProgramFolder() + QStringLiteral("receipts/");
    // "D:\slips" becomes "D:/slips/"; Print appends the file name directly, so the closing slash
    // is required.
    QString f = QDir::fromNativeSeparators(folder.trimmed());
    return f.endsWith(QLatin1Char('/')) ? f : f + QLatin1Char('/');
}

QString ReceiptSettings::PaperName(Paper paper)
{
    switch (paper) {
    case k58mm: return QStringLiteral("58mm");
    case k80mm: return QStringLiteral("80mm");
    case kA4: return QStringLiteral("A4");
    }
    return QString();
}
