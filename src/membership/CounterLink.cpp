/*
 * Keeps one shared set of callbacks; an uninstalled loan count fails and leaves `count` untouched.
 */
#include "CounterLink.h"

CounterLink& CounterLink::Installed()
{
    static CounterLink link;
    return link;
}

DbStatus CounterLink::CountOpenLoans(CDBLocal& db, int memberId, int& count) const
{
    if (!countOpenLoans)
        return DbStatus::Failure(QStringLiteral("借还书模块未就绪"));
    return countOpenLoans(db, memberId, count);
}
