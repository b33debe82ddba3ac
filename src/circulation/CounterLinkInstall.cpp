/*
 * Fills two callbacks of the one shared CounterLink: open loans through a LoanStore made per call,
 * cart entries through a kept reference.
 */
#include "CounterLinkInstall.h"
#include "CartState.h"
#include "LoanStore.h"

#include "membership/CounterLink.h"

void InstallCounterLink()
{
    CounterLink::Installed().countOpenLoans = [](CDBLocal& db, int memberId, int& count) {
        return LoanStore(db).CountOpenLoans(memberId, count);
    };
}

void InstallCartLink(const CartState& carts)
{
    CounterLink::Installed().cartHoldsEntries = [&carts](int memberId) { return carts.HoldsEntriesOf(memberId); };
}
