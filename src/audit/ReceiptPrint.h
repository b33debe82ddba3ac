#pragma once
#include "Receipt.h"
#include "ReceiptSettings.h"

#include <QString>
#include <QStringList>

class QPrinter;

// Prints receipts: on a 58 mm or 80 mm roll one strip as long as the slip,
// on A4 page by page. To a printer of the system, or to a PDF file.
namespace ReceiptPrint {

// Lays the receipt out on `printer`; a roll's page is made as tall as the
// slip. False with the reason when the printer cannot be painted on.
bool PrintOn(QPrinter& printer, const Receipt& receipt, ReceiptSettings::Paper paper, QString& error);
bool ToPdf(const Receipt& receipt, ReceiptSettings::Paper paper, const QString& file, QString& error);

// By the settings: to the named printer, or to a new PDF file in the folder
// (its path in `file`).
bool Print(const Receipt& receipt, const ReceiptSettings& settings, QString& error, QString* file = nullptr);
// As above with cfg.ini's settings; a failure is told ("小票打印失败：%1").
bool PrintAndTell(const Receipt& receipt);
QString FailureText(const QString& reason);

// After a settlement, by cfg.ini: nothing, a question "打印小票？" first, or
// straight to the printer.
void AfterSettlement(const Receipt& receipt);

// The printers of the system, by name.
QStringList PrinterNames();

} // namespace ReceiptPrint
