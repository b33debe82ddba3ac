#pragma once
#include "accounts/LedgerRecords.h"
#include "common/Outcome.h"
#include "membership/MemberListRules.h"

#include <QList>
#include <QStringList>

class CDBLocal;

// The decisions of the ledger page: which rows of a time range are listed,
// what they and the total row show, and when printing is refused.
class LedgerQueryRules {
public:
    explicit LedgerQueryRules(CDBLocal& db) : m_db(db) {}

    struct Query {
        QString from;  // time texts, both ends included
        QString to;
        QString keyword;            // in card number, name or pinyin
        bool hideDeposits = false;  // "不显示押金"
    };
    struct Totals {
        Money cash;  // refunds paid out taken off
        Money coupon;
        Money account;
    };
    struct Report {
        QList<LedgerEntry> entries;
        Totals totals;
    };

    static QList<MemberColumn> Columns();
    static QStringList GridRow(const LedgerEntry& entry);
    static QStringList TotalRow(const Totals& totals);
    static ListColour TotalBackground() { return {193, 205, 205}; }
    static ListColour TotalText() { return {0, 0, 255}; }

    // The start must not lie after the end.
    static Notice CheckRange(const QString& from, const QString& to);
    // Deposits taken, and what a cancellation paid back (its deposit with
    // the balance), are left out when deposits are hidden.
    static bool IsDepositMoney(const LedgerEntry& entry);
    // The rows of the range, in the order written, and their totals.
    Outcome<Report> Run(const Query& query);

    // Printing needs a row besides the total row.
    static Notice CheckPrint(int gridRows);

private:
    CDBLocal& m_db;
};
