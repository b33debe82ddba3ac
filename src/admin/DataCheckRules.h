#pragma once
#include "DataCheckStore.h"

#include "common/Outcome.h"

#include <QDateTime>

// The data check as the operator reads it: a sentence per kind of finding
// with its rows, and the one repair (copies out from the open loans), made
// after a safety copy.
class DataCheckRules {
public:
    explicit DataCheckRules(CDBLocal& db) : m_db(db) {}

    static QString Sentence(DataFinding::Kind kind);
    // The findings as lines: each sentence, then its rows indented; one line
    // saying all is well when there is nothing.
    static QStringList Report(const QList<DataFinding>& findings);
    static bool Repairable(const QList<DataFinding>& findings);

    Outcome<QList<DataFinding>> Check();
    // The safety copy into `backupFolder` first (no copy, no repair), then
    // the recount in one transaction. Done: how many books changed.
    Outcome<int> Repair(const QString& backupFolder, const QDateTime& now);

private:
    CDBLocal& m_db;
};
