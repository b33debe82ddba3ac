#include "CounterLinkInstall.h"
#include "LoanStore.h"

#include "membership/CounterLink.h"

void InstallCounterLink()
{
    CounterLink::Installed().countOpenLoans = [](CDBLocal& db, int memberId, int& count) {
        return LoanStore(db).CountOpenLoans(memberId, count);
    };
}
