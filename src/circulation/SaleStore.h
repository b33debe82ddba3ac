#pragma once
#include "CirculationRecords.h"
#include "db/DbStatus.h"

#include <QList>

class CDBLocal;

// Sales (booksale) and the sold-copies counter.
class SaleStore {
public:
    explicit SaleStore(CDBLocal& db) : m_db(db) {}

    // One row per purchase entry, whatever the quantity; the counter rises by it.
    DbStatus AddSale(int bookId, int memberId, Money amount, int quantity, int operId);
    // Marks the sale returned, takes one copy back and writes the refund to
    // the ledger, all or nothing. Uses refund, returnTime, returnOperId,
    // reason, title, bookId and memberId of the record.
    DbStatus ReturnSale(const SaleInfo& sale);
    // hideReturned >= 0 leaves out returned rows; from/to are inclusive and
    // apply when from is given; memberId > 0 keeps that member's sales only.
    // In the order sold.
    DbStatus QuerySales(QList<SaleInfo>& out, int hideReturned, const QString& memberKeyword,
                        const QString& bookKeyword, const QString& from, const QString& to, int memberId = 0);

private:
    CDBLocal& m_db;
};
