#pragma once
#include <QString>

// Loan status (bookBrow.bookbor_bookstau). A loan is open while above kReturned.
namespace LoanStatus {
inline constexpr int kReturned = 1;
inline constexpr int kOnLoan = 2;
inline constexpr int kRenewed = 3;
}

// Ledger action (liushui.action) and the name the ledger shows for it.
namespace LedgerAction {
inline constexpr int kConsume = 0;
inline constexpr int kTopUp = 1;
inline constexpr int kDeposit = 2;
inline constexpr int kRefund = 3;  // the only one whose cash goes out
inline constexpr int kFee = 4;
inline QString Name(int action)
{
    switch (action) {
    case kConsume: return QString::fromUtf8("消费");
    case kTopUp: return QString::fromUtf8("充值");
    case kDeposit: return QString::fromUtf8("押金");
    case kRefund: return QString::fromUtf8("退款");
    case kFee: return QString::fromUtf8("会费");
    default: return QString();
    }
}
}

// One loan, a row of BookBrowView.
struct LoanInfo {
    int id = 0;            // bookbor_lsh
    int memberId = 0;
    int bookId = 0;
    QString borrowTime;
    QString dueDate;
    QString returnTime;    // empty while open
    int renewCount = 0;
    int lendOperId = 0;
    QString renewRecord;   // "-" and one piece per renewal
    int returnOperId = 0;
    int status = LoanStatus::kOnLoan;
    QString remark;
    QString memCardNo;
    QString memName;
    QString memPym;
    QString memPhone;
    QString barcode;
    QString title;
    QString bookPym;
    QString author;
    QString publisher;
    QString shelf;
    float fee = 0;         // worked out by the cart for a return; never stored here
};

// One sale, a row of the sales query.
struct SaleInfo {
    int id = 0;            // bs_id
    int bookId = 0;
    int memberId = -1;     // -1 for a non-member
    float amount = 0;      // charged for the whole entry
    float refund = 0;
    int status = 0;        // 0 sold, 1 returned
    QString saleTime;
    QString returnTime;
    int saleOperId = 0;
    int returnOperId = 0;
    QString reason;
    QString memCardNo;
    QString barcode;
    QString memName;
    QString title;
    QString saleOperName;
    QString returnOperName;
};

// One ledger row, a row of liushuiview.
struct LedgerEntry {
    int id = 0;            // ls_ID
    int memberId = -1;     // -1 for a non-member
    QString memCardNo;
    int action = LedgerAction::kConsume;
    float cash = 0;
    float account = 0;
    int coupon = 0;        // whole yuan
    QString couponCode;    // not read back
    float owed = 0;
    QString owedReason;
    int operId = 0;
    QString memo;
    QString memName;
    QString memPym;
    QString operName;
    QString time;
};

// What QueryLoans selects; a new filter selects everything.
struct LoanFilter {
    static constexpr int kAnyStatus = -1;
    static constexpr int kOpen = 4;
    int bookId = 0;
    QString barcode;
    int memberId = 0;
    int status = kAnyStatus;  // kOpen: every open loan; else exactly that status
    QString keyword;
    QString from;
    QString to;
};
