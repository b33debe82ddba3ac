#pragma once
#include "CirculationRecords.h"
#include "db/DbStatus.h"

#include <QList>
#include <QVariantList>
#include <optional>

class CDBLocal;

// Loans (bookBrow) and the book counters they move. Lists are appended to;
// a failed load appends nothing.
class LoanStore {
public:
    explicit LoanStore(CDBLocal& db) : m_db(db) {}

    // Writes the loan as open and counts the copy out and the time lent; sets loan.id.
    DbStatus AddLoan(LoanInfo& loan);
    // A member's open loans; for a member id below 1 every loan ever made.
    DbStatus CountOpenLoans(int memberId, int& count);
    // The member's latest loan of the book; status -1 (texts untouched) when none.
    DbStatus GetLatestLoan(int memberId, int bookId, int& status, QString& borrowTime, QString& returnTime);
    // The book's loan of status 2 (a renewed one is not found); none on failure,
    // with the reason in `status` when given.
    std::optional<LoanInfo> FindOpenLoanOfBook(int bookId, DbStatus* status = nullptr);
    // Any SELECT over BookBrowView.
    DbStatus ListLoans(QList<LoanInfo>& out, const QString& sql, const QVariantList& values = {});
    // The loan view's rows and columns that pass `where` (bound `values`).
    DbStatus ListLoansWhere(QList<LoanInfo>& out, const QString& where, const QVariantList& values);
    DbStatus QueryLoans(QList<LoanInfo>& out, const LoanFilter& filter);
    // Closes an open loan and takes the copy back in; a loan already closed
    // is refused and nothing changes.
    DbStatus ReturnLoan(const LoanInfo& loan);
    // The forced return: an open loan closed and its copy counted back in,
    // without a return time or a returning operator. A loan no longer open
    // is refused and nothing changes.
    DbStatus ForceReturnLoan(const LoanInfo& loan);
    // An open loan gets one more loan period from the old due date, overdue or not; the
    // operator's name and the time are added to the renewal record. Updates
    // the loan's due date, count, status and record on success.
    DbStatus RenewLoan(LoanInfo& loan, const QString& operName);

private:
    CDBLocal& m_db;
};
