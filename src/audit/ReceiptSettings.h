#pragma once
#include <QString>

class CfgIni;

// How receipts are printed after a settlement, as cfg.ini keeps it.
struct ReceiptSettings {
    enum Mode { kNever = 0, kAsk = 1, kAuto = 2 };
    enum Paper { k58mm = 0, k80mm = 1, kA4 = 2 };

    Mode mode = kNever;
    Paper paper = k58mm;
    QString printer;  // empty: PDF files into `folder`
    QString folder;   // empty: receipts/ in the data folder

    static ReceiptSettings Read(const CfgIni& cfg);
    bool Write(const CfgIni& cfg) const;  // false when a key could not be written

    // The folder PDF receipts go to, ending in "/".
    QString PdfFolder() const;
    static QString PaperName(Paper paper);  // "58mm", "80mm", "A4"
    bool operator==(const ReceiptSettings&) const = default;
};
