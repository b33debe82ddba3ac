#pragma once
#include "common/Money.h"
#include "db/DbStatus.h"

class CDBLocal;

// A member's account balance and the counters a settlement moves. Every
// change is relative to the stored value, inside the caller's transaction:
// a value read earlier by a list is never written back.
class AccountStore {
public:
    explicit AccountStore(CDBLocal& db) : m_db(db) {}

    // The balance as stored now.
    DbStatus ReadBalance(int memberId, Money& balance);
    // Adds the payment and the bonus to the balance and books the payment
    // (action 1: the bonus is no cash), in one transaction; `newBalance` is
    // the balance read back afterwards.
    DbStatus TopUp(int memberId, Money paid, Money bonus, int operId, Money& newBalance);
    // Takes an amount off the balance (a settlement's account payment, the
    // balance paid back at a cancellation).
    DbStatus DeductBalance(int memberId, Money amount);
    DbStatus UseOneLoanCount(int memberId);
    DbStatus AddReadCount(int memberId);
    // Count-card loans left and the loan count, moved by a difference.
    DbStatus AddLeftTimes(int memberId, int difference);

private:
    DbStatus ChangeBalance(int memberId, Money difference);
    CDBLocal& m_db;
};
