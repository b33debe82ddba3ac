#pragma once
#include "MemberListRules.h"

#include "common/Outcome.h"

#include <QList>
#include <QStringList>

class CDBLocal;

// The decisions of the top-up page and its dialog. An empty notice means
// nothing to say, go on.
class TopUpRules {
public:
    explicit TopUpRules(CDBLocal& db) : m_db(db) {}

    // --- the list ---------------------------------------------------------
    static QList<MemberColumn> Columns();
    static QStringList GridRow(const MemberInfo& member);
    static ListColour StatusColour(int status);
    static Notice AfterLoad(const DbStatus& status);

    // --- "充值" -------------------------------------------------------------
    static Notice CheckSelected(bool anySelected);
    // The paid amount and the bonus added to the balance as stored, the
    // payment booked as cash. Refused when the total is negative or the
    // balance would end below 0. Done: the balance read back, and the
    // success message.
    Outcome<Money> TopUp(const MemberInfo& member, Money paid, Money bonus, int operId);

private:
    CDBLocal& m_db;
};
