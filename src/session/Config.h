#pragma once
#include <QString>

// cfg.ini: every key the program uses, with its default. Nothing is cached:
// each access reads the file again.
struct CfgKey {
    const char* section;
    const char* key;
    const char* fallback;
    int readLength;  // buffer length of the original reader: values keep readLength - 1 characters
};

namespace Cfg {
inline constexpr CfgKey RepeatLock{"repeat", "lock", "0", 9};
inline constexpr CfgKey AppTitle{"app", "title", "Quillory图书管理系统", 99};
inline constexpr CfgKey AppUsrName{"app", "usrName", "", 99};
inline constexpr CfgKey AppAddr{"app", "addr", "", 99};
inline constexpr CfgKey AppPhone{"app", "phone", "", 99};
inline constexpr CfgKey DbBkPath{"db", "bkPath", "", 199};
inline constexpr CfgKey DbAutoBk{"db", "autoBk", "1", 199};
inline constexpr CfgKey WarnMem{"WARNING", "MEM", "0", 9};
inline constexpr CfgKey WarnBirth{"WARNING", "BIRTH", "0", 9};
inline constexpr CfgKey WarnBook{"WARNING", "BOOK", "0", 9};
inline constexpr CfgKey WarnStock{"WARNING", "BKKUCUN", "0", 9};
// a missing value reads "1" on the settings page and in the reminder scan
// alike: the scan lists what the page shows
inline constexpr CfgKey WarnCiKaSettings{"WARNING", "CiKa", "1", 9};
inline constexpr CfgKey WarnCiKaScan{"WARNING", "CiKa", "1", 9};
inline constexpr CfgKey WarnBoot{"WARNING", "BOOT", "N", 9};
inline constexpr CfgKey WarnExpDays{"WARNING", "EXPDAYS", "30", 9};
inline constexpr CfgKey HolidayUse{"holiday", "use", "0", 9};
inline constexpr CfgKey HolidayMode{"holiday", "mode", "0", 9};
inline constexpr CfgKey HolidayFrom{"holiday", "from", "", 49};
inline constexpr CfgKey HolidayTo{"holiday", "to", "", 49};
inline constexpr CfgKey HolidayBkAdd{"holiday", "bkAdd", "0.5", 9};
inline constexpr CfgKey EditShelf{"bookedit", "shujia", "0", 9};
inline constexpr CfgKey EditCategory{"bookedit", "bkCls", "0", 9};
inline constexpr CfgKey EditAuthor{"bookedit", "author", "0", 9};
inline constexpr CfgKey EditPress{"bookedit", "press", "0", 9};
inline constexpr CfgKey EditPrice{"bookedit", "price", "0", 9};
inline constexpr CfgKey SysAutoBookId{"sys", "autoBookId", "1", 19};
inline constexpr CfgKey EditChkBlank{"edit", "chkBlank", "0", 19};
inline constexpr CfgKey SearchPageSize{"search", "pageSize", "50", 19};
// Online lookup: base addresses (http://host:port) of the two stores and of
// the first store's picture service; empty means that store finds nothing.
inline constexpr CfgKey LookupStore1{"lookup", "store1", "", 199};
inline constexpr CfgKey LookupStore1Img{"lookup", "store1Img", "", 199};
inline constexpr CfgKey LookupStore2{"lookup", "store2", "", 199};
// The receipt after a settlement: 0 none, 1 ask, 2 print without asking;
// the paper ("58mm", "80mm", "A4"); a printer's name, or empty for PDF files
// in the folder (empty: receipts/ in the data folder).
inline constexpr CfgKey ReceiptPrint{"receipt", "print", "0", 9};
inline constexpr CfgKey ReceiptPaper{"receipt", "paper", "58mm", 19};
inline constexpr CfgKey ReceiptPrinter{"receipt", "printer", "", 199};
inline constexpr CfgKey ReceiptFolder{"receipt", "folder", "", 199};
inline constexpr CfgKey SecurityInitialPassword{"security", "initialPassword", "480273", 99};
inline constexpr const char* LoginSection = "login";
inline constexpr int LoginReadLength = 99;
} // namespace Cfg

class CfgIni {
public:
    explicit CfgIni(QString path) : m_path(std::move(path)) {}
    const QString& Path() const { return m_path; }

    QString Text(const CfgKey& key) const;
    int Int(const CfgKey& key) const;        // numeric text rule
    double Decimal(const CfgKey& key) const; // C decimal conversion
    bool Write(const CfgKey& key, const QString& value) const;

    // Keys named at run time (the lock-out times under "login").
    QString Text(const char* section, const QString& key, const QString& fallback, int readLength) const;
    bool Write(const char* section, const QString& key, const QString& value) const;

private:
    QString m_path;
};
