#pragma once
#include "db/DbStatus.h"

#include <QList>
#include <QString>
#include <QStringList>

class CDBLocal;

// One thing a data check found: what kind, and the rows concerned as the
// operator reads them.
struct DataFinding {
    enum Kind {
        kIntegrity,        // the engine's own check of the file
        kCopiesOut,        // a book's copies out against its open loans (repairable)
        kCopiesSold,       // a book's copies sold against its unreturned sale rows
        kLoanOfNoBook,     // an open loan of a deleted book
        kLoanOfNoMember,   // an open loan of a deleted member
        kDepositOfNoMember,
        kTwoHeldDeposits,
        kNegativeLeftTimes,
        kNegativeBalance,
        kMemberOfNoType,
        kSaleOfNoBook,
    };
    Kind kind = kIntegrity;
    QStringList rows;  // one text per row concerned
};

// The readings of the data check and its one repair. Reads any database of
// this program; writes only in the repair.
class DataCheckStore {
public:
    explicit DataCheckStore(CDBLocal& db) : m_db(db) {}

    // Every finding, in the order of the kinds; an empty list for a sound file.
    DbStatus Check(QList<DataFinding>& out);
    // Copies out set to each book's open loans; `changed` the books whose count
    // moved, `found` (when given) those books as the check reads them.
    DbStatus RecountCopiesOut(int& changed, QStringList* found = nullptr);

private:
    DbStatus Rows(DataFinding::Kind kind, const QString& sql, QList<DataFinding>& out);
    CDBLocal& m_db;
};
