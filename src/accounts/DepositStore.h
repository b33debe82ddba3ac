#pragma once
#include "common/Money.h"
#include "db/DbResult.h"
#include "db/DbStatus.h"

#include <QList>
#include <QString>
#include <optional>

class CDBLocal;

// One deposit (YaJin row), with the names the list query joins in.
struct YaJinInfo {
    static constexpr int kHeld = 0;      // "已收取"
    static constexpr int kReturned = 1;  // "已退还"
    static constexpr int kForfeited = 2; // "已没收"

    int id = 0;
    int memberId = 0;
    Money amount;            // whole yuan taken
    Money amountReturned;    // returned or forfeited; 0 while held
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

    // Who the payment makes normal: everyone (registration, re-activation),
    // or only a member waiting for his deposit (a deposit recorded later
    // must not lift a lost card or a stop).
    enum class MakesNormal { Always, OnlyWithoutDeposit };
    // Stores the deposit held, books it (action 2) and makes the member normal.
    // `memberName` goes into the ledger memo, unless the caller gives the
    // memo. Sets deposit.id.
    DbStatus PayDeposit(YaJinInfo& deposit, const QString& memberName, const QString& ledgerMemo = QString(),
                        MakesNormal normal = MakesNormal::Always);
    // A returned amount above 0 makes the deposit returned and the member cancelled.
    DbStatus UpdateDeposit(YaJinInfo& deposit);
    // The member's deposit still held, the newest when there are several; a
    // failure when he holds none.
    DbStatus LoadMemberDeposit(int memberId, YaJinInfo& out);
    // A back-payment: added to the deposit the member holds, or, when he
    // holds none, a new held deposit of that amount. Books nothing and leaves
    // the member's status alone.
    DbStatus AddToHeldDeposit(int memberId, Money amount, int operId);
    // One deposit by its id, whatever its state.
    DbStatus LoadDeposit(int depositId, YaJinInfo& out);
    // A new amount for a deposit still held; a failure when it is not held
    // (returned meanwhile) or gone.
    DbStatus SetHeldAmount(int depositId, Money amount);
    // Deposits still held, appended to `out`.
    DbStatus LoadDeposits(QList<YaJinInfo>& out);

private:
    DbStatus FirstDeposit(const std::optional<dbResult>& r, YaJinInfo& out);
    CDBLocal& m_db;
};
