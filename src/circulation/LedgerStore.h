#pragma once
#include "CirculationRecords.h"
#include "db/DbStatus.h"

#include <QList>

class CDBLocal;

// The money ledger (liushui) and the member counters a settlement moves.
class LedgerStore {
public:
    explicit LedgerStore(CDBLocal& db) : m_db(db) {}

    // Nothing is written when cash, account and coupon are all 0; else sets entry.id.
    DbStatus AppendLedger(LedgerEntry& entry);
    // Rows with from < time < to; a keyword looks in card number, name and pinyin.
    DbStatus QueryLedger(QList<LedgerEntry>& out, const QString& from, const QString& to,
                         const QString& keyword = QString());

    DbStatus DeductBalance(int memberId, double amount);
    DbStatus UseOneLoanCount(int memberId);
    DbStatus AddReadCount(int memberId);

private:
    CDBLocal& m_db;
};
