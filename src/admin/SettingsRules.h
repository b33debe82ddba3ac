#pragma once
#include "common/Outcome.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

class CDBLocal;
class CfgIni;

// The reminder thresholds as the settings page shows and writes them.
struct ReminderForm {
    QString memberDays;
    QString birthdayDays;
    QString bookDays;
    QString stockBelow;
    QString countCardBelow;
    bool atStart = false;
    int renewalDays = 30;
};

// The library's data and its two groups of rules.
struct LibraryForm {
    QString name;
    QString address;
    QString contact;
    QString phone;
    bool holidayOn = false;
    QDate from;
    QDate to;
    double raise = 0.5;
    int unit = 0;  // 0 "倍" (a multiple of the limit), 1 "本" (books)
    bool needShelf = false;
    bool needCategory = false;
    bool needAuthor = false;
    bool needPress = false;
    bool needPrice = false;
};

// Every setting a save of the dialog may touch, as it stands: each cfg.ini
// key ("section/key") and each sysParm row (none when they could not be read).
struct SettingsSnapshot {
    QList<std::pair<QString, QString>> ini;
    std::optional<QMap<int, QString>> rows;
};

// The decisions of the system settings: what the pages show, and saves that
// check everything before they write anything, then write the library's rows
// in one transaction and cfg.ini in one replacement of the file.
class SettingsRules {
public:
    explicit SettingsRules(CDBLocal& db) : m_db(db) {}

    static ReminderForm ReadReminders(const CfgIni& cfg);
    // The success text, or which write failed.
    static Notice SaveReminders(const ReminderForm& form, const CfgIni& cfg);

    // `info`: the library rows 2–5 as the main window keeps them.
    static LibraryForm ReadLibrary(const CfgIni& cfg, const QMap<int, QString>& info, const QDate& today);
    // "本" raises a number below 1 to 1.
    static double RaiseForUnit(double raise, int unit);
    // The first refusal, in the order of the save: the right, the empty
    // library fields (one message), a negative raise, the dates.
    static Notice CheckLibrary(const LibraryForm& form, quint32 permission);
    // Done: the library rows as they now stand (for the main window), with
    // "保存成功". Not done: nothing written, or the part that failed named
    // (a failed cfg.ini leaves the rows written and says so).
    Outcome<QMap<int, QString>> SaveLibrary(const LibraryForm& form, const QMap<int, QString>& kept, quint32 permission,
                                            const CfgIni& cfg);

    // The log of a save: the snapshot before it and after it give one
    // "保存设置" row for cfg.ini and one for sysParm with the values that
    // changed; nothing changed, no row.
    SettingsSnapshot Snapshot(const CfgIni& cfg) const;
    static void RecordSave(const SettingsSnapshot& before, const SettingsSnapshot& after);

private:
    CDBLocal& m_db;
};
