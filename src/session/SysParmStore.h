#pragma once
#include "db/DbStatus.h"

#include <QMap>
#include <QString>

class CDBLocal;

// The hall's numbered parameters (sysParm): 2 name, 3 address, 4 contact, 5 telephone.
class SysParmStore {
public:
    explicit SysParmStore(CDBLocal& db) : m_db(db) {}
    DbStatus ReadAll(QMap<int, QString>& out);
    // Rows set to the values (created when missing), all in one transaction.
    DbStatus WriteRows(const QMap<int, QString>& rows);

    static constexpr int kLibraryName = 2;
    static constexpr int kAddress = 3;
    static constexpr int kContact = 4;
    static constexpr int kPhone = 5;

private:
    CDBLocal& m_db;
};
