// Settling one counter cart: a count-card member returns two books, borrows
// six and buys two, and pays with a coupon, part of his balance and cash.
// Settlement::Settle against the same statements, in the same order and with
// the same values, run through the raw SQLite API on its own connection to
// the same file in one BEGIN/COMMIT. Before anything is timed, both arms are
// traced and must run the same statement texts and leave the same rows.
//
// Every settlement finds the same state: the books have copies to spare, the
// member a balance and count-card loans that do not run out, and each cart
// gets an unspent coupon and two open loans from pools topped up outside the
// timing.
//
// After the pair: the raw arm with its statements prepared once, both arms
// stopped before the writes of the payment and rolled back (the work without
// the commit), and the re-read of a book, which the settlement does through
// the whole book view (against its preparing alone and a read of the three
// counters from the book table).
#include "BenchData.h"

#include "catalogue/BookStore.h"
#include "circulation/Settlement.h"
#include "common/Clock.h"
#include "common/TextRules.h"
#include "db/DBLocal.h"
#include "membership/MemberStore.h"

#include <QFile>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

// Both arms write this operator id, the raw one by binding it and the program's by passing it to
// Settle, so the rows compared in CheckSameWork can match.
constexpr int kOperId = 1;
const QString kOperName = QStringLiteral("admin");
constexpr int kCouponValue = 10;
// The fractions .25 and .5 are exact in binary, so these amounts pass through Cents unchanged and
// cannot cause a rounding difference between the arms.
constexpr double kAccount = 30.25;
constexpr double kCash = 11.5;
constexpr double kCharge = 25.5;  // each purchase, one copy
// One top-up adds this many coupons and this many loans for each book in Env::returned: with two
// such books, 500 coupons and 1000 loans.
constexpr int kPoolBatch = 500;   // carts' worth of coupons and open loans per top-up

// Ends the process, so callers need no code for the failed case. Teardown does not run, and the
// working copy stays on disk until the next Setup removes it.
void Die(const char* what, const QString& why = QString())
{
    std::fprintf(stderr, "bench_settlement: %s %s\n", what, qPrintable(why));
    std::exit(1);
}

// The raw arm closes a loan by id alone; the program's arm also needs the book to fill in a
// LoanInfo.
struct OpenLoan {
    int id = 0;
    int bookId = 0;
};

// The state shared by both arms. Setup fills it, Take and TopUp move the pools on, and Teardown
// closes it. The two connections are open on the same file, so a transaction left open on one
// would block writes on the other.
struct Env {
    QString path;  // a working copy: the cached file is only read
    CDBLocal db;
    sqlite3* raw = nullptr;
    MemberCart member;  // no entries
    std::vector<BookRecord> lent, bought;
    std::vector<int> returned;  // books the pool's open loans are on
    std::vector<std::pair<int, QString>> coupons;  // unspent: id, code
    // Index of the next coupon to hand out. Everything before it has been given to a cart and is
    // not offered again, even if that cart was rolled back.
    size_t nextCoupon = 0;
    std::vector<OpenLoan> loans;
    size_t nextLoan = 0;
    // Counts on across top-ups, so coupon codes do not repeat within a run.
    int couponSerial = 0;
};

// Built on the first call, and so before the static Runner in KeptRunner, which needs the raw
// handle from here. Statics are destroyed in reverse order, so that Runner goes first.
Env& E()
{
    static Env env;
    return env;
}

// ---- raw statements ----

// The statement texts exactly as the stores send them.
const char* const kBegin = "BEGIN IMMEDIATE;";
// the guards inside the settlement: a step, and a step inside a step
const char* const kStep = "SAVEPOINT dbtx_2;";
const char* const kStepDone = "RELEASE dbtx_2;";
// ROLLBACK TO undoes the work but leaves the savepoint itself on the stack, so a RELEASE has to
// follow before the name is used for the next entry.
const char* const kStepUndone = "ROLLBACK TO dbtx_2; RELEASE dbtx_2;";
const char* const kInnerStep = "SAVEPOINT dbtx_3;";
const char* const kInnerStepDone = "RELEASE dbtx_3;";
const char* const kCommit = "COMMIT;";
const char* const kRollback = "ROLLBACK;";
// Blanks and letter case matter in these texts: CheckSameWork compares the traced statements byte
// for byte, so even tidying the double blank here would stop the run.
const char* const kBookReRead = "SELECT * from bookView  where id=? ;";
const char* const kAddLoan = "INSERT INTO bookBrow(bookbor_dzid, bookbor_tsid, bookbor_djcrq,bookbor_dyhrq, "
                             "bookbor_bookstau,bookbor_jcczy,bookbor_xjczy  ) VALUES(?,?,?,?,?,?,?);";
// The two counters differ in life: kBackIn lowers book_ijcs again when the loan is returned, while
// book_ijccs only grows.
const char* const kLendCounters = "update bookinfo set book_ijcs=book_ijcs+1,book_ijccs=book_ijccs+1 where book_id=?";
const char* const kReadCount = "update member set mem_jycs=mem_jycs+1 where mem_id=?";
const char* const kAddSale = "INSERT INTO BOOKSALE(BK_ID,MEM_ID,BS_SPRICE,BS_sPER) VALUES(?,?,?,?);";
const char* const kSoldCounter = "UPDATE BOOKINFO SET BOOK_ISCS=BOOK_ISCS+? WHERE BOOK_ID=?;";
// Open loans carry state 2 and closing sets 1, so the condition on the state makes a second close
// of the same loan change no row. kChanges then tells the two cases apart.
const char* const kCloseLoan = "UPDATE bookBrow SET bookbor_dhsrq=?, bookbor_bookstau=?,bookbor_ghczy=? "
                               "WHERE bookbor_lsh=? and bookbor_bookstau>1;";
// Reports the rows changed by the latest insert, update or delete on this connection, so it must
// run before any other write.
const char* const kChanges = "select changes();";
// Finds the book through the loan row, which is still there after closing because kCloseLoan only
// updates it.
const char* const kBackIn = "UPDATE bookInfo SET book_ijcs=book_ijcs-1 WHERE book_id="
                            "(select bookbor_tsid from bookBrow where bookbor_lsh=?);";
const char* const kBalance = "select mem_zhye from member where mem_id=?";
// The last parameter is bound to 0, the value of an unspent coupon. A coupon that already names a
// member matches no row and cannot be spent again.
const char* const kSpendCoupon =
    "UPDATE coupons SET co_uCostMemId=?,co_strCostMemName=?,co_strCostDate=? WHERE co_uId=? and co_uCostMemId=?";
const char* const kAddLedger = "INSERT INTO liushui(mem_id,action,xianjin,zhanghu,daijinquan,daijinid,fQianKuan,"
                               "strQKYuanYin,Oper_id,memo) VALUES(?,?,?,?,?,?,?,?,?,?);";
const char* const kUseCount = "update member set mem_leftTimes=mem_leftTimes + ? where mem_id=?;";
// The amount is added, so a payment is bound as a negative number. Rounding in SQL keeps the
// stored balance at two decimals: 1000000000 with -30.25 becomes 999999969.75.
const char* const kDeduct = "update member set mem_zhye=round(mem_zhye + ?, 2) where mem_id=?;";

// bookView's copies, out on loan and sold
constexpr int kNumColumn = 30, kBorrowedColumn = 31, kSoldColumn = 32;

// Rounds to the nearest hundredth: 30.254 becomes 3025.4, then 3025, then 30.25.
double Cents(double yuan) { return std::round(yuan * 100.0) / 100.0; }

// One statement at a time: prepared on use and finalized (as the database
// object does), or prepared once and reset.
class Runner {
public:
    // The connection is borrowed, not owned. With `keep` false, m_kept stays empty and each Start
    // prepares afresh.
    Runner(sqlite3* db, bool keep) : m_db(db), m_keep(keep) {}
    ~Runner()
    {
        for (auto& [sql, stmt] : m_kept)
            sqlite3_finalize(stmt);
    }

    // Returns null when preparing fails. Each statement it hands out must go back through Finish
    // or Run, which end it in the way the mode requires.
    sqlite3_stmt* Start(const char* sql)
    {
        if (m_keep) {
            // A reference into the map, so the prepare below fills the slot itself. A failed
            // prepare leaves the slot null and the next call tries again.
            sqlite3_stmt*& kept = m_kept[sql];
            if (!kept && sqlite3_prepare_v2(m_db, sql, -1, &kept, nullptr) != SQLITE_OK)
                return nullptr;
            return kept;
        }
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
            sqlite3_finalize(stmt);
            return nullptr;
        }
        return stmt;
    }
    void Finish(sqlite3_stmt* stmt)
    {
        if (m_keep) {
            // Reset ends the execution but keeps the bound values, so they are cleared separately
            // and no value from one entry can reach the next.
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
        } else {
            sqlite3_finalize(stmt);
        }
    }
    // Steps a statement to its end.
    bool Run(sqlite3_stmt* stmt)
    {
        // Rows are thrown away; only reaching the end counts as success. The code is kept in rc
        // because Finish may destroy the statement before the result is returned.
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
        Finish(stmt);
        return rc == SQLITE_DONE;
    }
    // For texts without parameters. It prepares on each call in both modes, so even the
    // prepared-once arm still pays for preparing BEGIN, the savepoints and COMMIT.
    bool Exec(const char* sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

private:
    sqlite3* m_db;
    bool m_keep;
    // Keyed by the address of the text, not its content. That works because each statement is one
    // named constant; the same words at another address would be prepared a second time.
    std::map<const char*, sqlite3_stmt*> m_kept;
};

// SQLITE_TRANSIENT makes SQLite copy the bytes at once, so callers may pass a temporary such as
// the result of toUtf8().
void BindText(sqlite3_stmt* stmt, int index, const QByteArray& text)
{
    sqlite3_bind_text(stmt, index, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// What one settlement needs, as plain values.
struct RawCart {
    int memberId = 0;
    QByteArray memberName;
    int loanDays = 0;
    // Decides whether the settlement also runs kUseCount, so it changes the list of statements as
    // well as the values.
    bool countCard = false;
    std::vector<int> returns;  // loan ids
    std::vector<int> lends;    // book ids
    std::vector<int> buys;     // book ids, one copy each
    int couponId = 0;
    QByteArray couponCode;
};

// The raw arm. `untilBalance`: stop after the balance re-read and roll back.
bool RawSettle(Runner& r, const RawCart& c, bool untilBalance = false)
{
    // The time is read once, so the closed loans, the new loans and the spent coupon of one
    // settlement all carry the same moment.
    const QDateTime now = Clock::Now();
    const QByteArray nowText = TimeText(now).toUtf8();
    // Days are turned into seconds in 64 bits, so a long loan period cannot overflow an int: 30
    // days are 2592000 seconds.
    const QByteArray dueText = DateText(now.addSecs(qint64(c.loanDays) * 86400)).toUtf8();
    // Nothing is open yet if this fails, so there is nothing to roll back. IMMEDIATE takes the
    // write lock here, so waiting for another writer happens before the first statement instead of
    // in the middle.
    if (!r.Exec(kBegin))
        return false;
    // Once the transaction has begun, each failing path leaves through this. ROLLBACK also drops
    // any savepoints still open, so callers need not release them first.
    const auto fail = [&r] {
        r.Exec(kRollback);
        return false;
    };
    // Grows by one label for each entry and goes into the ledger row as one text; the full cart
    // gives ten labels.
    std::string memo;
    // the books' copies as they stand inside the transaction
    const auto inStock = [&](int bookId, int wanted) {
        sqlite3_stmt* s = r.Start(kBookReRead);
        if (!s)
            return false;
        sqlite3_bind_int(s, 1, bookId);
        int rc = sqlite3_step(s);
        bool ok = rc == SQLITE_ROW || rc == SQLITE_DONE;
        if (rc == SQLITE_ROW) {
            // Copies minus those out on loan minus those sold. The columns are read by position
            // from a SELECT *, so a change in the view's column order would change the meaning of
            // this sum without any error.
            ok = sqlite3_column_int(s, kNumColumn) - sqlite3_column_int(s, kBorrowedColumn)
                    - sqlite3_column_int(s, kSoldColumn) >= wanted;
            // Reads on to the end, so an error that only shows after the first row also makes the
            // check fail.
            while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            }
            ok = ok && rc == SQLITE_DONE;
        }
        r.Finish(s);
        return ok;
    };
    for (const int loanId : c.returns) {
        // Added before the loan is closed, so the label stays in the memo even when the loan
        // proves to be closed already and its step is undone.
        memo += "还书 ";
        // an optional step holding the return's own guard
        if (!r.Exec(kStep) || !r.Exec(kInnerStep))
            return fail();
        sqlite3_stmt* s = r.Start(kCloseLoan);
        if (!s)
            return fail();
        BindText(s, 1, nowText);
        sqlite3_bind_int(s, 2, 1);
        sqlite3_bind_int(s, 3, kOperId);
        sqlite3_bind_int(s, 4, loanId);
        if (!r.Run(s))
            return fail();
        // Asked before kBackIn, whose own update would replace the count left by kCloseLoan.
        s = r.Start(kChanges);
        if (!s || sqlite3_step(s) != SQLITE_ROW)
            return fail();
        const int changed = sqlite3_column_int(s, 0);
        r.Finish(s);
        if (changed == 0) {
            // already closed: the step is undone and the settlement goes on
            if (!r.Exec(kInnerStepDone) || !r.Exec(kStepUndone))
                return fail();
            continue;
        }
        // The copy goes back only after the close is known to have changed a row; otherwise a loan
        // closed earlier would lower the book's counter twice.
        s = r.Start(kBackIn);
        if (!s)
            return fail();
        sqlite3_bind_int(s, 1, loanId);
        if (!r.Run(s) || !r.Exec(kInnerStepDone) || !r.Exec(kStepDone))
            return fail();
    }
    for (const int bookId : c.lends) {
        memo += "借书 ";
        // Read again for each entry, after the entries before it have moved the counters. If one
        // copy is left and the cart lends the book twice, the first check sees 1 and the second
        // sees 0 and refuses.
        if (!inStock(bookId, 1) || !r.Exec(kStep))
            return fail();
        sqlite3_stmt* s = r.Start(kAddLoan);
        if (!s)
            return fail();
        sqlite3_bind_int(s, 1, c.memberId);
        sqlite3_bind_int(s, 2, bookId);
        BindText(s, 3, nowText);
        BindText(s, 4, dueText);
        // State 2 marks the loan as open; kCloseLoan looks for a state above 1.
        sqlite3_bind_int(s, 5, 2);
        sqlite3_bind_int(s, 6, kOperId);
        sqlite3_bind_text(s, 7, "-", 1, SQLITE_STATIC);
        if (!r.Run(s))
            return fail();
        s = r.Start(kLendCounters);
        if (!s)
            return fail();
        sqlite3_bind_int(s, 1, bookId);
        if (!r.Run(s) || !r.Exec(kStepDone))
            return fail();
        // The member's count comes after the book's step has been released. Moving it inside the
        // savepoint would leave the same rows but a different order of statements, which
        // CheckSameWork rejects.
        s = r.Start(kReadCount);
        if (!s)
            return fail();
        sqlite3_bind_int(s, 1, c.memberId);
        if (!r.Run(s))
            return fail();
    }
    for (const int bookId : c.buys) {
        memo += "买书 ";
        if (!inStock(bookId, 1) || !r.Exec(kStep))
            return fail();
        sqlite3_stmt* s = r.Start(kAddSale);
        if (!s)
            return fail();
        sqlite3_bind_int(s, 1, bookId);
        sqlite3_bind_int(s, 2, c.memberId);
        sqlite3_bind_double(s, 3, Cents(kCharge));
        sqlite3_bind_int(s, 4, kOperId);
        if (!r.Run(s))
            return fail();
        s = r.Start(kSoldCounter);
        if (!s)
            return fail();
        // The quantity sold, always one copy in this cart, to match the 1 that BuildOurs passes to
        // CartEntry::Buy.
        sqlite3_bind_int(s, 1, 1);
        sqlite3_bind_int(s, 2, bookId);
        if (!r.Run(s) || !r.Exec(kStepDone))
            return fail();
    }
    // the balance as it stands now
    sqlite3_stmt* s = r.Start(kBalance);
    if (!s)
        return fail();
    sqlite3_bind_int(s, 1, c.memberId);
    // Half a cent of tolerance, so a balance stored as 30.2499999 still covers 30.25. Without a
    // member row the first half is false and no column is read.
    const bool covered = sqlite3_step(s) == SQLITE_ROW && kAccount <= sqlite3_column_double(s, 0) + 0.005;
    r.Finish(s);
    // The planned stop takes the same way out as a refusal: it rolls back and returns false, so
    // the caller has to know which of the two it asked for.
    if (!covered || untilBalance)
        return fail();
    if (!(s = r.Start(kSpendCoupon)))
        return fail();
    sqlite3_bind_int(s, 1, c.memberId);
    BindText(s, 2, c.memberName);
    BindText(s, 3, nowText);
    sqlite3_bind_int(s, 4, c.couponId);
    sqlite3_bind_int(s, 5, 0);
    if (!r.Run(s))
        return fail();
    // spent once: exactly one row
    s = r.Start(kChanges);
    if (!s || sqlite3_step(s) != SQLITE_ROW)
        return fail();
    // Zero rows would mean the coupon was already spent. Then the whole settlement is undone,
    // including the returns and loans made above.
    const bool spent = sqlite3_column_int(s, 0) == 1;
    r.Finish(s);
    if (!spent)
        return fail();
    if (!(s = r.Start(kAddLedger)))
        return fail();
    sqlite3_bind_int(s, 1, c.memberId);
    sqlite3_bind_int(s, 2, 0);
    sqlite3_bind_double(s, 3, Cents(kCash));
    // The ledger holds the account part as a positive amount; the deduction from the balance
    // further down binds the same amount with a minus sign.
    sqlite3_bind_double(s, 4, Cents(kAccount));
    sqlite3_bind_int(s, 5, kCouponValue);
    BindText(s, 6, c.couponCode);
    sqlite3_bind_double(s, 7, 0.0);
    sqlite3_bind_text(s, 8, "", 0, SQLITE_STATIC);
    sqlite3_bind_int(s, 9, kOperId);
    sqlite3_bind_text(s, 10, memo.data(), static_cast<int>(memo.size()), SQLITE_TRANSIENT);
    if (!r.Run(s))
        return fail();
    // The member's remaining uses fall by one for the settlement as a whole, not by one for each
    // of the books it lends.
    if (c.countCard) {
        if (!(s = r.Start(kUseCount)))
            return fail();
        sqlite3_bind_int(s, 1, -1);
        sqlite3_bind_int(s, 2, c.memberId);
        if (!r.Run(s))
            return fail();
    }
    if (!(s = r.Start(kDeduct)))
        return fail();
    sqlite3_bind_double(s, 1, -Cents(kAccount));
    sqlite3_bind_int(s, 2, c.memberId);
    if (!r.Run(s))
        return fail();
    // A COMMIT that fails can leave the transaction open, so it is rolled back before false is
    // returned; otherwise the next BEGIN on this connection would fail.
    return r.Exec(kCommit) || fail();
}

// ---- the pools of coupons and open loans ----

void Must(int rc, const char* what)
{
    // Accepts the three codes that mean success for exec, prepare or step. The message is read
    // from the raw connection, so this suits only calls made on that one.
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        Die(what, QString::fromUtf8(sqlite3_errmsg(E().raw)));
}

void RawExec(const char* sql) { Must(sqlite3_exec(E().raw, sql, nullptr, nullptr, nullptr), sql); }

// The caller owns the statement and must finalize it. A failed prepare ends the run, so the result
// is used without a check.
sqlite3_stmt* Prepare(const char* sql)
{
    sqlite3_stmt* stmt = nullptr;
    Must(sqlite3_prepare_v2(E().raw, sql, -1, &stmt, nullptr), sql);
    return stmt;
}

// Another batch of unspent coupons and of the member's open loans, in one transaction.
void TopUp()
{
    // Runs on the raw connection and needs the member and Env::returned to be set already. One
    // transaction for the whole batch means one commit instead of one for each row.
    Env& e = E();
    const QDateTime now = Clock::Now();
    const QByteArray issued = DateText(now.addDays(-30)).toUtf8();
    // Lent a week ago and due in two weeks, so the loans the carts return are not overdue.
    const QByteArray lentAt = TimeText(now.addDays(-7)).toUtf8();
    const QByteArray due = DateText(now.addDays(14)).toUtf8();
    RawExec("BEGIN;");
    sqlite3_stmt* coupon = Prepare(
        "INSERT INTO coupons(co_strSN,co_uValue,co_strValDate,co_uPubUsrId,co_strPubUsrName,co_strPubDate,"
        "co_uCostMemId) VALUES(?,?,?,?,?,?,0);");
    sqlite3_stmt* loan = Prepare(
        "INSERT INTO bookBrow(bookbor_dzid,bookbor_tsid,bookbor_djcrq,bookbor_dyhrq,bookbor_ixjcs,bookbor_jcczy,"
        "bookbor_xjczy,bookbor_ghczy,bookbor_bookstau) VALUES(?,?,?,?,0,?,'-',0,2);");
    sqlite3_stmt* out = Prepare("update bookinfo set book_ijcs=book_ijcs+1,book_ijccs=book_ijccs+1 where book_id=?;");
    const QByteArray validity = QByteArrayLiteral("2026-01-01~2026-12-31");
    for (int i = 0; i < kPoolBatch; ++i) {
        // Padded to eight digits: serial 1 gives BQ00000001.
        const QByteArray code = QStringLiteral("BQ%1").arg(++e.couponSerial, 8, 10, QLatin1Char('0')).toUtf8();
        BindText(coupon, 1, code);
        sqlite3_bind_int(coupon, 2, kCouponValue);
        BindText(coupon, 3, validity);
        sqlite3_bind_int(coupon, 4, kOperId);
        BindText(coupon, 5, kOperName.toUtf8());
        BindText(coupon, 6, issued);
        Must(sqlite3_step(coupon), "coupon");
        sqlite3_reset(coupon);
        // The row id is read straight after the insert, because the loan inserts below replace it.
        e.coupons.emplace_back(static_cast<int>(sqlite3_last_insert_rowid(e.raw)), QString::fromUtf8(code));
        // Loans are added in the order of Env::returned, so each run of that many neighbours in
        // Env::loans holds one loan of each book. Take relies on this when it cuts off the next
        // few.
        for (const int bookId : e.returned) {
            sqlite3_bind_int(loan, 1, e.member.member.id);
            sqlite3_bind_int(loan, 2, bookId);
            BindText(loan, 3, lentAt);
            BindText(loan, 4, due);
            sqlite3_bind_int(loan, 5, kOperId);
            Must(sqlite3_step(loan), "open loan");
            sqlite3_reset(loan);
            e.loans.push_back({static_cast<int>(sqlite3_last_insert_rowid(e.raw)), bookId});
            // Counts the copy as out, as a real loan would. The later return takes one off again,
            // so the book's counter ends where it began instead of drifting down.
            sqlite3_bind_int(out, 1, bookId);
            Must(sqlite3_step(out), "copy out");
            sqlite3_reset(out);
        }
    }
    sqlite3_finalize(coupon);
    sqlite3_finalize(loan);
    sqlite3_finalize(out);
    RawExec("COMMIT;");
}

struct Takings {
    std::pair<int, QString> coupon;
    std::vector<OpenLoan> loans;
};

// An unspent coupon and open loans no earlier cart has used.
Takings Take()
{
    // Tops up when either pool is short of a full cart. With 1000 loans, 1000 used and two needed,
    // 1002 exceeds 1000 and a new batch is made. The vectors only grow, so the two indexes stay
    // valid.
    Env& e = E();
    if (e.nextCoupon >= e.coupons.size() || e.nextLoan + e.returned.size() > e.loans.size())
        TopUp();
    Takings t;
    t.coupon = e.coupons[e.nextCoupon++];
    for (size_t i = 0; i < e.returned.size(); ++i)
        t.loans.push_back(e.loans[e.nextLoan++]);
    return t;
}

// ---- the two arms ----

struct OurCart {
    MemberCart cart;
    SettlementPayment pay;
};

// Works on a copy of the member's cart, so entries do not pile up in Env. Returns, loans and
// purchases are added in the order in which RawSettle handles them; another order would give a
// different trace.
OurCart BuildOurs(const Takings& t)
{
    const Env& e = E();
    OurCart c;
    c.cart = e.member;
    for (const OpenLoan& l : t.loans) {
        LoanInfo loan;
        loan.id = l.id;
        loan.memberId = e.member.member.id;
        loan.bookId = l.bookId;
        c.cart.entries.append(CartEntry::Return(loan));
    }
    for (const BookRecord& b : e.lent)
        c.cart.entries.append(CartEntry::Borrow(b));
    for (const BookRecord& b : e.bought)
        c.cart.entries.append(CartEntry::Buy(b, 1, Money::FromStored(kCharge)));
    c.pay.account = Money::FromStored(kAccount);
    c.pay.couponValue = Money::FromYuan(kCouponValue);
    c.pay.couponId = t.coupon.first;
    c.pay.couponCode = t.coupon.second;
    c.pay.cash = Money::FromStored(kCash);
    return c;
}

// The same cart as BuildOurs, reduced to ids and UTF-8 text. SettleOurs and SettleRaw build their
// carts inside the timed call, so both arms pay for it.
RawCart BuildRaw(const Takings& t)
{
    const Env& e = E();
    RawCart c;
    c.memberId = e.member.member.id;
    c.memberName = e.member.member.name.toUtf8();
    c.loanDays = e.member.type.loanDays;
    c.countCard = e.member.type.feeMode == MemTypeInfo::kCountCard;
    for (const OpenLoan& l : t.loans)
        c.returns.push_back(l.id);
    for (const BookRecord& b : e.lent)
        c.lends.push_back(b.id);
    for (const BookRecord& b : e.bought)
        c.buys.push_back(b.id);
    c.couponId = t.coupon.first;
    c.couponCode = t.coupon.second.toUtf8();
    return c;
}

// A settlement that went through but left a notice counts as failed, so the timed runs are those
// that went through without one.
bool SettleOurs(const Takings& t)
{
    OurCart c = BuildOurs(t);
    const Outcome<Settlement::Taken> out = Settlement(E().db).Settle(c.cart, c.pay, kOperId, kOperName);
    return out.done && out.notices.isEmpty();
}

bool SettleRaw(const Takings& t, bool keep)
{
    Runner r(E().raw, keep);
    return RawSettle(r, BuildRaw(t));
}

// The raw arm with statements prepared once, kept for the life of the run.
Runner& KeptRunner()
{
    // First called in CheckSameWork, after Setup has opened the connection. That run prepares the
    // statements of the whole settlement, so the timed runs find them ready.
    static Runner runner(E().raw, true);
    return runner;
}

// ---- the arms must do the same ----

std::vector<std::string>* g_trace = nullptr;

// For SQLITE_TRACE_STMT the third argument is the statement. sqlite3_sql gives its text with the
// question marks still in place, so the arms can match although their coupon and loan ids differ.
int Trace(unsigned, void*, void* p, void*)
{
    if (g_trace)
        g_trace->push_back(sqlite3_sql(static_cast<sqlite3_stmt*>(p)));
    return 0;
}

// Turns each row into one string, so whole results compare as plain vectors. The values are bound
// in the order in which the question marks stand in the text.
std::vector<std::string> Rows(const char* sql, std::initializer_list<qint64> values)
{
    sqlite3_stmt* s = Prepare(sql);
    int i = 0;
    for (const qint64 v : values)
        sqlite3_bind_int64(s, ++i, v);
    std::vector<std::string> rows;
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        std::string row;
        for (int c = 0; c < sqlite3_column_count(s); ++c) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
            // Text is null for an SQL NULL, so the string is built from it only in the other case.
            row += sqlite3_column_type(s, c) == SQLITE_NULL ? "<null>" : std::string(text);
            row += sqlite3_column_type(s, c) == SQLITE_TEXT ? "'|" : "|";
        }
        rows.push_back(row);
    }
    Must(rc, sql);
    sqlite3_finalize(s);
    return rows;
}

// The cell comes back as "1234|" and stoll stops at the bar. An empty table would give "<null>",
// which stoll rejects with an exception, so callers whose table may be empty wrap the maximum in
// ifnull.
qint64 MaxId(const char* sql) { return std::stoll(Rows(sql, {}).at(0)); }

// What one settlement leaves: the rows it adds (ids left out), the loans and
// coupon it closes, and how the member's and the books' numbers move.
struct Effect {
    std::vector<std::string> rows;
    std::vector<double> numbers;
};

// Three numbers for the member, then four for each book in a fixed order: returned, lent, bought.
// With ten books that makes 43, and Observe subtracts two such lists position by position.
std::vector<double> Counters()
{
    const Env& e = E();
    std::vector<double> n;
    sqlite3_stmt* s = Prepare("select mem_jycs, mem_leftTimes, mem_zhye from member where mem_id=?");
    sqlite3_bind_int(s, 1, e.member.member.id);
    if (sqlite3_step(s) == SQLITE_ROW)
        for (int c = 0; c < 3; ++c)
            n.push_back(sqlite3_column_double(s, c));
    sqlite3_finalize(s);
    std::vector<int> books = e.returned;
    for (const auto& list : {e.lent, e.bought})
        for (const BookRecord& b : list)
            books.push_back(b.id);
    s = Prepare("select book_izcs, book_ijcs, book_iscs, book_ijccs from bookInfo where book_id=?");
    for (const int id : books) {
        sqlite3_bind_int(s, 1, id);
        if (sqlite3_step(s) == SQLITE_ROW)
            for (int c = 0; c < 4; ++c)
                n.push_back(sqlite3_column_double(s, c));
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    return n;
}

Effect Observe(const std::function<bool(const Takings&)>& arm, std::vector<std::string>& trace, sqlite3* handle)
{
    // Taken before the maxima are read, because it may top up the pools; otherwise those rows
    // would look like the settlement's own.
    const Takings t = Take();
    const qint64 loan = MaxId("select max(bookbor_lsh) from bookBrow");
    const qint64 sale = MaxId("select ifnull(max(bs_id),0) from booksale");
    const qint64 ledger = MaxId("select ifnull(max(ls_ID),0) from liushui");
    const std::vector<double> before = Counters();
    g_trace = &trace;
    // Must be set on the connection the arm works on, or the trace stays empty. It is removed
    // before the queries below, so they are not recorded.
    sqlite3_trace_v2(handle, SQLITE_TRACE_STMT, Trace, nullptr);
    const bool ok = arm(t);
    sqlite3_trace_v2(handle, 0, nullptr, nullptr);
    g_trace = nullptr;
    if (!ok)
        Die("a settlement failed while the arms were compared");
    Effect ef;
    const auto add = [&ef](const std::vector<std::string>& rows) {
        ef.rows.insert(ef.rows.end(), rows.begin(), rows.end());
    };
    add(Rows("select bookbor_dzid,bookbor_tsid,bookbor_djcrq,bookbor_dyhrq,bookbor_dhsrq,bookbor_ixjcs,bookbor_jcczy,"
             "bookbor_xjczy,bookbor_ghczy,bookbor_bookstau from bookBrow where bookbor_lsh>? order by bookbor_lsh",
             {loan}));
    for (const OpenLoan& l : t.loans)
        add(Rows("select bookbor_dhsrq,bookbor_bookstau,bookbor_ghczy from bookBrow where bookbor_lsh=?", {l.id}));
    add(Rows("select bk_id,mem_id,bs_sprice,bs_zht,bs_sper from booksale where bs_id>? order by bs_id",
             {sale}));
    // The coupon's code is compared inside the query and comes out as 1 or 0, because each arm
    // spends a different coupon and the codes themselves could not match.
    add(Rows("select mem_id,action,xianjin,zhanghu,daijinquan,daijinid=(select co_strSN from coupons where co_uId=?),"
             "fQianKuan,strQKYuanYin,Oper_id,memo from liushui where ls_ID>? order by ls_ID",
             {t.coupon.first, ledger}));
    add(Rows("select co_uCostMemId,co_strCostMemName,co_strCostDate from coupons where co_uId=?", {t.coupon.first}));
    const std::vector<double> after = Counters();
    // Differences, not totals, because each arm starts from where the last one stopped. For this
    // cart mem_jycs moves by 6, mem_leftTimes by -1 and mem_zhye by -30.25.
    for (size_t i = 0; i < after.size(); ++i)
        ef.numbers.push_back(after[i] - before[i]);
    return ef;
}

// The program's arm is the reference and the two raw ones are held against it. Each runs once with
// its own coupon and loans, and any difference ends the run before timing.
void CheckSameWork()
{
    std::vector<std::string> ourTrace, rawTrace, keptTrace;
    const Effect ours = Observe(SettleOurs, ourTrace, E().db.Handle());
    const Effect raw = Observe([](const Takings& t) { return SettleRaw(t, false); }, rawTrace, E().raw);
    const Effect kept = Observe([](const Takings& t) { return RawSettle(KeptRunner(), BuildRaw(t)); }, keptTrace,
                                E().raw);
    // Checks statements first, then rows, then counters. Both sides are printed in pairs, with a
    // dash where one list is shorter, so the first mismatch shows where they part.
    const auto same = [&](const char* arm, const std::vector<std::string>& trace, const Effect& ef) {
        if (trace != ourTrace) {
            std::fprintf(stderr, "statements, ours / %s:\n", arm);
            for (size_t i = 0; i < std::max(trace.size(), ourTrace.size()); ++i)
                std::fprintf(stderr, "  %s\n  %s\n\n", i < ourTrace.size() ? ourTrace[i].c_str() : "-",
                             i < trace.size() ? trace[i].c_str() : "-");
            Die("the arms run different statements:", QString::fromUtf8(arm));
        }
        if (ef.rows != ours.rows) {
            for (size_t i = 0; i < std::max(ef.rows.size(), ours.rows.size()); ++i)
                std::fprintf(stderr, "  %s\n  %s\n\n", i < ours.rows.size() ? ours.rows[i].c_str() : "-",
                             i < ef.rows.size() ? ef.rows[i].c_str() : "-");
            Die("the arms leave different rows:", QString::fromUtf8(arm));
        }
        // The balance is near 1e9, where neighbouring doubles lie about 1.2e-7 apart, so the
        // differences cannot be compared exactly; 1e-6 is above that error and far below a cent.
        for (size_t i = 0; i < ef.numbers.size(); ++i)
            if (std::abs(ef.numbers[i] - ours.numbers.at(i)) > 1e-6)
                Die("the arms move the counters differently:", QString::fromUtf8(arm));
    };
    same("raw", rawTrace, raw);
    same("raw, prepared once", keptTrace, kept);
    std::printf("both arms run the same %zu statements and leave the same %zu rows and counter moves\n",
                ourTrace.size(), ours.rows.size());
}

// ---- timing ----

double Now(clockid_t clock)
{
    // Milliseconds: 2 s and 500000000 ns give 2500.
    timespec t{};
    clock_gettime(clock, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

struct Times {
    double wall = 0, cpu = 0;
};

// Processor time covers this thread only, so waiting for the disk at a commit shows in the wall
// time and not there. A failed call ends the run, so an early way out is not counted as a fast
// one.
Times Time(const std::function<bool()>& f)
{
    const double w = Now(CLOCK_MONOTONIC), c = Now(CLOCK_THREAD_CPUTIME_ID);
    if (!f())
        Die("a settlement failed while timed");
    return {Now(CLOCK_MONOTONIC) - w, Now(CLOCK_THREAD_CPUTIME_ID) - c};
}

// Takes a copy, so the caller's order is kept. The list must not be empty; with 101 values the
// result is the one at index 50.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Probe {
    const char* what;
    std::function<bool(const Takings&)> f;
};

// Round by round, the order turned every round, so a busy moment of the
// machine (or the disk) falls on all of them; the pools are taken from
// outside the timing.
std::vector<std::vector<Times>> Interleave(const std::vector<Probe>& probes, int rounds)
{
    std::vector<std::vector<Times>> times(probes.size());
    for (int r = 0; r < rounds; ++r)
        for (size_t k = 0; k < probes.size(); ++k) {
            // Odd rounds run backwards: with nine probes, k = 0 picks probe 8. Results are stored
            // under the probe's own index, so the order of running does not show in them.
            const size_t i = r % 2 ? probes.size() - 1 - k : k;
            // Each probe gets a fresh cart, even one that ignores it, so no two settlements share
            // a coupon or a loan.
            const Takings t = Take();
            times[i].push_back(Time([&] { return probes[i].f(t); }));
        }
    return times;
}

// `base` is the index of the probe the others are divided by; its own line shows x1.00. The wall
// and processor medians are found separately and may come from different rounds.
void Print(const std::vector<Probe>& probes, const std::vector<std::vector<Times>>& times, size_t base)
{
    const auto med = [&](size_t i, bool cpu) {
        std::vector<double> v;
        for (const Times& t : times[i])
            v.push_back(cpu ? t.cpu : t.wall);
        return Median(v);
    };
    for (size_t i = 0; i < probes.size(); ++i)
        std::printf("    %-52s wall %7.3f ms (x%.2f)   processor %7.3f ms (x%.2f)\n", probes[i].what, med(i, false),
                    med(i, false) / med(base, false), med(i, true), med(i, true) / med(base, true));
}

// Stopped after the balance re-read and rolled back: the statements without
// the commit (a balance too small for the payment makes the settlement refuse there).
bool OursUntilBalance(const Takings& t)
{
    OurCart c = BuildOurs(t);
    // Ten times the balance of 1e9 set in Setup, so the settlement is refused when it checks the
    // balance.
    c.pay.account = Money::FromYuan(10000000000);
    const Outcome<Settlement::Taken> out = Settlement(E().db).Settle(c.cart, c.pay, kOperId, kOperName);
    // Requires the refusal and exactly one notice, so a settlement that went through or gave
    // further notices is not timed as this case.
    return !out.done && out.notices.size() == 1;
}

bool RawUntilBalance(const Takings& t)
{
    Runner r(E().raw, false);
    // The result is false by design at the planned stop, so it is not passed on; Time would take
    // it for a failure.
    RawSettle(r, BuildRaw(t), true);
    return true;
}

void Compare()
{
    const std::vector<Probe> pair = {
        {"Settlement::Settle", SettleOurs},
        {"raw SQLite, statements prepared on use", [](const Takings& t) { return SettleRaw(t, false); }},
    };
    // An odd number of rounds, so the median is a round that was really measured, with as many
    // below it as above.
    constexpr int kRounds = 101;
    const auto times = Interleave(pair, kRounds);
    std::printf("\nSettlement::Settle against raw SQLite, same statements, same file (target ratio <= 1.2),\n"
                "%d interleaved rounds each, medians (xN: against the raw arm):\n",
                kRounds);
    Print(pair, times, 1);

    // The pieces are read against each other: a full settlement minus its rolled-back form leaves
    // the payment writes and the commit, and the re-read minus its preparing leaves the execution.
    const std::vector<Probe> pieces = {
        {"raw: the settlement, prepared on use", [](const Takings& t) { return SettleRaw(t, false); }},
        {"raw: the settlement, prepared once",
         [](const Takings& t) { return RawSettle(KeptRunner(), BuildRaw(t)); }},
        {"Settlement::Settle", SettleOurs},
        {"raw: up to the balance re-read, rolled back", RawUntilBalance},
        {"ours: up to the balance re-read, rolled back", OursUntilBalance},
        {"raw: one book re-read (bookView, 3 counters)",
         [](const Takings&) {
             Runner r(E().raw, false);
             sqlite3_stmt* s = r.Start(kBookReRead);
             sqlite3_bind_int(s, 1, E().lent.front().id);
             const bool ok = sqlite3_step(s) == SQLITE_ROW;
             // Uses the value as far as the compiler can tell, so reading the column is not
             // optimised away.
             benchmark::DoNotOptimize(sqlite3_column_int(s, kNumColumn));
             r.Finish(s);
             return ok;
         }},
        {"raw: preparing that re-read alone",
         [](const Takings&) {
             sqlite3_stmt* s = nullptr;
             const bool ok = sqlite3_prepare_v2(E().raw, kBookReRead, -1, &s, nullptr) == SQLITE_OK;
             sqlite3_finalize(s);
             return ok;
         }},
        {"raw: the 3 counters from bookInfo instead",
         [](const Takings&) {
             Runner r(E().raw, false);
             sqlite3_stmt* s = r.Start("select book_izcs,book_ijcs,book_iscs from bookInfo where book_id=?");
             sqlite3_bind_int(s, 1, E().lent.front().id);
             const bool ok = sqlite3_step(s) == SQLITE_ROW;
             benchmark::DoNotOptimize(sqlite3_column_int(s, 0));
             r.Finish(s);
             return ok;
         }},
        {"ours: one book re-read (BookStore::FindBookById)",
         [](const Takings&) {
             BookRecord b;
             b.id = E().lent.front().id;
             // Only the id was set before the call, so a positive num shows that the record was
             // really filled from the file.
             return BookStore(E().db).FindBookById(b) && b.num > 0;
         }},
    };
    constexpr int kPieceRounds = 41;
    const auto pieceTimes = Interleave(pieces, kPieceRounds);
    std::printf("\nWhere a settlement spends its time (%d interleaved rounds, medians; xN: against the first):\n",
                kPieceRounds);
    Print(pieces, pieceTimes, 0);
}

// ---- the file ----

void Setup()
{
    // The order matters: copy the file, set the clock, open the raw connection, raise the numbers
    // and commit, and only then load the member and books through the program, so that its records
    // hold the raised values.
    Env& e = E();
    BenchData::MemberOptions options;
    BenchData::MemberDataInfo info;
    const QString cached = BenchData::CachedMembers(options, &info);
    if (cached.isEmpty())
        Die("no member file");
    e.path = BenchData::CacheFolder() + QStringLiteral("/settlement-work.mdb");
    // QFile::copy does not overwrite, so a copy left by an earlier run has to go first.
    QFile::remove(e.path);
    if (!QFile::copy(cached, e.path))
        Die("cannot copy", cached);
    // A copy takes over the permissions of its source, so a read-only cached file would give a
    // working copy that cannot be written.
    QFile(e.path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // Set before TodayText picks the member and before TopUp dates its rows, so both count from
    // the day the data was made for.
    Clock::SetNow(BenchData::MemberDataNow());

    // Without SQLITE_OPEN_CREATE, a missing file is an error here instead of a new empty database.
    if (sqlite3_open_v2(e.path.toUtf8().constData(), &e.raw, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        Die("raw open");
    sqlite3_busy_timeout(e.raw, CDBLocal::kBusyTimeoutMs);
    int books = 0, members = 0, loans = 0;
    {
        sqlite3_stmt* s = Prepare("select (select count(*) from bookInfo), (select count(*) from member), "
                                  "(select count(*) from bookBrow)");
        Must(sqlite3_step(s), "count");
        books = sqlite3_column_int(s, 0);
        members = sqlite3_column_int(s, 1);
        loans = sqlite3_column_int(s, 2);
        sqlite3_finalize(s);
    }
    // a count-card member in good standing
    int memberId = 0;
    {
        // Takes the 101st match. With fewer matches no row comes back, memberId stays 0 and the
        // run stops below.
        sqlite3_stmt* s = Prepare(
            "select mem_id from member join membertype on membertype.mem_type_id=member.mem_type_id where "
            "mem_type_sfmoshi=? and mem_zhuangtai=? and mem_dgqsj>=? order by mem_id limit 1 offset 100");
        sqlite3_bind_int(s, 1, MemTypeInfo::kCountCard);
        sqlite3_bind_int(s, 2, MemberStatus::kNormal);
        BindText(s, 3, TodayText().toUtf8());
        if (sqlite3_step(s) == SQLITE_ROW)
            memberId = sqlite3_column_int(s, 0);
        sqlite3_finalize(s);
    }
    if (memberId == 0)
        Die("no count-card member in good standing");
    // books spread over the catalogue, with copies to spare for every run;
    // a balance and count-card loans that do not run out
    const int ids[] = {books / 11, books / 7, books / 5, books / 3, books / 2, books * 2 / 3,
                       books * 3 / 4, books * 4 / 5, books * 5 / 6, books * 6 / 7};
    RawExec("BEGIN;");
    sqlite3_stmt* s = Prepare("update bookInfo set book_izcs=? where book_id=?");
    // The ids are fractions of the number of books, cut to whole numbers: 1000 books give 90, 142,
    // 200, 333, 500, 666, 750, 800, 833 and 857. An id with no row changes nothing here and is
    // caught when the books are loaded.
    for (const int id : ids) {
        sqlite3_bind_int(s, 1, 1000000000);
        sqlite3_bind_int(s, 2, id);
        Must(sqlite3_step(s), "copies");
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    s = Prepare("update member set mem_zhye=?, mem_leftTimes=? where mem_id=?");
    // At 30.25 a settlement this lasts for about 33 million of them.
    sqlite3_bind_double(s, 1, 1e9);
    sqlite3_bind_int(s, 2, 1000000000);
    sqlite3_bind_int(s, 3, memberId);
    Must(sqlite3_step(s), "balance");
    sqlite3_finalize(s);
    RawExec("COMMIT;");

    e.db.SetConnection(e.path);
    if (e.db.Open() != 0)
        Die("open", e.db.LastError());
    if (const DbStatus st = MemberStore(e.db).LoadMemberCartById(memberId, e.member); !st)
        Die("member", st.reason);
    // BuildOurs appends to a copy of this cart, so any entry left here would be settled again with
    // each cart.
    e.member.entries.clear();
    for (size_t i = 0; i < std::size(ids); ++i) {
        BookRecord b;
        b.id = ids[i];
        if (const DbStatus st = BookStore(e.db).FindBookById(b); !st || b.num < 1000)
            Die("book", st.reason);
        // The first six ids are lent, the next two bought and the last two returned. The groups do
        // not overlap, so each book's counters are moved by one kind of entry.
        if (i < 6)
            e.lent.push_back(b);
        else if (i < 8)
            e.bought.push_back(b);
        else
            e.returned.push_back(b.id);
    }
    std::printf("%s (from %s): %d books, %d members, %d loans; member %d on \"%s\" (%s, %d loan days)\n",
                qPrintable(e.path), info.fromCache ? "the cache" : "generated", books, members, loans, memberId,
                qPrintable(e.member.type.name),
                e.member.type.feeMode == MemTypeInfo::kCountCard ? "count card" : "monthly", e.member.type.loanDays);
    std::printf("cart: %zu returns, %zu loans, %zu purchases; paid %d yuan coupon + %.2f account + %.2f cash\n",
                e.returned.size(), e.lent.size(), e.bought.size(), kCouponValue, kAccount, kCash);
    // Comes last because it settles real carts and so needs the member, the books and both
    // connections in place.
    CheckSameWork();
}

void Teardown()
{
    Env& e = E();
    // Plain sqlite3_close would refuse while KeptRunner still holds statements. The v2 form lets
    // the connection live on until that Runner's destructor finalizes them at exit.
    sqlite3_close_v2(e.raw);  // the statements kept by the prepared-once arm go with it
    e.db.Close();
    Clock::Reset();
    QFile::remove(e.path);
}

template <typename F>
void Loop(benchmark::State& state, F settle)
{
    for (auto _ : state) {
        // Take may insert a whole batch of 500 carts, which would otherwise fall on one unlucky
        // iteration.
        state.PauseTiming();
        const Takings t = Take();
        state.ResumeTiming();
        if (!settle(t)) {
            // SkipWithError only marks the run as failed and does not leave the loop, so the break
            // has to follow.
            state.SkipWithError("a settlement failed");
            break;
        }
    }
}

} // namespace

// Setup comes before the benchmarks are registered, so the arms are compared on each run, whatever
// filter is given. Compare still uses both connections, so Teardown comes after it.
int main(int argc, char** argv)
{
    Setup();
    // Real time is reported because a commit spends part of its time waiting for the disk, which
    // processor time would leave out.
    benchmark::RegisterBenchmark("settle 10-entry cart/ours", [](benchmark::State& s) { Loop(s, SettleOurs); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("settle 10-entry cart/raw_sqlite",
                                 [](benchmark::State& s) { Loop(s, [](const Takings& t) { return SettleRaw(t, false); }); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("settle 10-entry cart/raw_sqlite_prepared_once",
                                 [](benchmark::State& s) {
                                     Loop(s, [](const Takings& t) { return RawSettle(KeptRunner(), BuildRaw(t)); });
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    Compare();
    Teardown();
    return 0;
}
