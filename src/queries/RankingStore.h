#pragma once
#include "db/DbStatus.h"

#include <QList>
#include <QString>

class CDBLocal;

// One row of a loan ranking: a member or a book, how often it was lent and
// the summed price of those loans (whole yuan).
struct RankingRow {
    int id = 0;
    QString code;   // card number or barcode
    QString name;   // member name or title
    int loans = 0;
    int value = 0;
};

// Members and books ranked by their loans, returned or not. A bound left
// empty is open; rows with equal counts come by card number / barcode.
class RankingStore {
public:
    explicit RankingStore(CDBLocal& db) : m_db(db) {}

    DbStatus RankMembers(const QString& from, const QString& to, QList<RankingRow>& out);
    DbStatus RankBooks(const QString& from, const QString& to, QList<RankingRow>& out);

private:
    DbStatus Rank(QString select, QString condition, const QString& grouping, const QString& order,
                  const QString& from, const QString& to, QList<RankingRow>& out);
    CDBLocal& m_db;
};
