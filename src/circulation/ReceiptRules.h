#pragma once
#include "Settlement.h"

#include "audit/Receipt.h"
#include "common/Outcome.h"
#include "session/AppState.h"

#include <QMap>

class PayState;

// What the payment dialog showed when the cart was settled.
struct ReceiptPayment {
    Money total;
    Money rounding;
    Money payable;
    Money change;
    Money coupon;
    QString couponCode;

    static ReceiptPayment Of(const PayState& state);
};

// The receipt of a settlement: made from the cart as it was settled and
// stored once the settlement is committed, for the first print and for
// any reprint.
class ReceiptRules {
public:
    explicit ReceiptRules(CDBLocal& db) : m_db(db) {}

    // `member` as settled, `taken` as the settlement handed back, `library`
    // the hall's parameters, `balanceLeft` the account after the commit.
    static Receipt Build(const MemberInfo& member, const Settlement::Taken& taken, const ReceiptPayment& pay,
                         const QMap<int, QString>& library, const CurrentOperator& op, Money balanceLeft);

    // After a successful settlement: reads the hall's parameters and the
    // balance left, builds the receipt and stores it in audit.db. A receipt
    // that cannot be stored (or read in full) is told once per run like a
    // failing action log and is still handed back for printing; the
    // settlement stands either way.
    Receipt Keep(const MemberInfo& member, const Settlement::Taken& taken, const ReceiptPayment& pay,
                 const CurrentOperator& op);

    // For a reprint: the receipt of a ledger row (0 for the total row), or
    // "这条流水没有小票".
    static Outcome<Receipt> OfLedgerRow(int ledgerId);
    // The receipts settled on one day, oldest first.
    static Outcome<QList<Receipt>> OfDay(const QDate& day);

private:
    CDBLocal& m_db;
};
