#pragma once
#include "db/DbStatus.h"

#include <functional>

class CDBLocal;

// What membership asks of the counter. Membership sits below circulation and
// includes nothing of it: the app installs these at start-up (tests install
// them too); until then every question fails with its reason.
struct CounterLink {
    // Open loans of one member, or of everyone for member 0.
    std::function<DbStatus(CDBLocal& db, int memberId, int& count)> countOpenLoans;
    // Whether a cart of the counter (served or waiting) holds entries for the member.
    std::function<bool(int memberId)> cartHoldsEntries;

    static CounterLink& Installed();
    DbStatus CountOpenLoans(CDBLocal& db, int memberId, int& count) const;
    bool CartHoldsEntries(int memberId) const { return cartHoldsEntries && cartHoldsEntries(memberId); }
};
