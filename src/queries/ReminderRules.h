#pragma once
#include "catalogue/BookStore.h"
#include "circulation/CirculationRecords.h"
#include "common/Notice.h"
#include "db/DbStatus.h"
#include "membership/MemberListRules.h"
#include "membership/MemberRecords.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class CfgIni;

// The reminder settings of cfg.ini as the scan uses them.
struct ReminderSettings {
    int bookDays = 0;    // loans due before now + this many days
    int memberDays = 0;  // memberships ending before now + this many days
    int countUses = 1;   // count cards with fewer loans left than this
    int birthDays = 0;   // birthdays from today to today + this many days
    int stockLimit = 0;  // titles with at most this many unsold copies

    static ReminderSettings Read(const CfgIni& cfg);
};

// The decisions of the reminders window: what each tab lists and how a row
// reads and is coloured. Times are passed in, so the same instant decides
// what is listed and how it shows.
namespace ReminderRules {

enum Tab { Loans = 0, Members = 1, Birthdays = 2, Stock = 3 };
inline constexpr int kTabCount = 4;

inline constexpr const char* kCaption = "当前提醒";
inline constexpr ListColour kOverdue{255, 0, 0};
inline constexpr ListColour kPlain{0, 0, 0};

QString TabTitle(int tab);
// The name the tab's export is offered under.
QString ExportName(int tab);
QList<MemberColumn> Columns(int tab);
// The tabs' two colours, in turn.
ListColour TabColour(int index);

// now + days as a stored time text: the bound a due date or expiry date is
// compared with.
QString Limit(const QDateTime& now, int days);

// The birthdays listed: from today to today + days, as date texts. A window
// longer than a year is cut to one year: every birthday falls in it already.
struct BirthdayWindow {
    QString from;
    QString to;
};
BirthdayWindow BirthdayRange(const QDate& today, int days);

// Whole days (toward zero) from 23:00 of the due day to now; 0 or below
// while the loan is not yet due.
int DaysOverdue(const QString& dueDate, const QDateTime& now);

QStringList LoanRow(const LoanInfo& loan, const QDateTime& now);
// Red once the due date lies before now (compared as texts), black before.
ListColour LoanColour(const LoanInfo& loan, const QDateTime& now);

QStringList MemberRow(const MemberAndType& cart);
ListColour MemberColour(const MemberAndType& cart, const QDateTime& now);

QStringList BirthdayRow(const MemberAndType& cart);
// Red when the month and day of birth are today's.
ListColour BirthdayColour(const MemberAndType& cart, const QDate& today);

QStringList StockRow(const BookRecord& book);

// A list that could not be read is said once per opening; the tab stays empty.
Notice AfterLoad(const DbStatus& status);

// "软件启动时提醒": the window opens by itself after the start-up login.
bool OpenAtStart(const CfgIni& cfg);

} // namespace ReminderRules
