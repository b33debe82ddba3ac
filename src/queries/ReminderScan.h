#pragma once
#include "ReminderRules.h"

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <atomic>

// One list of the scan, for one tab, with the time it was read at (what is
// due or red is judged against that same instant).
struct ReminderList {
    int tab = ReminderRules::Loans;
    QDateTime now;
    DbStatus status;
    QList<LoanInfo> loans;        // tab Loans
    QList<MemberAndType> members; // tabs Members and Birthdays
    QList<BookRecord> books;      // tab Stock
};
Q_DECLARE_METATYPE(ReminderList)

// Reads the reminder settings and the four lists on a connection of its own,
// delivering each list whole as soon as it is read: loans, members,
// birthdays, stock. A list that cannot be read is delivered empty with its
// failure. Run() is meant for a worker thread; `ready` is emitted from it.
class ReminderScan : public QObject {
    Q_OBJECT
public:
    ReminderScan(QString databasePath, QString configPath, QObject* parent = nullptr);

    void Run();
    // Stops before the next list; nothing more is emitted.
    void Cancel() { m_cancelled = true; }

signals:
    void ready(const ReminderList& list);

private:
    QString m_databasePath;
    QString m_configPath;
    std::atomic_bool m_cancelled{false};
};
