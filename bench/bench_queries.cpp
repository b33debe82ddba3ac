// The query pages' waits on a busy hall's file (20,000 members, 300,000
// loans, 200,000 titles, a year of ledger rows): the loan query over the last
// three months, the member ranking (no range and three months), the ledger
// over a month and the reminder scan's four readings (loans due within 3
// days, memberships ending within 7, count cards below 1, birthdays within 7
// days, titles without an unsold copy), each through the program's code against the same statement
// run through the raw SQLite API on its own connection to the same file,
// stepping every row and turning every cell into a QString. Both arms must
// find the same rows before anything is timed.
#include "BenchData.h"

#include "accounts/LedgerStore.h"
#include "admin/DataCheckStore.h"
#include "app/Startup.h"
#include "common/Clock.h"
#include "db/DBLocal.h"
#include "queries/LoanQueryRules.h"
#include "queries/ReminderStore.h"
#include "queries/TimeRange.h"

#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sqlite3.h>
#include <vector>

namespace {

// Ends the whole run with status 1. A failed step or a mismatch must not be followed by timings,
// so callers don't handle a return from here.
void Die(const char* what, const QString& why = QString())
{
    std::fprintf(stderr, "bench_queries: %s %s\n", what, qPrintable(why));
    std::exit(1);
}

// The program's statements, spelled out for the raw arm.
#define kLoanRows                                                                                                       \
    "SELECT bookbrow.*, member.mem_cId, member.mem_xm, member.mem_srm, member.mem_lxdh, bookInfo.book_tm, "            \
    "bookInfo.book_isbn, bookInfo.book_mc, bookInfo.book_dj, bookInfo.book_pym, bookInfo.book_zz, publisher.publish_mc, " \
    "shujia.shuJia_name from bookbrow left join member on bookbrow.bookbor_dzid=member.mem_id left join bookInfo on "   \
    "bookbrow.bookbor_tsid=bookInfo.book_id left join publisher on publisher.publish_id=bookInfo.book_cbs left join "  \
    "shujia on shujia.shuJia_id=bookInfo.book_szsj "
// A macro, like the one above, so that the compiler joins it to the where and order by tail
// written after it. The result is one literal, and no string is built inside the timed call.
#define kRanking                                                                                                        \
    "select bookbrow.bookbor_dzid,member.mem_cid,member.mem_xm ,count(*) as cunt,CAST(sum(bookInfo.book_dj)as int) "     \
    "from bookbrow left join member on bookbrow.bookbor_dzid=member.mem_id left join bookInfo on "                       \
    "bookbrow.bookbor_tsid=bookInfo.book_id "

// Filled once by Setup and then only read by the cases. The bounds are kept as year-first,
// zero-padded text because the statements compare them as text, and in that form text order is
// time order.
struct Env {
    QString path;  // a working copy with ledger rows added
    CDBLocal db;
    sqlite3* raw = nullptr;
    QString threeMonths;  // the range's start
    QString monthFrom, monthTo;
    // The first two carry a time of day. The last two are bare dates, because the birthday
    // statement compares them with ten-character dates it puts together itself.
    QString dueLimit, expiryLimit, today, birthdayTo;
};

Env& E()
{
    static Env env;
    return env;
}

// Steps the statement with its bound values (texts and integers), every cell
// into a QString; the rows seen.
int RawRows(const char* sql, const QVariantList& values)
{
    // Needs the raw connection that Setup opens near its end. The text is prepared again on each
    // call, so that cost is part of the raw arm's time.
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(E().raw, sql, -1, &stmt, nullptr) != SQLITE_OK)
        Die("raw prepare", QString::fromUtf8(sqlite3_errmsg(E().raw)));
    // SQLite numbers its parameters from 1 and the list counts from 0, hence i + 1.
    for (int i = 0; i < values.size(); ++i) {
        // Integers must stay integers. SQLite sorts any number before any text, and an expression
        // such as (num - selnum) does not convert the other side. With "0" bound as text, a title
        // with 5 copies left would pass <= and be counted as low stock.
        if (values[i].typeId() == QMetaType::Int) {
            sqlite3_bind_int(stmt, i + 1, values[i].toInt());
        } else {
            const QByteArray text = values[i].toString().toUtf8();
            // SQLITE_TRANSIENT makes SQLite take its own copy. The byte array dies at the end of
            // this block, before the first step reads the value.
            sqlite3_bind_text(stmt, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
    }
    int rows = 0;
    const int columns = sqlite3_column_count(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            // The text is fetched before its length, so that sqlite3_column_bytes counts the UTF-8
            // form just produced. A NULL cell gives a null pointer and becomes a null QString.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
            benchmark::DoNotOptimize(text ? QString::fromUtf8(text, sqlite3_column_bytes(stmt, c)) : QString());
        }
        ++rows;
    }
    // Besides freeing the statement, this lets main close the connection: sqlite3_close refuses
    // while a statement is still open.
    sqlite3_finalize(stmt);
    return rows;
}

// One measured query. Both functions run it from start to end and return the number of rows found,
// which Setup compares before main registers them for timing.
struct Case {
    const char* name;
    std::function<int()> ours;
    std::function<int()> raw;
};

LoanFilter ThreeMonthsOfOpenLoans()
{
    LoanFilter f;
    f.status = LoanFilter::kOpen;  // as the page opens
    f.from = E().threeMonths;
    return f;
}

// The lambdas read E() when they are called, not when the list is built. They may therefore be
// called only once Setup has opened both connections and worked out the bounds.
std::vector<Case> Cases()
{
    return {
        {"loan query, last three months",
         [] {
             const auto out = LoanQueryRules(E().db).Query(ThreeMonthsOfOpenLoans());
             if (!out.done)
                 Die("loan query", out.Message().text);
             return int(out.record.size());
         },
         [] {
             return RawRows(kLoanRows " where bookbor_bookstau> ?  and bookbor_djcrq >=?  order by bookbor_lsh;",
                            {1, E().threeMonths});
         }},
        {"member ranking, no range",
         [] {
             const auto out = LoanQueryRules(E().db).Rank(LoanQueryRules::kMemberRanking, QString(), QString());
             return int(out.record.size());
         },
         [] {
             // The last sort key is the grouped id, which is unique per row, so members with equal
             // counts and equal card numbers still come in a fixed order.
             return RawRows(kRanking " where bookbor_dzid>0 group by bookbrow.bookbor_dzid ORDER BY cunt desc, mem_cid, "
                                     "bookbor_dzid",
                            {});
         }},
        {"member ranking, last three months",
         [] {
             const auto out = LoanQueryRules(E().db).Rank(LoanQueryRules::kMemberRanking, E().threeMonths, QString());
             return int(out.record.size());
         },
         [] {
             // The start is exclusive here, while the loan query above uses >=. A loan stamped
             // exactly at the start counts there but not in this ranking.
             return RawRows(kRanking " where bookbor_dzid>0 and bookbor_djcrq>?  group by bookbrow.bookbor_dzid ORDER "
                                     "BY cunt desc, mem_cid, bookbor_dzid",
                            {E().threeMonths});
         }},
        {"ledger, one month",
         [] {
             QList<LedgerEntry> out;
             if (const DbStatus st = LedgerStore(E().db).QueryLedger(out, E().monthFrom, E().monthTo); !st)
                 Die("ledger", st.reason);
             return int(out.size());
         },
         [] {
             // Both ends belong to the range, so an entry stamped exactly at monthTo is found.
             return RawRows("select * from liushuiView  where shijian >= ? and shijian <= ? order by ls_ID",
                            {E().monthFrom, E().monthTo});
         }},
        {"reminder scan",
         [] {
             ReminderStore store(E().db);
             QList<LoanInfo> loans;
             QList<MemberAndType> expiring, birthdays;
             QList<BookRecord> books;
             // The chain stops at the first reading that fails, so LastError still speaks of that
             // one.
             if (!store.LoadDueLoans(E().dueLimit, loans) || !store.LoadExpiringMembers(E().expiryLimit, 1, expiring) ||
                 !store.LoadBirthdays(E().today, E().birthdayTo, birthdays) || !store.LoadLowStock(0, books))
                 Die("reminder scan", E().db.LastError());
             return int(loans.size() + expiring.size() + birthdays.size() + books.size());
         },
         [] {
             // The birthday's month and day are put behind the range's first year and then its
             // last, so a range over New Year works. From 2026-12-28 to 2027-01-04, a birth of
             // 1990-01-02 gives "-01-02": 2026-01-02 falls outside, 2027-01-02 inside. With one
             // year only, that birthday would be missed.
             const QString& from = E().today;
             const QString& to = E().birthdayTo;
             return RawRows(kLoanRows "where bookbor_dyhrq<? and bookbor_bookstau>? order by bookbor_lsh;",
                            {E().dueLimit, 1}) +
                    RawRows("SELECT * from fullMemView where mem_zhuangtai<? and (mem_dgqsj<? or (mem_type_sfmoshi=? and "
                            "mem_leftTimes<?)) order by mem_id;",
                            {9, E().expiryLimit, 1, 1}) +
                    RawRows("SELECT * from fullMemView where mem_zhuangtai<? and ((?||substr(mem_birth,5,6)>=? and "
                            "?||substr(mem_birth,5,6)<=?) or (?||substr(mem_birth,5,6)>=? and ?||substr(mem_birth,5,6)<=?)) "
                            "order by mem_id;",
                            {9, from.left(4), from, from.left(4), to, to.left(4), from, to.left(4), to}) +
                    RawRows("SELECT * from bookView where (num - selnum)<=? order by id;", {0});
         }},
    };
}

// A year of ledger rows up to the file's "now": top-ups, fees, deposits, refunds.
void AddLedger()
{
    // The working copy stays on disk between runs. The first run adds 150,000 rows, so later runs
    // pass this limit and leave the ledger as it is.
    if (E().db.Query(QStringLiteral("select count(*) from liushui"))->Cell(1, 0).toInt() > 100000)
        return;
    BenchData::Rng rng(20261214);
    const QDateTime now = BenchData::MemberDataNow();
    // One transaction for the whole load spares a commit per row. It also keeps the test above
    // honest: if a row fails, Die ends the process before the commit, and the next run finds no
    // half-filled ledger.
    if (E().db.Execute(QStringLiteral("begin")) != 0)
        Die("begin", E().db.LastError());
    for (int i = 0; i < 150000; ++i) {
        const QDateTime at = now.addSecs(-qint64(rng.Below(365 * 24 * 3600)));
        const int action = rng.Below(5);
        // The values stand in braces, which are evaluated from left to right, so the seeded draws
        // fall to the same columns whatever the compiler.
        if (E().db.Execute(QStringLiteral("insert into liushui(mem_id,action,xianjin,zhanghu,daijinquan,Oper_id,memo,shijian) "
                                          "values(?,?,?,?,0,1,?,?)"),
                           {rng.Between(1, 20000), action, rng.Between(1, 200), rng.Chance(30) ? rng.Between(1, 50) : 0,
                            QStringLiteral("流水"), at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))}) != 0)
            Die("ledger row", E().db.LastError());
    }
    if (E().db.Execute(QStringLiteral("commit")) != 0)
        Die("commit", E().db.LastError());
}

// The order matters: the ledger rows come before the indexes and "analyze", so that the statistics
// cover them, and the raw connection is opened after that. The bounds must be set before the cases
// run at the end.
void Setup()
{
    Env& e = E();
    BenchData::MemberDataInfo info;
    const QString cached = BenchData::CachedMembers(BenchData::MemberOptions{}, &info);
    if (cached.isEmpty())
        Die("no member file");
    // A copy of its own, because ledger rows and indexes are added and the cached member file
    // should stay as generated. An existing copy is reused; delete it to start again from the
    // cached file.
    e.path = BenchData::CacheFolder() + QStringLiteral("/queries.mdb");
    if (!QFile::exists(e.path) && !QFile::copy(cached, e.path))
        Die("copy", e.path);
    Clock::SetNow(BenchData::MemberDataNow());
    e.db.SetConnection(e.path);
    if (e.db.Open() != 0)
        Die("open", e.db.LastError());
    AddLedger();
    // as start-up leaves the file; QUILLORY_BENCH_NO_INDEXES=1 measures without them
    if (qEnvironmentVariableIsSet("QUILLORY_BENCH_NO_INDEXES")) {
        // Dropped, not merely left uncreated: an earlier run may have put them into the kept copy.
        for (const char* index : {"qy_bookbrow_time", "qy_bookbrow_member", "qy_liushui_time"})
            static_cast<void>(e.db.Execute(QStringLiteral("drop index if exists %1").arg(QString::fromLatin1(index))));
    } else if (const DbStatus st = Startup::EnsureQueryIndexes(e.db); !st) {
        Die("indexes", st.reason);
    }
    static_cast<void>(e.db.Execute(QStringLiteral("analyze")));
    const QDateTime now = Clock::Now();
    e.threeMonths = TimeRange::Recent(TimeRange::Choice::ThreeMonths, now).from;
    // Thirty days back, not a calendar month: from 15 March of a common year this gives 13
    // February.
    e.monthFrom = now.addDays(-30).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    e.monthTo = now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    e.dueLimit = now.addDays(3).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    e.expiryLimit = now.addDays(7).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // No time of day here. "2026-12-14" sorts before "2026-12-14 09:00:00", so a start with a time
    // would lose the birthdays of today itself.
    e.today = now.toString(QStringLiteral("yyyy-MM-dd"));
    e.birthdayTo = now.addDays(7).toString(QStringLiteral("yyyy-MM-dd"));
    // Without the create flag a wrong path fails here instead of giving an empty new database.
    if (sqlite3_open_v2(e.path.toUtf8().constData(), &e.raw, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        Die("raw open");
    // the raw arm reads as the program's connection does (QUILLORY_BENCH_NO_MMAP: as before)
    if (!qEnvironmentVariableIsSet("QUILLORY_BENCH_NO_MMAP"))
        sqlite3_exec(e.raw, "PRAGMA mmap_size=268435456;", nullptr, nullptr, nullptr);
    else
        static_cast<void>(e.db.Execute(QStringLiteral("PRAGMA mmap_size=0;")));
    for (const Case& c : Cases()) {
        const int ours = c.ours(), raw = c.raw();
        if (ours != raw)
            Die(c.name, QStringLiteral("rows differ: %1 against %2").arg(ours).arg(raw));
        std::printf("%s: %d rows\n", c.name, ours);
    }
}

} // namespace

int main(int argc, char** argv)
{
    Setup();
    // The lambdas below capture the case by value, since this list is gone when the loop ends and
    // the benchmarks run only later.
    for (const Case& c : Cases()) {
        benchmark::RegisterBenchmark((QByteArray(c.name) + "/ours").constData(),
                                     [c](benchmark::State& s) { for (auto _ : s) benchmark::DoNotOptimize(c.ours()); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((QByteArray(c.name) + "/raw_sqlite").constData(),
                                     [c](benchmark::State& s) { for (auto _ : s) benchmark::DoNotOptimize(c.raw()); })
            ->Unit(benchmark::kMillisecond);
    }
    // the data check reads the whole file (the engine's integrity check included); ours alone
    benchmark::RegisterBenchmark("data check/ours", [](benchmark::State& s) {
        // A new list for each iteration, so no findings carry over from the one before.
        for (auto _ : s) {
            QList<DataFinding> findings;
            if (const DbStatus st = DataCheckStore(E().db).Check(findings); !st)
                Die("data check", st.reason);
            benchmark::DoNotOptimize(findings.size());
        }
    })->Unit(benchmark::kMillisecond);
    // Reads the benchmark flags, such as a name filter, from the command line, so it has to come
    // before the run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    sqlite3_close(E().raw);
    E().db.Close();
    Clock::Reset();
    return 0;
}
