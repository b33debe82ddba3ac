#pragma once
#include "catalogue/BookStore.h"
#include "circulation/CirculationRecords.h"
#include "db/DbStatus.h"
#include "membership/MemberRecords.h"

#include <QList>
#include <QString>

class CDBLocal;

// The four readings of the reminders. Each list comes in a fixed order (loan
// number, member id, book id), whatever indexes the file holds. Cancelled
// members are never listed. Loads append; a failed load appends nothing.
class ReminderStore {
public:
    explicit ReminderStore(CDBLocal& db) : m_db(db) {}

    // Open loans due before `limit` (a time text; a due date has no time, so
    // one due on the limit's day is listed).
    DbStatus LoadDueLoans(const QString& limit, QList<LoanInfo>& out);
    // Memberships ending before `limit`, and count cards with fewer than
    // `fewerUses` loans left whatever their expiry.
    DbStatus LoadExpiringMembers(const QString& limit, int fewerUses, QList<MemberAndType>& out);
    // Members born on a month and day from `from` to `to` (date texts at most
    // a year apart; the window may run into the next year).
    DbStatus LoadBirthdays(const QString& from, const QString& to, QList<MemberAndType>& out);
    // Titles with at most `threshold` unsold copies (copies on loan count as stock).
    DbStatus LoadLowStock(int threshold, QList<BookRecord>& out);

private:
    CDBLocal& m_db;
};
