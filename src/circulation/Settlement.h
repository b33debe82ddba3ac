#pragma once
#include "CartEntry.h"

#include "common/Outcome.h"

#include <QDateTime>
#include <QList>

class CDBLocal;

// How the member pays the cart, as the settlement dialog ends up.
struct SettlementPayment {
    Money account;        // from the balance; 0 when not used
    Money couponValue;    // whole yuan; 0 when no coupon
    int couponId = 0;
    QString couponCode;
    Money cash;           // taken and kept (change already given back)
};

// Records a cart in one transaction: every entry, the ledger row, the
// coupon, the count-card use and the balance, or nothing at all.
class Settlement {
public:
    explicit Settlement(CDBLocal& db) : m_db(db) {}

    static Notice ConfirmQuestion();  // Yes/No

    // What was booked: less than offered when a return failed (its fee is
    // not charged; the account is charged less first, then the cash).
    struct Taken {
        Money account;
        Money cash;
        // The entries as recorded, for the receipt: loans and renewals with
        // the due date stored; returns and renewals that failed are left out.
        QList<CartEntry> done;
        int ledgerId = 0;  // 0 when the settlement wrote no ledger row
        QDateTime time;    // when it was settled
    };
    // The notices come in order: a failed return or loan renewal goes on;
    // any other failure ends the settlement (a coupon that cannot be spent
    // silently). On success the cart is emptied and the member announced once the work
    // is committed; on failure the cart keeps all its entries.
    Outcome<Taken> Settle(MemberCart& cart, const SettlementPayment& pay, int operId, const QString& operName);

private:
    CDBLocal& m_db;
};
