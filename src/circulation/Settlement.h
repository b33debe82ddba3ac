#pragma once
#include "membership/MemberRecords.h"

#include "common/Notice.h"

#include <QList>

class CDBLocal;

// How the member pays the cart, as the settlement dialog ends up.
struct SettlementPayment {
    double account = 0;   // from the balance; 0 when not used
    int couponValue = 0;  // whole yuan; 0 when no coupon
    int couponId = 0;
    QString couponCode;
    double cash = 0;      // taken and kept (change already given back)
};

// Records a cart in one transaction: every entry, the ledger row, the
// coupon, the count-card use and the balance, or nothing at all.
class Settlement {
public:
    explicit Settlement(CDBLocal& db) : m_db(db) {}

    static Notice ConfirmQuestion();  // Yes/No

    struct Outcome {
        bool settled = false;
        // shown in order: a failed return or loan renewal goes on; any other
        // failure ends the settlement (a coupon that cannot be spent silently)
        QList<Notice> notices;
    };
    // On success the cart is emptied; on failure it keeps all its entries.
    Outcome Settle(MemberCart& cart, const SettlementPayment& pay, int operId, const QString& operName);

private:
    CDBLocal& m_db;
};
