#pragma once
#include "common/Money.h"
#include "db/DbStatus.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

// One line of a receipt: one entry of the settled cart.
struct ReceiptLine {
    QString kind;      // "借书", "还书", "续借", "买书", "续期"
    QString title;
    QString barcode;
    int quantity = 0;  // copies bought; 0 for the other kinds
    QString due;       // loans and renewals: "%Y-%m-%d", as stored
    Money amount;      // fee, price or membership amount
    bool charged = false;  // whether the line carries an amount at all
    bool operator==(const ReceiptLine&) const = default;
};

// Everything a settlement's receipt prints, kept as it was printed the first
// time so a reprint shows the same slip.
struct Receipt {
    qint64 id = 0;      // receipt row; 0 until stored
    QString time;       // "%Y-%m-%d %H:%M:%S"
    QString libraryName;
    QString address;
    QString phone;
    int operId = 0;
    QString operName;
    int memberId = -1;  // -1: a walk-in buyer
    QString cardNo;
    QString memberName;
    QList<ReceiptLine> lines;
    Money total;        // 合计
    Money rounding;     // 抹零
    Money payable;      // 应付
    Money account;      // from the balance
    Money cash;         // handed over, change included
    Money change;       // 找零
    Money coupon;
    QString couponCode;
    Money balance;      // left on the account afterwards (members only)
    int ledgerId = 0;   // 0: the settlement wrote no ledger row

    bool WalkIn() const { return memberId == -1; }
    QString ToJson() const;
    static std::optional<Receipt> FromJson(const QString& text);
    bool operator==(const Receipt&) const = default;
};

// The receipts in audit.db; a row is written once and never changed.
class ReceiptStore {
public:
    explicit ReceiptStore(QString path) : m_path(std::move(path)) {}

    DbStatus Save(Receipt& receipt);  // fills id
    // A failure when there is no such row.
    DbStatus Load(qint64 id, Receipt& out) const;
    // `found` false when the ledger row has no receipt.
    DbStatus FindByLedger(int ledgerId, std::optional<Receipt>& found) const;
    // The receipts of one day, oldest first.
    DbStatus LoadDay(const QDate& day, QList<Receipt>& out) const;

private:
    QString m_path;
};
