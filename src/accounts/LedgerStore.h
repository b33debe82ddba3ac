#pragma once
#include "LedgerRecords.h"
#include "db/DbStatus.h"

#include <QList>

class CDBLocal;

// The money ledger (liushui): every money movement, one row each.
class LedgerStore {
public:
    explicit LedgerStore(CDBLocal& db) : m_db(db) {}

    // Nothing is written when cash, account and coupon are all 0; else sets entry.id.
    DbStatus AppendLedger(LedgerEntry& entry);
    // Rows with from <= time <= to in the order written; a keyword looks in
    // card number, name and pinyin.
    DbStatus QueryLedger(QList<LedgerEntry>& out, const QString& from, const QString& to,
                         const QString& keyword = QString());

private:
    CDBLocal& m_db;
};
