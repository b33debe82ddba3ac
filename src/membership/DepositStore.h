#pragma once
#include "db/DbStatus.h"

#include <QList>
#include <QString>

class CDBLocal;

// One deposit (YaJin row), with the names the list query joins in.
struct YaJinInfo {
    static constexpr int kHeld = 0;      // "已收取"
    static constexpr int kReturned = 1;  // "已退还"
    static constexpr int kForfeited = 2; // "已没收"

    int id = 0;
    int memberId = 0;
    int amount = 0;          // whole yuan taken
    int amountReturned = 0;  // returned or forfeited; 0 while held
    int state = kHeld;
    QString takenTime;
    QString returnedTime;
    int takenOperId = 0;
    int returnedOperId = 0;
    QString memo;
    QString memCardNo;
    QString memName;
    QString takenOperName;
    QString returnedOperName;
};

// Deposits and the account balance. Each write books its ledger row and
// runs under the nesting transaction guard: alone it is one transaction, in
// a caller's transaction (registration, re-activation) it joins that one.
class DepositStore {
public:
    explicit DepositStore(CDBLocal& db) : m_db(db) {}

    // Stores the deposit held, books it (action 2) and makes the member normal.
    // `memberName` goes into the ledger memo, unless the caller gives the
    // memo. Sets deposit.id.
    DbStatus PayDeposit(YaJinInfo& deposit, const QString& memberName, const QString& ledgerMemo = QString());
    // A returned amount above 0 makes the deposit returned and the member cancelled.
    DbStatus UpdateDeposit(YaJinInfo& deposit);
    // The member's first deposit row; a failure when there is none.
    DbStatus LoadMemberDeposit(int memberId, YaJinInfo& out);
    // Deposits still held, appended to `out`.
    DbStatus LoadDeposits(QList<YaJinInfo>& out);
    // Sets the member's balance to `newBalance` and books the top-up (action 1).
    DbStatus TopUpBalance(int memberId, double newBalance, double paid, int operId);

private:
    CDBLocal& m_db;
};
