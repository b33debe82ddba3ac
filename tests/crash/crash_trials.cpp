// Crash trials: a child process runs one kind of write over and over on a
// copy of a generated database and is killed with SIGKILL after a random
// delay; the copy is then opened as start-up opens it (the write-ahead
// journal is recovered) and checked: the data check, and for each kind of
// write what its rows must agree on when the write is all or nothing.
//
//   crash_trials [--trials-per-op N] [--ops a,b,...] [--seed S] [--max-delay-ms D] [--keep]
//   crash_trials --op NAME --trial-seed S      replays one trial
//   crash_trials --child NAME FOLDER SEED      (the child, started by the driver)
//
// The child writes "ready" once its working set is read, then "ok" after
// each write it saw committed; what it acknowledged must be in the file.

#include "accounts/AccountStore.h"
#include "accounts/DepositStore.h"
#include "admin/DataCheckRules.h"
#include "app/Startup.h"
#include "catalogue/BookStore.h"
#include "catalogue/CatalogueImports.h"
#include "circulation/CounterLinkInstall.h"
#include "circulation/LoanStore.h"
#include "circulation/Settlement.h"
#include "db/DBLocal.h"
#include "membership/DepositRules.h"
#include "membership/MemTypeStore.h"
#include "membership/MemberAccountRules.h"
#include "membership/MemberEditRules.h"
#include "membership/MemberStore.h"
#include "membership/TopUpRules.h"
#include "platform/Workbook.h"
#include "queries/SaleQueryRules.h"
#include "session/AppState.h"
#include "session/SpreadsheetImport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <thread>

namespace {

// The values index kOpNames and enter TrialSeed, so a new order would change the seeds each kind
// of write gets. kOpCount must stay last, as it sizes the names and bounds the loops.
enum Op { kSettlement, kRegistration, kCancellation, kDepositFix, kTopUp, kSaleReturn, kImport, kOpCount };
// These names are the command-line spelling, the word passed to the child and the start of a
// trial's folder name. They stand in the order of Op.
const char* const kOpNames[kOpCount] = {"settlement", "registration", "cancellation", "deposit-correction",
                                        "top-up",     "sale-return",  "book-import"};

// Returns -1 for an unknown name; callers must test for that before they index kOpNames with the
// result.
int OpByName(const QString& name)
{
    for (int i = 0; i < kOpCount; ++i)
        if (name == QLatin1String(kOpNames[i]))
            return i;
    return -1;
}

constexpr int kOperId = 1;
// Titles of imported books begin with this: the sold counts an import sets
// have no sale rows behind them, and the data check says so.
const QString kImportTitle = QStringLiteral("IMP-");

// A top-up's bonus follows from what was paid, so that the checker can tell
// it from the ledger row (which books the payment only).
qint64 BonusCents(qint64 paidCents) { return paidCents >= 10000 ? paidCents / 10 : 0; }

// Ends the process with code 2, which keeps a broken set-up apart from the 1 that the driver
// returns for findings. In a child this counts as a normal exit, which RunTrial reports together
// with the text written to stderr here.
void Fail(const char* what, const QString& why)
{
    std::fprintf(stderr, "%s: %s\n", what, qPrintable(why));
    std::exit(2);
}

// --- reading the file -----------------------------------------------------

struct Reader {
    // Only a reference is held, so the connection must outlive the reader. A failing query ends
    // the process and does not become a finding, since nothing could be judged without its answer.
    CDBLocal& db;
    // Each row overwrites v, so a query without rows gives 0 and one with several rows gives the
    // last. It is meant for queries that yield one number.
    qint64 Int(const QString& sql, const QVariantList& values = {})
    {
        qint64 v = 0;
        if (db.ForEachRow(sql, values, [&v](const dbStatementRow& r) { v = r.Int64(0); }) != 0)
            Fail("query", db.LastError() + QStringLiteral(" in ") + sql);
        return v;
    }
    void Each(const QString& sql, const std::function<void(const dbStatementRow&)>& each, const QVariantList& values = {})
    {
        if (db.ForEachRow(sql, values, each) != 0)
            Fail("query", db.LastError() + QStringLiteral(" in ") + sql);
    }
};

// One member's row together with the sums of his deposits. Balances are in cents but deposits in
// yuan, so a comparison between the two has to multiply the deposit side by 100.
struct MemberState {
    qint64 balance = 0;   // cents
    int leftTimes = 0;
    int loanCount = 0;
    int status = 0;
    int typeId = 0;
    int feeMode = 0;
    qint64 held = 0;      // yuan in held deposits
    qint64 returned = 0;  // yuan paid back or kept from deposits
    int deposits = 0;     // rows
};

// The state of the file at one moment. Taken before the trials, its highest ids divide old rows
// from new ones: the checker treats each row with a greater id as written by the trial, which
// relies on ids that grow.
struct Snapshot {
    qint64 maxLedger = 0, maxLoan = 0, maxSale = 0, maxMember = 0, maxDeposit = 0, maxBook = 0, maxPublisher = 0;
    std::map<int, MemberState> members;
    QHash<int, int> openLoans;  // loan -> member
    QSet<int> unreturnedSales;
};

Snapshot ReadSnapshot(CDBLocal& db)
{
    Reader q{db};
    Snapshot s;
    // max() over an empty table is null; ifnull turns it into 0, so that each positive id then
    // counts as new.
    s.maxLedger = q.Int(QStringLiteral("select ifnull(max(ls_ID),0) from liushui"));
    s.maxLoan = q.Int(QStringLiteral("select ifnull(max(bookbor_lsh),0) from bookBrow"));
    s.maxSale = q.Int(QStringLiteral("select ifnull(max(bs_id),0) from BookSale"));
    s.maxMember = q.Int(QStringLiteral("select ifnull(max(mem_id),0) from member"));
    s.maxDeposit = q.Int(QStringLiteral("select ifnull(max(yj_id),0) from YaJin"));
    s.maxBook = q.Int(QStringLiteral("select ifnull(max(book_id),0) from bookInfo"));
    s.maxPublisher = q.Int(QStringLiteral("select ifnull(max(publish_id),0) from publisher"));
    // Balances are stored as decimals in yuan, so they are multiplied by 100 and rounded inside
    // the query: 12.34 becomes 1234, and later comparisons are exact. The left join keeps a member
    // whose type is missing, with fee mode 0. Deposits with state 0 count as held by their amount,
    // all others by the amount in yj_jet.
    q.Each(QStringLiteral("select m.mem_id, cast(round(ifnull(m.mem_zhye,0)*100) as integer), m.mem_leftTimes, m.mem_jycs, "
                          "m.mem_zhuangtai, m.mem_type_id, ifnull(t.mem_type_sfmoshi,0), "
                          "(select ifnull(sum(yj_je),0) from YaJin y where y.mem_id=m.mem_id and yj_zht=0), "
                          "(select ifnull(sum(yj_jet),0) from YaJin y where y.mem_id=m.mem_id and yj_zht<>0), "
                          "(select count(*) from YaJin y where y.mem_id=m.mem_id) "
                          "from member m left join membertype t on t.mem_type_id=m.mem_type_id"),
           [&s](const dbStatementRow& r) {
               MemberState& m = s.members[r.Int(0)];
               m.balance = r.Int64(1);
               m.leftTimes = r.Int(2);
               m.loanCount = r.Int(3);
               m.status = r.Int(4);
               m.typeId = r.Int(5);
               m.feeMode = r.Int(6);
               m.held = r.Int64(7);
               m.returned = r.Int64(8);
               m.deposits = r.Int(9);
           });
    // A state above 1 means the loan is still open; the settlement check uses the opposite test,
    // at most 1, for a closed one.
    q.Each(QStringLiteral("select bookbor_lsh, bookbor_dzid from bookBrow where bookbor_bookstau>1"),
           [&s](const dbStatementRow& r) { s.openLoans.insert(r.Int(0), r.Int(1)); });
    q.Each(QStringLiteral("select bs_id from BookSale where bs_zht=0"),
           [&s](const dbStatementRow& r) { s.unreturnedSales.insert(r.Int(0)); });
    return s;
}

// Opens the data folder's file as start-up does (a hot journal is recovered here).
void OpenAsStartup(const QString& folder, CDBLocal& db)
{
    // The folder has to be set first, because the database path asked for in the next statement
    // follows from it.
    App::SetProgramFolder(folder);
    if (const DbStatus st = Startup::PrepareDatabase(db, App::DatabasePath(), App::Cfg()); !st)
        Fail("open", st.reason);
}

// --- the generated database -------------------------------------------------

constexpr int kMembersPerType = 100;
// More books than the loans below need: the last borrower takes numbers 298 and 299, so no book is
// lent twice in the generated file.
constexpr int kBooks = 400;
constexpr int kMembersWithLoans = 150;

// Builds the file that all trials copy, through the same stores and rules the child uses and not
// by raw SQL. Types come first, then members, publishers and books, and last the carts, since each
// step needs the records of the ones before.
void Generate(const QString& folder)
{
    CDBLocal db;
    OpenAsStartup(folder, db);
    App::SetDb(&db);
    QList<MemTypeInfo> types;
    // Type 0 is a count card with a deposit of 100 and a fee of 30 yuan, type 1 is monthly with
    // 200 and 50, and type 2 asks for neither. The last one covers registrations that book no
    // money at all.
    for (int i = 0; i < 3; ++i) {
        MemTypeInfo t;
        t.name = QStringLiteral("类型%1").arg(i);
        t.validMonths = 12;
        t.feeMode = i == 0 ? MemTypeInfo::kCountCard : MemTypeInfo::kMonthly;
        t.totalCount = 100000;
        t.deposit = Money::FromYuan(i == 2 ? 0 : 100 * (i + 1));
        t.fee = Money::FromYuan(i == 2 ? 0 : 30 + i * 20);
        t.bookLimit = 1000;
        t.loanDays = 30;
        t.renewals = 3;
        if (const DbStatus st = MemTypeStore(db).AddMemType(t); !st)
            Fail("type", st.reason);
        types << t;
    }
    MemberEditRules edit(db);
    QList<MemberInfo> members;
    // Three hundred members, with the types taking turns by i % 3, so the first member holds a
    // count card.
    for (int i = 0; i < 3 * kMembersPerType; ++i) {
        MemberForm form;
        form.type = types[i % 3];
        form.cardNo = QStringLiteral("M%1").arg(i, 5, 10, QLatin1Char('0'));
        form.name = QStringLiteral("会员%1").arg(i);
        form.phone = QStringLiteral("1390000%1").arg(i, 4, 10, QLatin1Char('0'));
        form.birth = QDate(1990, 1, 1);
        const Outcome<MemberInfo> out = edit.Register(edit.NewMember(form, kOperId));
        if (!out.done)
            Fail("member", out.notices.value(0).text);
        members << out.record;
        // The 200 yuan give later settlements an account to pay from and cancellations a balance
        // to refund.
        if (!TopUpRules(db).TopUp(out.record, Money::FromYuan(200), Money(), kOperId).done)
            Fail("top-up", QStringLiteral("base"));
    }
    for (int i = 0; i < 5; ++i) {
        Publisher pub;
        pub.name = QStringLiteral("出版社%1").arg(i);
        if (!ReferenceStore(db).FindOrAddPublisher(pub))
            Fail("publisher", db.LastError());
    }
    QList<BookRecord> books;
    for (int i = 0; i < kBooks; ++i) {
        BookRecord b;
        b.name = QStringLiteral("图书%1").arg(i);
        b.isbn = QStringLiteral("978%1").arg(i, 10, 10, QLatin1Char('0'));
        b.num = 30;
        b.dingjia = Money::FromYuan(10 + i % 40);
        if (const DbStatus st = BookStore(db).InsertBook(b); !st)
            Fail("book", st.reason);
        books << b;
    }
    // the first members borrow two books and buy one or two
    for (int i = 0; i < kMembersWithLoans; ++i) {
        MemberCart cart;
        if (const DbStatus st = MemberStore(db).LoadMemberCartById(members[i].id, cart); !st)
            Fail("cart", st.reason);
        cart.entries << CartEntry::Borrow(books[(2 * i) % kBooks]) << CartEntry::Borrow(books[(2 * i + 1) % kBooks]);
        // Stepping by 7 spreads the sales over the catalogue. An even i buys one copy and an odd i
        // two, and the cash equals the charge, so the account balances stay at 200 yuan.
        const BookRecord& sold = books[(7 * i + 3) % kBooks];
        cart.entries << CartEntry::Buy(sold, 1 + i % 2, sold.dingjia.Times(1 + i % 2));
        SettlementPayment pay;
        pay.cash = sold.dingjia.Times(1 + i % 2);
        const Outcome<Settlement::Taken> out = Settlement(db).Settle(cart, pay, kOperId, QStringLiteral("admin"));
        if (!out.done)
            Fail("settle", out.notices.value(0).text);
    }
    // The generated file must pass the data check without a finding; otherwise each trial would
    // report the same old fault as if the kill had caused it.
    QList<DataFinding> findings;
    if (const DbStatus st = DataCheckStore(db).Check(findings); !st || !findings.isEmpty())
        Fail("generated file", st ? DataCheckRules::Report(findings).join(u'\n') : st.reason);
    // db is a local object, so the application's pointer to it is cleared before it goes away.
    App::SetDb(nullptr);
    db.Close();  // the last connection: the journal goes into the file
}

// --- the child ----------------------------------------------------------------

void Say(const char* line)
{
    const size_t n = std::strlen(line);
    // write() hands the line to the pipe at once. A stdio buffer would die with the process, and
    // writes already acknowledged would then be missing from the driver's count.
    if (::write(STDOUT_FILENO, line, n) != ssize_t(n))
        std::exit(3);
}

// The work of the child process, one method for each kind of write. Each method reads its working
// set, says "ready", and then performs writes one after another, reporting each. The random
// choices come from the trial seed, while the moment of the kill is the driver's matter.
struct Child {
    CDBLocal& db;
    std::mt19937_64 rng;
    // Both ends are included and lo must not exceed hi, so a call with size() - 1 needs a list
    // that is not empty.
    int Rand(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    // This is called after the rule has returned, so the kill can fall between the commit and the
    // line. The number of "ok" lines is therefore a lower bound for what the file holds.
    void Result(bool done) { Say(done ? "ok\n" : "no\n"); }

    // extra is pasted into the query as further conditions and so has to begin with "and".
    QList<int> ActiveMembers(const QString& extra = QString())
    {
        QList<int> ids;
        Reader{db}.Each(QStringLiteral("select mem_id from member where mem_zhuangtai=0 %1 order by mem_id").arg(extra),
                        [&ids](const dbStatementRow& r) { ids << r.Int(0); });
        return ids;
    }

    [[noreturn]] void Settlements()
    {
        const QList<int> members = ActiveMembers();
        QList<BookRecord> books;
        if (const DbStatus st = BookStore(db).LoadBookList(books, QStringLiteral("select * from bookView order by id")); !st)
            Fail("books", st.reason);
        Say("ready\n");
        for (;;) {
            // The cart is loaded afresh in each round, because an earlier settlement may have
            // changed this member's row.
            MemberCart cart;
            const int memberId = members[Rand(0, int(members.size()) - 1)];
            if (const DbStatus st = MemberStore(db).LoadMemberCartById(memberId, cart); !st)
                Fail("cart", st.reason);
            QList<LoanInfo> open;
            if (const DbStatus st = LoanStore(db).ListLoansWhere(
                    open, QStringLiteral("bookbor_dzid=? and bookbor_bookstau>1 order by bookbor_lsh"), {memberId});
                !st)
                Fail("loans", st.reason);
            // Sums the purchases only. Neither the loan nor the return adds to it, so the checker
            // can set the new sale rows against the money paid.
            Money total;
            // one loan, one or two purchases, maybe a return: each cart writes one ledger row
            cart.entries << CartEntry::Borrow(books[Rand(0, int(books.size()) - 1)]);
            for (int n = Rand(1, 2); n > 0; --n) {
                const BookRecord& b = books[Rand(0, int(books.size()) - 1)];
                const Money charge = Money::FromYuan(Rand(1, 60));
                cart.entries << CartEntry::Buy(b, 1, charge);
                total += charge;
            }
            // With a loan open, about half the carts also return one.
            if (!open.isEmpty() && Rand(0, 1) == 1) {
                LoanInfo back = open[Rand(0, int(open.size()) - 1)];
                // Clearing the fee keeps the return free of charge, and total remains the whole
                // amount due.
                back.fee = Money();
                // The upper bound is the size itself, so the return may stand before, between or
                // behind the other entries.
                cart.entries.insert(Rand(0, int(cart.entries.size())), CartEntry::Return(back));
            }
            Money balance;
            static_cast<void>(AccountStore(db).ReadBalance(memberId, balance));
            SettlementPayment pay;
            // The account pays a random part in whole yuan, but no more than it holds; cash covers
            // the rest. With a balance of 37.50, a total of 42 and a draw of 40, the account gives
            // 37 and cash 5.
            pay.account = std::min(balance.CutToYuan(), Money::FromYuan(Rand(0, int(total.WholeYuan()))));
            pay.cash = total - pay.account;
            Result(Settlement(db).Settle(cart, pay, kOperId, QStringLiteral("admin")).done);
        }
    }

    // Registers new members without end. The card number joins the trial seed and a counter, so it
    // repeats neither within the trial nor among the generated cards, which start with M.
    [[noreturn]] void Registrations(qint64 seed)
    {
        QList<MemTypeInfo> types;
        if (const DbStatus st = MemTypeStore(db).LoadMemTypes(types); !st || types.isEmpty())
            Fail("types", st.reason);
        MemberEditRules edit(db);
        Say("ready\n");
        // Inside the two tests below, n names a Notice and hides this counter.
        for (int n = 0;; ++n) {
            MemberForm form;
            form.type = types[Rand(0, int(types.size()) - 1)];
            form.cardNo = QStringLiteral("R%1-%2").arg(seed).arg(n);
            form.name = QStringLiteral("新会员%1").arg(n);
            form.phone = QStringLiteral("138%1").arg(Rand(10000000, 99999999));
            form.birth = QDate(2000, 1, 1).addDays(Rand(0, 3000));
            // the password hash is slow by design: few passwords, many registrations
            form.password = Rand(0, 7) == 0 ? QStringLiteral("pw%1").arg(n) : QString();
            form.confirm = form.password;
            // The form is built to be valid, so a complaint here means the trial itself is wrong
            // and ends the child.
            if (const Notice n = MemberEditRules::CheckForm(form); !n.Empty())
                Fail("form", n.text);
            // Phone numbers are drawn at random and may repeat, so a duplicate is an ordinary
            // refusal: it is reported as "no" and the loop goes on.
            if (const Notice n = edit.CheckDuplicate(form); !n.Empty()) {
                Result(false);
                continue;
            }
            Result(edit.Register(edit.NewMember(form, kOperId)).done);
        }
    }

    // Cancels each suitable member once and then returns, because a cancelled member cannot serve
    // again. This kind of write can therefore run out before the kill.
    void Cancellations()
    {
        // Members with open loans are left out, and a balance above zero is needed because the
        // partial refund is drawn from 1 cent up to the balance.
        QList<int> members = ActiveMembers(QStringLiteral(
            "and mem_id not in (select bookbor_dzid from bookBrow where bookbor_bookstau>1) and mem_zhye>0"));
        std::shuffle(members.begin(), members.end(), rng);
        MemberAccountRules rules(db);
        Say("ready\n");
        for (const int id : members) {
            if (const Notice n = rules.CheckCancel(id); !n.Empty())
                Fail("check", n.text);
            const MemberAccountRules::CancelView view = rules.ReadForCancel(id);
            MemberAccountRules::CancelForm form;
            // the whole balance, or part of it; the deposit as proposed or less
            form.balanceRefund = Rand(0, 1) ? view.balance : Money::FromCents(Rand(1, int(view.balance.Cents())));
            // Three times in four the proposed deposit is refunded. Otherwise it is cut to whole
            // yuan and perhaps lowered by one, which for a type without a deposit gives -1 and
            // explains the clamp that follows.
            form.depositRefund = Rand(0, 3) ? view.depositRefund : view.depositRefund.CutToYuan() - Money::FromYuan(Rand(0, 1));
            if (form.depositRefund < Money())
                form.depositRefund = Money();
            form.remark = QStringLiteral("注销");
            Result(rules.Cancel(id, form, kOperId).done);
        }
    }

    [[noreturn]] void DepositFixes()
    {
        DepositRules rules(db);
        const Outcome<QList<YaJinInfo>> held = rules.Load();
        if (!held.done || held.record.isEmpty())
            Fail("deposits", held.notices.value(0).text);
        // Remembers what each deposit currently holds, so that the next correction can be made to
        // differ from it.
        QHash<int, qint64> amounts;
        for (const YaJinInfo& d : held.record)
            amounts.insert(d.id, d.amount.WholeYuan());
        const QList<int> ids = amounts.keys();
        Say("ready\n");
        for (;;) {
            const int id = ids[Rand(0, int(ids.size()) - 1)];
            int amount = Rand(0, 500);
            // Moving to the neighbouring amount makes each correction a real change: a draw of 100
            // for a deposit of 100 becomes 101. The checker counts one ledger row for each
            // acknowledged correction and relies on this.
            if (amount == amounts.value(id))
                ++amount;
            const Outcome<YaJinInfo> out = rules.Correct(id, amount, kOperId);
            // After a refusal the remembered amount stays as it was, in step with the file.
            if (out.done)
                amounts[id] = amount;
            Result(out.done);
        }
    }

    [[noreturn]] void TopUps()
    {
        QList<MemberInfo> members;
        if (const DbStatus st = MemberStore(db).LoadMembersWhere(
                QStringLiteral("select * from member where mem_zhuangtai=0 order by mem_id"), {}, members);
            !st)
            Fail("members", st.reason);
        TopUpRules rules(db);
        Say("ready\n");
        for (;;) {
            const MemberInfo& m = members[Rand(0, int(members.size()) - 1)];
            // now and then a correction below zero, some of which would leave a debt
            const Money paid = Money::FromCents(Rand(0, 9) == 0 ? -Rand(1, 30000) : Rand(1, 40000));
            // The bonus follows from the payment: 250.00 paid gives 25.00 extra, while 99.99 or a
            // negative correction gives none. The checker repeats this calculation from the ledger
            // row alone.
            Result(rules.TopUp(m, paid, Money::FromCents(BonusCents(paid.Cents())), kOperId).done);
        }
    }

    // Returns each unreturned sale once, in random order, and then comes back to RunChild when the
    // list is used up.
    void SaleReturns()
    {
        SaleQueryRules rules(db);
        SaleQueryRules::Filter filter;
        filter.hideReturned = true;
        const Outcome<QList<SaleInfo>> sales = rules.Run(filter);
        if (!sales.done || sales.record.isEmpty())
            Fail("sales", sales.notices.value(0).text);
        QList<SaleInfo> list = sales.record;
        std::shuffle(list.begin(), list.end(), rng);
        Say("ready\n");
        for (const SaleInfo& s : list) {
            if (const Notice n = SaleQueryRules::CheckReturn(&s); !n.Empty())
                Fail("return", n.text);
            // The refund runs from nothing to the full price, both included. A refund of zero is a
            // case of its own, since it leaves a returned sale without a ledger row.
            const Money refund = Money::FromCents(Rand(0, int(s.amount.Cents())));
            Result(rules.Return(s, refund, QStringLiteral("退货"), kOperId, QDateTime::currentDateTime()).done);
        }
    }

    // Writes one workbook after another, reads it back and imports it. The files stay in the trial
    // folder, because the checker compares the stored books with them.
    [[noreturn]] void Imports(const QString& folder, qint64 seed)
    {
        QStringList publishers;
        Reader{db}.Each(QStringLiteral("select publish_mc from publisher"),
                        [&publishers](const dbStatementRow& r) { publishers << r.Text(0); });
        Say("ready\n");
        for (int i = 0;; ++i) {
            // The number i appears both in the file name and in each title, which is how the
            // checker finds the sheet a book came from.
            const QString path = folder + QStringLiteral("import-%1.xlsx").arg(i);
            auto writer = Workbook::NewWriter(path);
            writer->AddSheet(QStringLiteral("图书"));
            const bool barcodes = Rand(0, 1) == 1;
            // The order of these headings fixes the column numbers 0 to 6 used for the cells
            // below; the optional barcode column follows as 7.
            QStringList titles{QStringLiteral("图书名称"), QStringLiteral("ISBN"), QStringLiteral("作者"),
                               QStringLiteral("定价"),     QStringLiteral("出版社"), QStringLiteral("卖出"),
                               QStringLiteral("总册数")};
            if (barcodes)
                titles << QStringLiteral("自编条码");
            for (int c = 0; c < titles.size(); ++c)
                writer->Text(0, c, titles[c]);
            // half of them longer than one batch
            const int rows = Rand(0, 1) == 0 ? Rand(501, 2500) : Rand(20, 400);
            for (int r = 1; r <= rows; ++r) {
                // The title carries seed, file number and row number, in the form the checker's
                // pattern takes apart again.
                writer->Text(r, 0, QStringLiteral("%1%2-%3-%4").arg(kImportTitle).arg(seed).arg(i).arg(r));
                writer->Text(r, 1, QStringLiteral("978%1").arg(Rand(0, 999999999)));
                writer->Text(r, 2, QStringLiteral("作者%1").arg(Rand(0, 99)));
                writer->Number(r, 3, Rand(100, 9999) / 100.0);
                // new publishers, shared by a few rows, and known ones
                const QString pub = Rand(0, 2) == 0 && !publishers.isEmpty()
                    ? publishers[Rand(0, int(publishers.size()) - 1)]
                    : QStringLiteral("社%1-%2-%3").arg(seed).arg(i).arg(r / 7);
                // r / 7 is a whole-number division: rows 1 to 6 share one new publisher and rows 7
                // to 13 the next, so a publisher may be created by one row and used by others.
                writer->Text(r, 4, pub);
                writer->Number(r, 5, Rand(0, 3));
                // At least 3 copies against at most 3 sold, so a row never claims more sales than
                // copies.
                writer->Number(r, 6, Rand(3, 9));
                if (barcodes)
                    writer->Text(r, 7, QStringLiteral("C%1-%2-%3").arg(seed).arg(i).arg(r));
            }
            QString error;
            if (!writer->Save(error))
                Fail("sheet", error);
            QList<Workbook::Sheet> sheets;
            if (!Workbook::Read(path, sheets, error) || sheets.isEmpty())
                Fail("sheet", error);
            const QStringList read = SpreadsheetImport::Titles(sheets[0]);
            if (const Notice n = CatalogueImports::MissingBookColumns(read); !n.Empty())
                Fail("columns", n.text);
            // Nothing sets this flag, so an import ends by itself or with the kill.
            const std::atomic<bool> stop{false};
            const SpreadsheetImport::Summary sum = SpreadsheetImport::Run(path, sheets[0], App::DatabasePath(),
                                                                          &CatalogueImports::StoreBook, stop);
            // A file is acknowledged only if there was no database error and all its rows were
            // stored. An import that stored a part says "no", and the checker may not demand it
            // whole.
            Result(sum.databaseError.isEmpty() && sum.stored == rows);
        }
    }
};

// Opens the trial's copy and hands over to the loop for op. It does not return: the process ends
// by the kill, or through Fail or Say when something goes wrong.
int RunChild(int op, const QString& folder, qint64 seed)
{
    CDBLocal db;
    OpenAsStartup(folder, db);
    App::SetDb(&db);
    InstallCounterLink();
    Child child{db, std::mt19937_64(quint64(seed))};
    // The cases without a break call methods marked noreturn, so control cannot fall into the next
    // case. Only cancellations and sale returns come back, which is why they have one.
    switch (op) {
    case kSettlement: child.Settlements();
    case kRegistration: child.Registrations(seed);
    case kCancellation: child.Cancellations(); break;
    case kDepositFix: child.DepositFixes();
    case kTopUp: child.TopUps();
    case kSaleReturn: child.SaleReturns(); break;
    case kImport: child.Imports(folder, seed);
    default: break;
    }
    Say("exhausted\n");
    // the work ran out: wait for the kill all the same
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}

// --- the checks -----------------------------------------------------------------

struct Checker {
    // Compares the file after a trial with the snapshot taken before it. Each method covers one
    // kind of write and recomputes from several tables what one complete write must have left in
    // all of them. Deviations are collected, so one run can show several. base must describe the
    // file this copy was made from.
    CDBLocal& db;
    const Snapshot& base;
    QStringList findings;
    int storedInPart = 0;  // import files the kill cut between two batches
    // The initializer uses db, which is declared earlier and is thus already bound.
    Reader q{db};

    void Finding(const QString& text) { findings << text; }

    // Amounts are in cents, whatever unit the column has.
    struct LedgerRow {
        int id, member, action;
        qint64 cash, account, coupon;
        QString memo;
    };
    QList<LedgerRow> NewLedger()
    {
        QList<LedgerRow> rows;
        // A row without a member gets -1, which is no member's id. Cash and account are decimals
        // in yuan and are rounded to cents, while the coupon value is multiplied by 100 without
        // rounding.
        q.Each(QStringLiteral("select ls_ID, ifnull(mem_id,-1), action, cast(round(ifnull(xianjin,0)*100) as integer), "
                              "cast(round(ifnull(zhanghu,0)*100) as integer), ifnull(daijinquan,0)*100, ifnull(memo,'') "
                              "from liushui where ls_ID>? order by ls_ID"),
               [&rows](const dbStatementRow& r) {
                   rows.append({r.Int(0), r.Int(1), r.Int(2), r.Int64(3), r.Int64(4), r.Int64(5), r.Text(6)});
               },
               {base.maxLedger});
        return rows;
    }
    // A trial performs one kind of write, so a ledger row of another action cannot belong to it.
    void OnlyActions(const QList<LedgerRow>& rows, QSet<int> allowed)
    {
        for (const LedgerRow& r : rows)
            if (!allowed.contains(r.action))
                Finding(QStringLiteral("ledger row %1 of action %2 written by this operation").arg(r.id).arg(r.action));
    }
    // Finding more than was acknowledged is allowed, because a write can commit just before the
    // kill stops its "ok". With 12 acknowledged, 13 in the file are fine and 11 are a finding.
    void Acknowledged(int acked, qint64 found, const char* what)
    {
        if (found < acked)
            Finding(QStringLiteral("%1 %2 acknowledged, %3 in the file").arg(acked).arg(QLatin1String(what)).arg(found));
    }

    void DataCheck(bool importTrial)
    {
        QList<DataFinding> out;
        if (const DbStatus st = DataCheckStore(db).Check(out); !st) {
            Finding(QStringLiteral("data check failed: ") + st.reason);
            return;
        }
        // Each affected row becomes a finding of its own, so the reported number counts rows and
        // not kinds of fault.
        for (const DataFinding& f : out)
            for (const QString& row : f.rows) {
                // an import sets the sold count of its books without sale rows
                if (importTrial && f.kind == DataFinding::kCopiesSold && row.startsWith(QStringLiteral("《") + kImportTitle))
                    continue;
                Finding(DataCheckRules::Sentence(f.kind) + QStringLiteral(": ") + row);
            }
    }

    // Sets three records of the same carts against each other for each member: the ledger rows,
    // the loan and sale rows, and the member's own counters and balance. A settlement cut in two
    // would leave at least two of them in disagreement.
    void Settlements(int acked)
    {
        const Snapshot now = ReadSnapshot(db);
        const QList<LedgerRow> rows = NewLedger();
        OnlyActions(rows, {LedgerAction::kConsume});
        struct Sums {
            int carts = 0, borrows = 0, buys = 0, returns = 0;
            qint64 paid = 0, account = 0;
        };
        QHash<int, Sums> per;
        for (const LedgerRow& r : rows) {
            Sums& s = per[r.member];
            ++s.carts;
            // The ledger memo is the only place where a cart's entries are listed, so they are
            // counted by their words. The generated titles are 图书 and a number and contain none of
            // the three words, so a title adds no hit.
            s.borrows += int(r.memo.count(QStringLiteral("借书")));
            s.buys += int(r.memo.count(QStringLiteral("买书")));
            s.returns += int(r.memo.count(QStringLiteral("还书")));
            s.paid += r.cash + r.account + r.coupon;
            s.account += r.account;
        }
        QHash<int, int> loans, sales;
        QHash<int, qint64> charged;
        // Only loans above the old highest id are counted, grouped by member.
        q.Each(QStringLiteral("select bookbor_dzid, count(*) from bookBrow where bookbor_lsh>? group by bookbor_dzid"),
               [&loans](const dbStatementRow& r) { loans[r.Int(0)] = r.Int(1); }, {base.maxLoan});
        q.Each(QStringLiteral("select mem_id, count(*), cast(round(sum(bs_sprice)*100) as integer) from BookSale where "
                              "bs_id>? group by mem_id"),
               [&](const dbStatementRow& r) {
                   sales[r.Int(0)] = r.Int(1);
                   charged[r.Int(0)] = r.Int64(2);
               },
               {base.maxSale});
        // returned: loans open before the trial, and loans made in it, now closed
        QHash<int, int> returned;
        for (auto it = base.openLoans.begin(); it != base.openLoans.end(); ++it)
            if (!now.openLoans.contains(it.key()))
                ++returned[it.value()];
        // The loop above sees only loans that were open at the start; this adds those both made
        // and closed during the trial. The two sets do not overlap, so no return is counted twice.
        q.Each(QStringLiteral("select bookbor_dzid, count(*) from bookBrow where bookbor_lsh>? and bookbor_bookstau<=1 "
                              "group by bookbor_dzid"),
               [&returned](const dbStatementRow& r) { returned[r.Int(0)] += r.Int(1); }, {base.maxLoan});
        // Walks the members of the old snapshot. at() throws if one is gone, which relies on
        // settlements not deleting members.
        for (const auto& [id, before] : base.members) {
            const MemberState& after = now.members.at(id);
            // A member without a cart gets a Sums of zeros, so the tests below also prove that he
            // was left alone.
            const Sums s = per.value(id);
            const QString who = QStringLiteral("member %1: ").arg(id);
            if (loans.value(id) != s.borrows)
                Finding(who + QStringLiteral("%1 new loans, the ledger books %2").arg(loans.value(id)).arg(s.borrows));
            if (sales.value(id) != s.buys)
                Finding(who + QStringLiteral("%1 new sale rows, the ledger books %2").arg(sales.value(id)).arg(s.buys));
            if (returned.value(id) != s.returns)
                Finding(who + QStringLiteral("%1 loans returned, the ledger books %2").arg(returned.value(id)).arg(s.returns));
            if (charged.value(id) != s.paid)
                Finding(who + QStringLiteral("sales of %1 cents, paid %2").arg(charged.value(id)).arg(s.paid));
            // Only the account part may move the balance: 20000 cents falling to 16300 needs
            // ledger rows that take 3700 from the account.
            if (before.balance - after.balance != s.account)
                Finding(who + QStringLiteral("balance %1 -> %2 cents, the ledger takes %3")
                                  .arg(before.balance).arg(after.balance).arg(s.account));
            // The counter goes up with each new loan and does not go down with a return.
            if (after.loanCount - before.loanCount != loans.value(id))
                Finding(who + QStringLiteral("loan count moved by %1 for %2 loans")
                                  .arg(after.loanCount - before.loanCount).arg(loans.value(id)));
            // A count card is charged once for each cart, however many books are in it; other fee
            // modes must leave the counter untouched.
            const int uses = before.feeMode == MemTypeInfo::kCountCard ? s.carts : 0;
            if (before.leftTimes - after.leftTimes != uses)
                Finding(who + QStringLiteral("count card used %1 times for %2 carts").arg(before.leftTimes - after.leftTimes).arg(uses));
        }
        Acknowledged(acked, rows.size(), "settlements");
    }

    // Looks at a registration from both sides: the money rows must belong to a member created
    // here, and each new member must have exactly the money rows that his type asks for.
    void Registrations(int acked)
    {
        const Snapshot now = ReadSnapshot(db);
        const QList<LedgerRow> rows = NewLedger();
        OnlyActions(rows, {LedgerAction::kFee, LedgerAction::kDeposit});
        QHash<int, QList<LedgerRow>> per;
        for (const LedgerRow& r : rows) {
            if (r.member <= base.maxMember || !now.members.count(r.member))
                Finding(QStringLiteral("ledger row %1 of member %2, who was not registered here").arg(r.id).arg(r.member));
            per[r.member] << r;
        }
        // Finds new deposits that belong to an old member, or to one who does not exist because
        // his own row was lost.
        q.Each(QStringLiteral("select yj_id, mem_id from YaJin where yj_id>? and (mem_id<=? or mem_id not in (select mem_id "
                              "from member))"),
               [this](const dbStatementRow& r) {
                   Finding(QStringLiteral("deposit %1 of member %2, who was not registered here").arg(r.Int(0)).arg(r.Int(1)));
               },
               {base.maxDeposit, base.maxMember});
        int registered = 0;
        // The left join keeps a new member even if his type cannot be found, so he is still
        // counted and compared.
        q.Each(QStringLiteral("select m.mem_id, m.mem_huifei, m.mem_yaJin, t.mem_type_huifei, t.mem_type_yajin from member m "
                              "left join membertype t on t.mem_type_id=m.mem_type_id where m.mem_id>?"),
               [&](const dbStatementRow& r) {
                   ++registered;
                   const int id = r.Int(0);
                   const QString who = QStringLiteral("new member %1: ").arg(id);
                   const MemberState& m = now.members.at(id);
                   if (r.Int(1) != r.Int(3) || r.Int(2) != r.Int(4))
                       Finding(who + QStringLiteral("fee/deposit %1/%2 against the type's %3/%4")
                                         .arg(r.Int(1)).arg(r.Int(2)).arg(r.Int(3)).arg(r.Int(4)));
                   qint64 fee = 0, deposit = 0;
                   int fees = 0;
                   for (const LedgerRow& l : per.value(id)) {
                       if (l.action == LedgerAction::kFee) {
                           ++fees;
                           // Rows of any action other than the fee are summed as deposit;
                           // OnlyActions has already reported those that are neither.
                           fee += l.cash;
                       } else {
                           deposit += l.cash;
                       }
                   }
                   // a ledger row of nothing is not written
                   if (fees != (r.Int(1) > 0 ? 1 : 0) || fee != qint64(r.Int(1)) * 100)
                       Finding(who + QStringLiteral("%1 fee rows of %2 cents for a fee of %3 yuan").arg(fees).arg(fee).arg(r.Int(1)));
                   // There is always one deposit row, even when the type asks for nothing. A
                   // deposit of 100 yuan needs 10000 cents in the ledger.
                   if (m.deposits != 1 || m.held != r.Int(2) || deposit != m.held * 100)
                       Finding(who + QStringLiteral("%1 deposits holding %2 yuan, booked %3 cents, type asks %4 yuan")
                                         .arg(m.deposits).arg(m.held).arg(deposit).arg(r.Int(2)));
               },
               {base.maxMember});
        // Registering somebody must not touch the balance or deposits of those who were there
        // before.
        for (const auto& [id, before] : base.members) {
            const MemberState& after = now.members.at(id);
            if (after.balance != before.balance || after.held != before.held || after.deposits != before.deposits)
                Finding(QStringLiteral("member %1 changed by a registration").arg(id));
        }
        // Members are counted here and not ledger rows, because a type without fee and deposit
        // writes none.
        Acknowledged(acked, registered, "registrations");
    }

    // Divides the old members into those cancelled during the trial, whose payout must be booked,
    // and all others, who must be unchanged.
    void Cancellations(int acked)
    {
        const Snapshot now = ReadSnapshot(db);
        const QList<LedgerRow> rows = NewLedger();
        OnlyActions(rows, {LedgerAction::kRefund});
        QHash<int, QList<LedgerRow>> per;
        for (const LedgerRow& r : rows)
            per[r.member] << r;
        int cancelled = 0;
        for (const auto& [id, before] : base.members) {
            const MemberState& after = now.members.at(id);
            const QString who = QStringLiteral("member %1: ").arg(id);
            const QList<LedgerRow> mine = per.value(id);
            if (before.status != MemberStatus::kCancelled && after.status == MemberStatus::kCancelled) {
                ++cancelled;
                // What left the till, in cents: the deposit paid back plus the drop in the
                // balance. A deposit of 100 yuan and a balance going from 20000 to 0 make 30000,
                // and the single refund row must show that sum.
                const qint64 paidOut = (after.returned - before.returned) * 100 + (before.balance - after.balance);
                // mine[0] is read only when there is exactly one row, since the size is tested
                // first.
                if (mine.size() != 1 || mine[0].cash != paidOut)
                    Finding(who + QStringLiteral("cancelled, %1 refund rows for %2 cents paid out").arg(mine.size()).arg(paidOut));
                // The deposit row stays in the table with another state, so the held sum falls to
                // 0 while the number of rows is unchanged.
                if (after.held != 0 || after.deposits != before.deposits)
                    Finding(who + QStringLiteral("cancelled but still holds a deposit of %1").arg(after.held));
                // A rest above zero is allowed, as the child sometimes refunds only part of the
                // balance.
                if (after.balance < 0 || after.balance > before.balance)
                    Finding(who + QStringLiteral("balance %1 -> %2 cents").arg(before.balance).arg(after.balance));
            } else if (!mine.isEmpty() || after.balance != before.balance || after.held != before.held
                       || after.returned != before.returned || after.status != before.status) {
                Finding(who + QStringLiteral("not cancelled, yet %1 refund rows, balance %2 -> %3, deposit %4 -> %5")
                                  .arg(mine.size()).arg(before.balance).arg(after.balance).arg(before.held).arg(after.held));
            }
        }
        Acknowledged(acked, cancelled, "cancellations");
    }

    // The ledger books the difference of each correction, so the sum over a member must equal his
    // net change. Going from 100 to 150 and on to 120 books +5000 and -3000 cents, and 2000
    // matches the 20 yuan gained.
    void DepositFixes(int acked)
    {
        const Snapshot now = ReadSnapshot(db);
        const QList<LedgerRow> rows = NewLedger();
        OnlyActions(rows, {LedgerAction::kDeposit});
        QHash<int, qint64> booked;
        for (const LedgerRow& r : rows)
            booked[r.member] += r.cash;
        for (const auto& [id, before] : base.members) {
            const MemberState& after = now.members.at(id);
            if ((after.held - before.held) * 100 != booked.value(id) || after.returned != before.returned
                || after.deposits != before.deposits)
                Finding(QStringLiteral("member %1: deposit %2 -> %3 yuan, the ledger books %4 cents")
                            .arg(id).arg(before.held).arg(after.held).arg(booked.value(id)));
        }
        Acknowledged(acked, rows.size(), "corrections");
    }

    void TopUps(int acked)
    {
        const Snapshot now = ReadSnapshot(db);
        const QList<LedgerRow> rows = NewLedger();
        OnlyActions(rows, {LedgerAction::kTopUp});
        QHash<int, qint64> booked;
        // The bonus is worked out for each row and not for the sum: two payments of 60.00 earn
        // none, although together they pass the 100.00 limit.
        for (const LedgerRow& r : rows)
            booked[r.member] += r.cash + BonusCents(r.cash);
        for (const auto& [id, before] : base.members) {
            const MemberState& after = now.members.at(id);
            if (after.balance - before.balance != booked.value(id))
                Finding(QStringLiteral("member %1: balance %2 -> %3 cents, the ledger adds %4")
                            .arg(id).arg(before.balance).arg(after.balance).arg(booked.value(id)));
        }
        Acknowledged(acked, rows.size(), "top-ups");
    }

    // For each member, the number and the sum of refunds in the sale rows must match the ledger.
    // Sales already returned before the trial are skipped.
    void SaleReturns(int acked)
    {
        const Snapshot now = ReadSnapshot(db);
        const QList<LedgerRow> rows = NewLedger();
        OnlyActions(rows, {LedgerAction::kRefund});
        QHash<int, int> refunds;
        QHash<int, qint64> refunded;
        for (const LedgerRow& r : rows) {
            ++refunds[r.member];
            refunded[r.member] += r.cash;
        }
        QHash<int, int> returns;
        QHash<int, qint64> given;
        int total = 0;
        q.Each(QStringLiteral("select bs_id, mem_id, cast(round(ifnull(bs_tprice,0)*100) as integer) from BookSale where bs_zht=1"),
               [&](const dbStatementRow& r) {
                   if (!base.unreturnedSales.contains(r.Int(0)))
                       return;
                   // Counts returned sales, also those with a refund of zero, and so can be held
                   // against the acknowledged number; the ledger rows would be too few.
                   ++total;
                   // a refund of nothing books no ledger row
                   if (r.Int64(2) != 0)
                       ++returns[r.Int(1)];
                   given[r.Int(1)] += r.Int64(2);
               });
        for (const auto& [id, before] : base.members) {
            if (returns.value(id) != refunds.value(id) || given.value(id) != refunded.value(id))
                Finding(QStringLiteral("member %1: %2 sales returned for %3 cents, %4 refund rows of %5 cents")
                            .arg(id).arg(returns.value(id)).arg(given.value(id)).arg(refunds.value(id)).arg(refunded.value(id)));
            // Refunds are paid in cash, so the account balance must not move.
            if (now.members.at(id).balance != before.balance)
                Finding(QStringLiteral("member %1: balance changed by a sale return").arg(id));
        }
        if (q.Int(QStringLiteral("select count(*) from BookSale where bs_id>?"), {base.maxSale}) != 0)
            Finding(QStringLiteral("sale rows added by a sale return"));
        Acknowledged(acked, total, "sale returns");
    }

    // Rebuilds from the titles which sheet row each new book came from, then compares the book
    // with that row of the workbook left in the folder. An import may stop between two batches, so
    // fewer rows than the sheet has are allowed, but no gaps and no half-written rows.
    void Imports(int acked, const QString& folder)
    {
        if (!NewLedger().isEmpty())
            Finding(QStringLiteral("ledger rows written by an import"));
        // Filled by position from the query's columns, so the order of the members, the
        // initializer list and the select must be changed together.
        struct Stored {
            QString barcode, isbn, author, publisher;
            qint64 price;
            int id, copies, sold, out;
            bool publisherKnown;
        };
        // imported books by file and row
        QHash<int, QMap<int, Stored>> byFile;
        // Captures the file number and the row number and skips the seed. The text must follow
        // kImportTitle and the title format of the child.
        static const QRegularExpression title(QStringLiteral("^IMP-\\d+-(\\d+)-(\\d+)$"));
        q.Each(QStringLiteral("select b.book_id, b.book_mc, ifnull(b.book_tm,''), ifnull(b.book_isbn,''), ifnull(b.book_zz,''), "
                              "cast(round(ifnull(b.book_dj,0)*100) as integer), b.book_izcs, b.book_iscs, b.book_ijcs, "
                              "ifnull(p.publish_mc,''), p.publish_id is not null from bookInfo b left join publisher p on "
                              "p.publish_id=b.book_cbs where b.book_id>?"),
               [&](const dbStatementRow& r) {
                   const auto m = title.match(r.Text(1));
                   if (!m.hasMatch()) {
                       Finding(QStringLiteral("book %1 (%2) is no row of an import").arg(r.Int(0)).arg(r.Text(1)));
                       return;
                   }
                   byFile[m.captured(1).toInt()].insert(m.captured(2).toInt(),
                                                        {r.Text(2), r.Text(3), r.Text(4), r.Text(9), r.Int64(5), r.Int(0),
                                                         r.Int(6), r.Int(7), r.Int(8), r.Int(10) != 0});
               },
               {base.maxBook});
        // a publisher a row brought goes with that row
        q.Each(QStringLiteral("select publish_id, publish_mc from publisher where publish_id>? and publish_id not in "
                              "(select book_cbs from bookInfo where book_cbs is not null)"),
               [this](const dbStatementRow& r) {
                   Finding(QStringLiteral("publisher %1 (%2) without the row that brought it").arg(r.Int(0)).arg(r.Text(1)));
               },
               {base.maxPublisher});
        int complete = 0;
        for (auto f = byFile.begin(); f != byFile.end(); ++f) {
            // The map is sorted by row number and has no duplicates, so a first key of 1 and a
            // last key equal to the size prove that no row is missing in between. Rows 1 to 400
            // with 400 entries pass; row 2 alone fails.
            const QMap<int, Stored>& rows = f.value();
            // rows go in order, in batches: what is stored is the first rows
            if (rows.firstKey() != 1 || rows.lastKey() != rows.size())
                Finding(QStringLiteral("file %1: rows %2..%3 stored, %4 of them").arg(f.key()).arg(rows.firstKey())
                            .arg(rows.lastKey()).arg(rows.size()));
            QList<Workbook::Sheet> sheets;
            QString error;
            const QString path = folder + QStringLiteral("import-%1.xlsx").arg(f.key());
            if (!Workbook::Read(path, sheets, error) || sheets.isEmpty()) {
                // the marks were being written back when the kill came
                continue;
            }
            const Workbook::Sheet& sheet = sheets[0];
            const QStringList titles = SpreadsheetImport::Titles(sheet);
            // The heading takes one of the sheet's rows, hence the -1. A file of which nothing was
            // stored does not appear in byFile and is counted on neither side.
            if (rows.size() == sheet.rowCount - 1)
                ++complete;
            else
                ++storedInPart;
            // The heading is row 0, so the row number from the title is also the row's index in
            // the sheet.
            for (auto r = rows.begin(); r != rows.end(); ++r) {
                const SpreadsheetImport::RowMap row = SpreadsheetImport::MapRow(sheet, r.key(), titles);
                const Stored& s = r.value();
                const QString barcode = row.value(QStringLiteral("自编条码"));
                // A sheet without the barcode column, or with an empty cell, leaves the barcode to
                // be made from the book's id, which is known only after the row is stored.
                const QString expectBarcode = barcode.isEmpty() ? BookStore::AutoBarcode(s.id) : barcode;
                // The expected values are read from the sheet as text and converted here, the
                // price with the usual money rounding. None of the copies may be out on loan,
                // because the sheet has no such column.
                if (s.barcode != expectBarcode || s.isbn != row.value(QStringLiteral("ISBN"))
                    || s.author != row.value(QStringLiteral("作者"))
                    || s.price != Money::FromText(row.value(QStringLiteral("定价"))).Cents()
                    || s.publisher != row.value(QStringLiteral("出版社")) || !s.publisherKnown
                    || s.copies != row.value(QStringLiteral("总册数")).toInt()
                    || s.sold != row.value(QStringLiteral("卖出")).toInt() || s.out != 0)
                    Finding(QStringLiteral("file %1 row %2 stored in part (book %3)").arg(f.key()).arg(r.key()).arg(s.id));
            }
        }
        Acknowledged(acked, complete, "imports");
    }
};

// --- the driver ------------------------------------------------------------------

void RunChecks(Checker& check, int op, int acked, const QString& folder)
{
    // The general data check runs for each kind of write, with its one exception for imports; the
    // check particular to the operation follows.
    check.DataCheck(op == kImport);
    switch (op) {
    case kSettlement: check.Settlements(acked); break;
    case kRegistration: check.Registrations(acked); break;
    case kCancellation: check.Cancellations(acked); break;
    case kDepositFix: check.DepositFixes(acked); break;
    case kTopUp: check.TopUps(acked); break;
    case kSaleReturn: check.SaleReturns(acked); break;
    case kImport: check.Imports(acked, folder); break;
    default: break;
    }
}

// The checks must see what a write cut in two leaves behind: each damage,
// made by hand on a copy of the generated file, has to be reported.
bool CheckersSeeDamage(const QString& baseFile, const QString& workRoot, const Snapshot& base)
{
    // acked is the number of writes the checker is told were acknowledged; a number above 0 lets
    // it miss them in an otherwise sound file.
    struct Damage {
        int op;
        int acked;
        const char* what;
        const char* sql;
    };
    // Several entries also adjust the counters that go with the damage, such as the copies out
    // beside the loan. The file then agrees in that respect, and it is left to the comparison with
    // the ledger to notice what is missing.
    const Damage damages[] = {
        {kSettlement, 0, "a loan without its ledger row",
         "insert into bookBrow(bookbor_dzid,bookbor_tsid,bookbor_bookstau) values(1,1,2);"
         "update bookInfo set book_ijcs=book_ijcs+1 where book_id=1;"},
        {kSettlement, 0, "copies out raised alone", "update bookInfo set book_ijcs=book_ijcs+1 where book_id=2;"},
        {kSettlement, 0, "a count card used without a cart", "update member set mem_leftTimes=mem_leftTimes-1 where mem_id=1;"},
        {kRegistration, 0, "a member without his fee and deposit",
         "insert into member(mem_cId,mem_xm,mem_type_id,mem_zhuangtai,mem_yaJin,mem_huifei) values('X','X',1,0,100,30);"},
        {kCancellation, 0, "a cancellation without its refund", "update member set mem_zhuangtai=9 where mem_id=200;"},
        {kDepositFix, 0, "a deposit corrected without its ledger row",
         "update YaJin set yj_je=yj_je+5 where yj_id=(select min(yj_id) from YaJin);"},
        {kTopUp, 0, "a balance raised without its ledger row", "update member set mem_zhye=mem_zhye+1 where mem_id=3;"},
        {kTopUp, 3, "top-ups acknowledged but not in the file", ""},
        {kSaleReturn, 0, "a sale returned without its refund",
         "update BookSale set bs_zht=1,bs_tprice=1 where bs_id=(select min(bs_id) from BookSale);"
         "update bookInfo set book_iscs=book_iscs-1 where book_id=(select bk_id from BookSale where bs_id="
         "(select min(bs_id) from BookSale));"},
        {kImport, 0, "an import's second row without its first",
         "insert into bookInfo(book_tm,book_mc,book_izcs) values('X2','IMP-1-0-2',1);"},
        {kImport, 0, "a publisher without the row that brought it", "insert into publisher(publish_mc) values('X');"},
    };
    bool allSeen = true;
    int n = 0;
    for (const Damage& d : damages) {
        // Each damage gets its own fresh copy, so that one cannot be reported thanks to another.
        const QString folder = workRoot + QStringLiteral("/damage-%1/").arg(n++);
        QDir().mkpath(folder);
        if (!QFile::copy(baseFile, folder + QLatin1String(App::kDatabaseFile)))
            Fail("copy", folder);
        CDBLocal db;
        OpenAsStartup(folder, db);
        if (*d.sql && db.Execute(QString::fromUtf8(d.sql)) != 0)
            Fail("damage", db.LastError());
        Checker check{db, base, {}};
        RunChecks(check, d.op, d.acked, folder);
        // A missed damage is printed and the loop goes on, so one run lists all the blind spots.
        if (check.findings.isEmpty()) {
            std::printf("CHECK MISSED: %s (%s)\n", d.what, kOpNames[d.op]);
            allSeen = false;
        }
        db.Close();
        QDir(folder).removeRecursively();
    }
    std::printf("the checks saw %s of %d damages made by hand\n", allSeen ? "each" : "not each", n);
    return allSeen;
}

// What the driver keeps of one trial. endedEarly is set when the child was gone before the kill or
// had no work left, so the kill interrupted nothing.
struct TrialResult {
    QStringList findings;
    int acked = 0;
    bool endedEarly = false;
    int storedInPart = 0;
};

// Operations are 10007 apart, so their seeds do not meet while there are fewer trials than that
// for each. Base 5, operation 2 and trial 3 give 5000015 + 20014 + 3 = 5020032.
quint64 TrialSeed(quint64 base, int op, int trial) { return base * 1000003ULL + quint64(op) * 10007ULL + quint64(trial); }

// One trial from start to verdict: copy the base file, start the child, wait until it is ready,
// sleep, kill it, count its acknowledgements, reopen the copy and check it.
TrialResult RunTrial(const QString& exe, const QString& baseFile, const QString& workRoot, int op, quint64 seed,
                     int maxDelayMs, bool keep, const Snapshot& base)
{
    TrialResult result;
    const QString folder = workRoot + QStringLiteral("/%1-%2/").arg(QLatin1String(kOpNames[op])).arg(seed);
    // A replay uses the same folder name, so anything left there is removed before the copy.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    if (!QFile::copy(baseFile, folder + QLatin1String(App::kDatabaseFile)))
        Fail("copy", folder);
    // The child seeds its generator with the bare seed; mixing in a constant keeps the delay from
    // following the same sequence of numbers as the child's choices.
    std::mt19937_64 rng(seed ^ 0x9e3779b97f4a7c15ULL);
    // an import stores its rows in batches of up to 200 ms: its kills spread
    // over a longer time, so that some land after a batch and before the last
    const int window = maxDelayMs * (op == kImport ? 8 : 1);
    // Drawn in microseconds for a fine spread: the default of 150 ms gives 0 to 150000, and an
    // import, with its window eight times as long, up to 1200000.
    const int delayUs = std::uniform_int_distribution<int>(0, window * 1000)(rng);

    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    // The child is this same program, started with the arguments that main recognises.
    child.start(exe, {QStringLiteral("--child"), QLatin1String(kOpNames[op]), folder, QString::number(seed)});
    if (!child.waitForStarted(30000))
        Fail("child", child.errorString());
    QByteArray out;
    // Output can arrive in pieces or with several lines at once, so it is gathered and searched as
    // a whole. Any "ok" that comes together with "ready" stays in out and is counted later.
    while (!out.contains("ready\n")) {
        if (!child.waitForReadyRead(60000)) {
            child.kill();
            child.waitForFinished();
            result.findings << QStringLiteral("child did not get ready: %1").arg(QString::fromLocal8Bit(child.readAllStandardError()));
            return result;
        }
        out += child.readAllStandardOutput();
    }
    // The delay starts only after "ready", so the time for opening the file and reading the
    // working set does not use up the window.
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
    if (child.state() == QProcess::NotRunning)
        result.endedEarly = true;
    child.kill();  // SIGKILL
    child.waitForFinished(30000);
    // The pipe can still be read after the child's death, and this collects the lines it wrote
    // between the last read and the kill.
    out += child.readAllStandardOutput();
    const QByteArray err = child.readAllStandardError();
    // A killed process counts as a crash exit. A normal exit means that the child left through
    // Fail or a failed write to the pipe, so the trial did not test what it should.
    if (child.exitStatus() == QProcess::NormalExit)
        result.findings << QStringLiteral("child ended by itself (%1): %2").arg(child.exitCode()).arg(QString::fromLocal8Bit(err));
    result.acked = int(out.count("ok\n"));
    if (out.contains("exhausted"))
        result.endedEarly = true;

    {
        CDBLocal db;
        // Recovery takes place here, before any check reads the file.
        OpenAsStartup(folder, db);
        Checker check{db, base, {}};
        RunChecks(check, op, result.acked, folder);
        result.findings << check.findings;
        result.storedInPart = check.storedInPart;
        db.Close();
    }
    // A folder with findings is left in place, but the work folder as a whole is still removed at
    // the end unless --keep was given.
    if (!keep && result.findings.isEmpty())
        QDir(folder).removeRecursively();
    return result;
}

struct Options {
    int perOp = 2;
    QList<int> ops;
    quint64 seed = 0;
    // When set, each chosen operation runs a single trial with exactly this seed, and perOp and
    // seed no longer decide anything.
    std::optional<quint64> trialSeed;
    int maxDelayMs = 150;
    bool keep = false;
};

Options ParseOptions(const QStringList& args)
{
    Options o;
    // Without --seed each run draws a new one from the time of day; the driver prints it so that
    // the run can be repeated.
    o.seed = quint64(QDateTime::currentMSecsSinceEpoch() % 1000000);
    // The environment is read before the arguments, so --trials-per-op overrides it.
    if (const QByteArray env = qgetenv("CRASH_TRIALS"); !env.isEmpty())
        o.perOp = env.toInt();
    for (int i = 1; i < args.size(); ++i) {
        const QString a = args[i];
        // value() yields an empty string past the end, so an option without its value does not
        // read outside the list.
        const QString v = args.value(i + 1);
        if (a == QLatin1String("--trials-per-op")) {
            o.perOp = v.toInt();
            ++i;
        } else if (a == QLatin1String("--seed")) {
            o.seed = v.toULongLong();
            ++i;
        } else if (a == QLatin1String("--trial-seed")) {
            o.trialSeed = v.toULongLong();
            ++i;
        } else if (a == QLatin1String("--max-delay-ms")) {
            o.maxDelayMs = v.toInt();
            ++i;
        } else if (a == QLatin1String("--ops") || a == QLatin1String("--op")) {
            for (const QString& name : v.split(u',', Qt::SkipEmptyParts)) {
                const int op = OpByName(name);
                if (op < 0)
                    Fail("unknown operation", name);
                o.ops << op;
            }
            ++i;
        } else if (a == QLatin1String("--keep")) {
            o.keep = true;
        } else {
            Fail("unknown option", a);
        }
    }
    if (o.ops.isEmpty())
        for (int op = 0; op < kOpCount; ++op)
            o.ops << op;
    // toInt gives 0 for text that is no number, and this turns it into a single trial.
    if (o.perOp < 1)
        o.perOp = 1;
    return o;
}

// Makes the base file and its snapshot, proves that the checks notice damage, runs the trials and
// prints a table. Returns 0 when no trial had a finding and 1 otherwise.
int RunDriver(const QStringList& args)
{
    const Options opt = ParseOptions(args);
    QTemporaryDir work;
    if (!work.isValid())
        Fail("work folder", work.errorString());
    work.setAutoRemove(!opt.keep);
    const QString baseFolder = work.path() + QStringLiteral("/base/");
    QDir().mkpath(baseFolder);
    QElapsedTimer clock;
    clock.start();
    Generate(baseFolder);
    const QString baseFile = baseFolder + QLatin1String(App::kDatabaseFile);
    Snapshot base;
    {
        // The file is opened once more after Generate has closed it, and the inner block closes it
        // again before any trial copies it.
        CDBLocal db;
        OpenAsStartup(baseFolder, db);
        base = ReadSnapshot(db);
        db.Close();
    }
    std::printf("crash trials: seed %llu, up to %d ms before the kill, base file made in %lld ms (%zu members, %lld books, "
                "%d open loans, %d unreturned sales)\n",
                static_cast<unsigned long long>(opt.seed), opt.maxDelayMs, static_cast<long long>(clock.elapsed()),
                base.members.size(), static_cast<long long>(base.maxBook), int(base.openLoans.size()),
                int(base.unreturnedSales.size()));
    std::fflush(stdout);

    // If a check misses damage made by hand, trials without findings would prove nothing, so the
    // run ends here.
    if (!CheckersSeeDamage(baseFile, work.path(), base))
        return 1;

    const QString exe = QCoreApplication::applicationFilePath();
    struct Tally {
        int trials = 0, findings = 0, failedTrials = 0, acked = 0, endedEarly = 0, storedInPart = 0;
    };
    std::map<int, Tally> tally;
    for (const int op : opt.ops) {
        const int count = opt.trialSeed ? 1 : opt.perOp;
        for (int t = 0; t < count; ++t) {
            const quint64 seed = opt.trialSeed ? *opt.trialSeed : TrialSeed(opt.seed, op, t);
            const TrialResult r = RunTrial(exe, baseFile, work.path(), op, seed, opt.maxDelayMs, opt.keep, base);
            // The entry is created with zeros at an operation's first trial, and the map's order
            // gives the table the order of Op.
            Tally& s = tally[op];
            ++s.trials;
            s.acked += r.acked;
            s.endedEarly += r.endedEarly ? 1 : 0;
            s.storedInPart += r.storedInPart;
            if (!r.findings.isEmpty()) {
                ++s.failedTrials;
                s.findings += int(r.findings.size());
                std::printf("FINDINGS in %s trial (replay: --op %s --trial-seed %llu), %d writes acknowledged:\n",
                            kOpNames[op], kOpNames[op], static_cast<unsigned long long>(seed), r.acked);
                // Only the first 20 findings are listed, since one fault can affect hundreds of
                // members; the full number still goes into the tally.
                for (const QString& f : r.findings.mid(0, 20))
                    std::printf("  %s\n", qPrintable(f));
                if (r.findings.size() > 20)
                    std::printf("  ... %lld more\n", static_cast<long long>(r.findings.size() - 20));
                std::fflush(stdout);
            }
        }
    }
    std::printf("\n%-20s %7s %10s %12s %9s\n", "operation", "trials", "findings", "writes acked", "ran out");
    Tally all;
    for (const auto& [op, s] : tally) {
        std::printf("%-20s %7d %10d %12d %9d\n", kOpNames[op], s.trials, s.findings, s.acked, s.endedEarly);
        all.trials += s.trials;
        all.findings += s.findings;
        all.acked += s.acked;
        all.endedEarly += s.endedEarly;
    }
    std::printf("%-20s %7d %10d %12d %9d\n", "total", all.trials, all.findings, all.acked, all.endedEarly);
    // Asking count() first keeps operator[] from adding an empty entry when no import was run.
    if (tally.count(kImport))
        std::printf("import files found stored in part (cut between batches): %d\n", tally[kImport].storedInPart);
    std::printf("%.1f s\n", clock.elapsed() / 1000.0);
    return all.findings == 0 ? 0 : 1;
}

} // namespace

// The same program is driver and child. --child has to be the first argument; anything else is
// left to the driver's options.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--child")) {
        const int op = OpByName(args.value(2));
        // Five arguments include the program's own name: program, --child, name, folder and seed.
        if (op < 0 || args.size() < 5)
            Fail("child", QStringLiteral("usage: --child OPERATION FOLDER SEED"));
        QString folder = args.value(3);
        // File names are joined to the folder by plain concatenation, so without the slash they
        // would end up beside the folder and not in it.
        if (!folder.endsWith(u'/'))
            folder += u'/';
        return RunChild(op, folder, args.value(4).toLongLong());
    }
    return RunDriver(args);
}
