#pragma once
#include "common/Money.h"
#include "db/DbStatus.h"

#include <QString>
#include <functional>

class CDBLocal;
class QWidget;

// A membership renewal to be paid: what the settlement stores once it is.
struct RenewalToSettle {
    int memberId = 0;
    QString expiry;     // the new expiry
    int leftTimes = 0;  // count-card loans after it
    Money amount;
};

// What membership asks of the counter. Membership sits below circulation and
// includes nothing of it: the app installs these at start-up (tests install
// them too); until then every question fails with its reason.
struct CounterLink {
    // Open loans of one member, or of everyone for member 0.
    std::function<DbStatus(CDBLocal& db, int memberId, int& count)> countOpenLoans;
    // Whether a cart of the counter (served or waiting) holds entries for the member.
    std::function<bool(int memberId)> cartHoldsEntries;
    // The payment screen for a renewal alone, in a cart of its own (the
    // member's counter cart stays as it is); true once it is settled.
    std::function<bool(QWidget* parent, const RenewalToSettle& renewal)> settleRenewal;

    static CounterLink& Installed();
    DbStatus CountOpenLoans(CDBLocal& db, int memberId, int& count) const;
    bool CartHoldsEntries(int memberId) const { return cartHoldsEntries && cartHoldsEntries(memberId); }
    bool SettleRenewal(QWidget* parent, const RenewalToSettle& renewal) const
    {
        return settleRenewal && settleRenewal(parent, renewal);
    }
};
