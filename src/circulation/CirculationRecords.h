#pragma once
#include "accounts/LedgerRecords.h"
#include "common/Money.h"

#include <QMetaType>
#include <QTypeInfo>
#include <QString>

// Loan status (bookBrow.bookbor_bookstau). A loan is open while above kReturned.
namespace LoanStatus {
inline constexpr int kReturned = 1;
inline constexpr int kOnLoan = 2;
inline constexpr int kRenewed = 3;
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
    Money fee;             // worked out by the cart for a return; never stored here
};
// Moved as bytes when a long list of loans grows (its members are).
Q_DECLARE_TYPEINFO(LoanInfo, Q_RELOCATABLE_TYPE);

// One sale, a row of the sales query.
struct SaleInfo {
    int id = 0;            // bs_id
    int bookId = 0;
    int memberId = -1;     // -1 for a non-member
    Money amount;          // charged for the whole entry
    Money refund;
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
Q_DECLARE_METATYPE(LoanFilter)
