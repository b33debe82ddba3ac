#pragma once
#include "CartEntry.h"

#include "common/Outcome.h"
#include "db/DbStatus.h"

#include <optional>

class CDBLocal;
class CfgIni;

// The temporary raise of the books-held limit over a holiday period.
struct HolidaySettings {
    int use = 0;
    int mode = 0;      // 0: the limit grows by a share of itself; else by a number
    QString from;      // "%Y-%m-%d"; empty: today
    QString to;        // empty: `from`
    double bkAdd = 0.5;

    static HolidaySettings FromConfig(const CfgIni& cfg);
};

// The borrowing counter's decisions: who may borrow, how many, and whether
// a book may go into the member's cart. An empty notice means go on.
class BorrowRules {
public:
    explicit BorrowRules(CDBLocal& db) : m_db(db) {}

    // "正常", "已挂失", "已停用", "已注销", "未缴纳押金", "状态出错".
    static QString StatusName(int status);
    // The member's open loans as the counter pages show them ("%d"); a
    // failed count is not done and says why (no caption).
    Outcome<QString> HeldBooks(int memberId);
    // A picked member: expired (checked first), not normal, or a count card
    // used up is refused. `today` is "%Y-%m-%d".
    static Notice CheckMember(const MemberCart& cart, const QString& today);
    // The books-held limit `limit`, raised over the holiday period for
    // members of a type that takes part. No current cart: unchanged.
    static int HolidayLoanLimit(int limit, const MemberCart* current, const HolidaySettings& holiday,
                                const QString& today);

    // --- putting a book into the cart ------------------------------------
    // No member, no copy left, or the allowance already taken by the cart's
    // entries of every kind.
    static Notice CheckCanAdd(const MemberCart* current, const BookRecord& row, int allowance);
    // The member's last loan of the book: out still (refused), returned
    // (`question` asks again), never (empty).
    Notice CheckHistory(const MemberCart& cart, const BookRecord& row);
    static Notice CheckNotInCart(const MemberCart& cart, int bookId);
    // Reads the book again; when the stored counters leave no copy, `row`
    // takes them and the refusal comes back.
    Notice CheckStillAvailable(BookRecord& row);
    static int Available(const BookRecord& book) { return book.num - book.borwnum - book.selnum; }
    // "你选择的图书当前全部被借出（售出），请下次再借"
    static Notice AllOut();

    // --- forced return ----------------------------------------------------
    static Notice CheckForcedReturn(const BookRecord* row);
    // The book's open (not renewed) loan, or the failure notice.
    std::optional<LoanInfo> OpenLoanOf(const BookRecord& row, Notice& failure);
    static Notice ForcedReturnQuestion(const LoanInfo& loan);  // Yes/No
    // Closes the loan and takes the copy back in one transaction; `row`
    // counts one copy less out. The notice says how it went.
    Outcome<> ForceReturn(const LoanInfo& loan, BookRecord& row);

private:
    CDBLocal& m_db;
};
