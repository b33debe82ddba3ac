// The book list over a large catalogue: counting, paging and searching
// through BookStore, each against a statement run through the raw SQLite API
// on its own connection to the same file (without a keyword the same one;
// with a keyword the store searches in memory), reading every column of
// every row into QStrings as the database object does.
//
// After the pairs it shows where the time of a keyword page goes, and times
// the statements the list ran before (the keyword filter over the whole view,
// the offset over view rows) against the ones BookStore runs now, checking
// that both select the same rows in the same order.
#include "BenchData.h"

#include "catalogue/BookSearchIndex.h"
#include "catalogue/BookStore.h"
#include "db/DBLocal.h"

#include <QElapsedTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <variant>
#include <vector>

namespace {

// Used for both sides of each comparison, and for rounding the middle offsets to the start of a
// page.
constexpr int kPageSize = 25;

// The keyword filter over bookInfo alone, names through their tables.
#define KEYWORD_FILTER                                                                                       \
    "book_tm like ?1 or book_mc like ?1 or book_pym like ?1 "                                               \
    "or book_fl in (select bookCls_id from bookCls where bookCls_mc like ?1) or book_zz like ?1 "          \
    "or book_cbs in (select publish_id from publisher where publish_mc like ?1) or book_isbn like ?1 "     \
    "or book_ddjrq like ?1"

// The statements BookStore runs (placeholders in place of the values).
const char* const kCountAll = "SELECT count(*) from bookInfo ";
// Adjacent literals join into one statement. ?1 occurs many times but is bound once.
const char* const kCountKeyword = "select count(*) from bookInfo where " KEYWORD_FILTER ";";
// The inner select skips the offset on bookInfo alone, so the view's work is done for at most one
// page of ids. The order is repeated outside because IN doesn't keep it.
const char* const kPage = "select * from bookView where id in (select book_id from bookInfo "
                          "order by book_id desc limit ? offset ?) order by id desc;";
// Keyword results run in ascending id order, unlike the plain list, which shows the newest first.
const char* const kPageKeyword = "select * from bookView where id in (select book_id from bookInfo where " KEYWORD_FILTER
                                 " order by book_id limit ?2 offset ?3) order by id;";
const char* const kSearch = "select * from bookView where id in (select book_id from bookInfo where " KEYWORD_FILTER
                            " order by book_id) order by id;";

// The statements the list ran before: the filter and the offset over the view.
const char* const kOldCountKeyword =
    "select count(*) from bookView where tiaoma like ?1 or name like ?1 or pym like ?1  or fenlei like ?1 or "
    "zuozhe like ?1 or pubname like ?1 or isbn like ?1 or dengji like ?1;";
const char* const kOldPage = "SELECT * from bookView order by id desc limit ? offset ?; ";
// There is no ORDER BY, so the rows come in whatever order SQLite scans the view; Analyse() checks
// that this agrees with the explicit order above.
const char* const kOldPageKeyword =
    "select * from bookView where tiaoma like ?1 or name like ?1 or pym like ?1  or fenlei like ?1 or zuozhe like ?1 "
    "or pubname like ?1 or isbn like ?1 or dengji like ?1  limit ?2 offset ?3;";
// The condition alone, for building the variant in Analyse() that continues after an id.
const char* const kKeywordWhere =
    "tiaoma like ?1 or name like ?1 or pym like ?1  or fenlei like ?1 or zuozhe like ?1 "
    "or pubname like ?1 or isbn like ?1 or dengji like ?1";
const char* const kOldSearch =
    "select * from bookView where tiaoma like ?1 or pym like ?1  or name like ?1 or fenlei like ?1 or zuozhe like ?1 "
    "or pubname like ?1 or isbn like ?1 or dengji like ?1 ";

using Value = std::variant<int, QString>;

// Ends the process, so callers don't handle a return. A benchmark can't give useful figures after
// a failed statement.
void Die(const char* what, const QString& why = QString())
{
    std::fprintf(stderr, "bench_catalogue: %s %s\n", what, qPrintable(why));
    std::exit(1);
}

// State shared by all measurements, filled once by Setup(). It holds two connections to one file,
// db for the store and raw for plain SQLite. The store is declared after db and so is destroyed
// before it.
struct Env {
    BenchData::CatalogueInfo info;
    CDBLocal db;
    std::unique_ptr<BookStore> store;
    sqlite3* raw = nullptr;
    QString keyword;
    QString pattern;
    int total = 0;
    int matches = 0;
    int middle = 0;         // offset of the middle page without keyword
    int keywordMiddle = 0;  // offset of the middle page of the matches
};

Env& E()
{
    static Env env;
    return env;
}

// Binds the values to parameters 1, 2 and so on, which suits plain ? as well as numbered ones. The
// caller owns the statement and must finalize it.
sqlite3_stmt* Prepare(const char* sql, const std::vector<Value>& values)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(E().raw, sql, -1, &stmt, nullptr) != SQLITE_OK)
        Die("raw prepare", QString::fromUtf8(sqlite3_errmsg(E().raw)));
    int i = 1;
    for (const Value& v : values) {
        if (const int* n = std::get_if<int>(&v)) {
            sqlite3_bind_int64(stmt, i, *n);
        } else {
            const QByteArray text = std::get<QString>(v).toUtf8();
            // The byte array dies at the end of this iteration, so SQLite has to take its own
            // copy.
            sqlite3_bind_text(stmt, i, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        }
        ++i;
    }
    return stmt;
}

// Every cell of every row as text, column names first, as a dbResult holds it.
size_t RawRows(const char* sql, const std::vector<Value>& values)
{
    sqlite3_stmt* stmt = Prepare(sql, values);
    const int columns = sqlite3_column_count(stmt);
    std::vector<QString> cells;
    // Room for sixteen rows to begin with; larger results grow as they are read, which is part of
    // the measured cost.
    cells.reserve(static_cast<size_t>(columns) * 16);
    for (int c = 0; c < columns; ++c)
        cells.push_back(QString::fromUtf8(sqlite3_column_name(stmt, c)));
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            // The text is fetched before its length, because the conversion to UTF-8 can change
            // the byte count. NULL cells become null strings.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
            cells.push_back(text ? QString::fromUtf8(text, sqlite3_column_bytes(stmt, c)) : QString());
        }
    }
    // The loop also ends on an error, which would otherwise pass for a short, fast result.
    if (rc != SQLITE_DONE)
        Die("raw step", QString::fromUtf8(sqlite3_errmsg(E().raw)));
    sqlite3_finalize(stmt);
    benchmark::DoNotOptimize(cells.data());
    // The names take one row's worth of cells, hence the minus one: 25 rows of 10 columns make 260
    // cells, and 260 / 10 - 1 = 25.
    return columns ? cells.size() / columns - 1 : 0;
}

int RawCount(const char* sql, const std::vector<Value>& values)
{
    sqlite3_stmt* stmt = Prepare(sql, values);
    if (sqlite3_step(stmt) != SQLITE_ROW)
        Die("raw count", QString::fromUtf8(sqlite3_errmsg(E().raw)));
    // Read as text and then converted, so that the count takes the same route through a QString as
    // the other cells.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    const int n = QString::fromUtf8(text).toInt();
    sqlite3_finalize(stmt);
    return n;
}

// Each keyword search scans as a newly typed keyword does; the store keeps
// the last keyword's matches for the page that follows its count.
void ScanAgain() { BookSearchIndex::Of(E().db).ForgetLastSearch(); }

int OursCount(const QString& keyword)
{
    ScanAgain();
    int n = 0;
    if (const DbStatus st = E().store->CountBooks(keyword, n); !st)
        Die("count", st.reason);
    return n;
}

// The offset counts rows, not pages. The remembered matches are dropped first, so a keyword page
// pays for its own scan here.
size_t OursPage(const QString& keyword, int offset)
{
    ScanAgain();
    QList<BookRecord> out;
    if (const DbStatus st = E().store->LoadBookPage(out, keyword, offset, kPageSize); !st)
        Die("page", st.reason);
    return static_cast<size_t>(out.size());
}

size_t OursSearch(const QString& keyword)
{
    ScanAgain();
    QList<BookRecord> out;
    if (const DbStatus st = E().store->SearchBooks(out, keyword); !st)
        Die("search", st.reason);
    return static_cast<size_t>(out.size());
}

struct Pair {
    const char* name;
    std::function<void()> ours;
    std::function<void()> raw;
};

// Call after Setup(), since keyword and pattern are copied at this point. The lambdas hold those
// copies because they outlive this function; e is static, so a reference to it stays valid.
std::vector<Pair> Pairs()
{
    Env& e = E();
    const QString kw = e.keyword;
    const QString pat = e.pattern;
    return {
        {"count, no keyword", [] { benchmark::DoNotOptimize(OursCount(QString())); },
         [] { benchmark::DoNotOptimize(RawCount(kCountAll, {})); }},
        {"page 1, no keyword", [] { benchmark::DoNotOptimize(OursPage(QString(), 0)); },
         [] { benchmark::DoNotOptimize(RawRows(kPage, {kPageSize, 0})); }},
        {"middle page, no keyword", [&e] { benchmark::DoNotOptimize(OursPage(QString(), e.middle)); },
         [&e] { benchmark::DoNotOptimize(RawRows(kPage, {kPageSize, e.middle})); }},
        {"count, keyword", [kw] { benchmark::DoNotOptimize(OursCount(kw)); },
         [pat] { benchmark::DoNotOptimize(RawCount(kCountKeyword, {pat})); }},
        {"page 1, keyword", [kw] { benchmark::DoNotOptimize(OursPage(kw, 0)); },
         [pat] { benchmark::DoNotOptimize(RawRows(kPageKeyword, {pat, kPageSize, 0})); }},
        {"middle page, keyword", [kw, &e] { benchmark::DoNotOptimize(OursPage(kw, e.keywordMiddle)); },
         [pat, &e] { benchmark::DoNotOptimize(RawRows(kPageKeyword, {pat, kPageSize, e.keywordMiddle})); }},
        {"search, keyword", [kw] { benchmark::DoNotOptimize(OursSearch(kw)); },
         [pat] { benchmark::DoNotOptimize(RawRows(kSearch, {pat})); }},
    };
}

double Ms(const std::function<void()>& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed() / 1e6;
}

// Takes a copy to sort, and needs at least one value. With an even count it returns the upper of
// the two middle values.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Interleaved runs, the order swapped every round so neither arm always
// finds the cache warmed by the other; the medians of each arm.
void Compare(const Pair& p)
{
    // A trial run of both arms that also warms the caches; it decides the number of rounds and
    // isn't part of the medians.
    const double once = Ms(p.ours) + Ms(p.raw);
    // Aims at about three seconds in total: 100 ms for both arms gives 30 rounds, 1 s gives 3,
    // raised to 7, and 10 ms gives 300, cut to 201. The lower bound on the time avoids dividing by
    // zero.
    const int rounds = std::clamp(static_cast<int>(3000.0 / std::max(once, 0.01)), 7, 201);
    std::vector<double> ours, raw;
    for (int r = 0; r < rounds; ++r) {
        if (r % 2) {
            raw.push_back(Ms(p.raw));
            ours.push_back(Ms(p.ours));
        } else {
            ours.push_back(Ms(p.ours));
            raw.push_back(Ms(p.raw));
        }
    }
    const double o = Median(ours), w = Median(raw);
    // A ratio above 1 means the store was slower than the raw statement.
    std::printf("  %-24s ours %9.3f ms   raw %9.3f ms   ratio %.2f   (%d rounds)\n", p.name, o, w, o / w, rounds);
}

double MedianOf(int runs, const std::function<void()>& f)
{
    std::vector<double> t;
    for (int i = 0; i < runs; ++i)
        t.push_back(Ms(f));
    return Median(t);
}

// Takes column 0 of each row, so the statement has to return the id first. The order is kept,
// which lets a comparison of two results check the order too.
std::vector<int> RawIds(const char* sql, const std::vector<Value>& values)
{
    sqlite3_stmt* stmt = Prepare(sql, values);
    std::vector<int> ids;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        ids.push_back(sqlite3_column_int(stmt, 0));
    sqlite3_finalize(stmt);
    return ids;
}

void ExplainPlan(const char* sql, const std::vector<Value>& values)
{
    // The prefix makes SQLite describe the statement instead of running it. The printed columns
    // are the step's id, its parent and the description.
    const std::string explain = std::string("EXPLAIN QUERY PLAN ") + sql;
    sqlite3_stmt* stmt = Prepare(explain.c_str(), values);
    while (sqlite3_step(stmt) == SQLITE_ROW)
        std::printf("    %d %d %s\n", sqlite3_column_int(stmt, 0), sqlite3_column_int(stmt, 1),
                    reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3)));
    sqlite3_finalize(stmt);
}

void Analyse()
{
    Env& e = E();
    const QString pat = e.pattern;
    std::printf("\nWhere a keyword page spends its time (%d titles, keyword matching %d):\n", e.total, e.matches);
    std::printf("  plan of the old keyword page:\n");
    ExplainPlan(kOldPageKeyword, {pat, kPageSize, e.keywordMiddle});

    // The values are copied into the returned function, because it runs later than the temporary
    // list given here.
    const auto count = [](const char* sql, const std::vector<Value>& v) {
        return [sql, v] { benchmark::DoNotOptimize(RawCount(sql, v)); };
    };
    struct Probe { const char* what; std::function<void()> f; };
    // Each probe does part of the old count, so the differences show what the view, the name
    // columns and LIKE each cost. The instr() probe takes the bare keyword, as it has no wildcards
    // and would look for the percent signs literally.
    const Probe probes[] = {
        {"scan of bookView, no filter (count of a column)",
         count("select count(guancang) from bookView", {})},
        {"LIKE over the 6 own columns of bookInfo",
         count("select count(*) from bookInfo where book_tm like ?1 or book_mc like ?1 or book_pym like ?1 or "
               "book_zz like ?1 or book_isbn like ?1 or book_ddjrq like ?1",
               {pat})},
        {"the same 6 columns through bookView",
         count("select count(*) from bookView where tiaoma like ?1 or name like ?1 or pym like ?1 or zuozhe like ?1 "
               "or isbn like ?1 or dengji like ?1",
               {pat})},
        {"all 8 columns through bookView (old count)", count(kOldCountKeyword, {pat})},
        {"all 8 over bookInfo, names by subquery (now)", count(kCountKeyword, {pat})},
        {"title alone over bookInfo", count("select count(*) from bookInfo where book_mc like ?1", {pat})},
        {"title alone, instr() instead of LIKE",
         count("select count(*) from bookInfo where instr(book_mc, ?1) > 0", {e.keyword})},
    };
    std::printf("  counting with parts of the work (median of 5):\n");
    for (const Probe& p : probes)
        std::printf("    %-50s %9.2f ms\n", p.what, MedianOf(5, p.f));

    // Paging on from the last id shown instead of an offset (the rows are in table order).
    const std::string pageAfter = std::string("select * from bookView where (") + kKeywordWhere
        + ") and id > ?2 limit ?3;";
    // Fetches the page before the middle one, whose last id is where the variant without an offset
    // carries on. The variant's filter is in parentheses because AND binds tighter than OR.
    const std::vector<int> before = RawIds(kOldPageKeyword, {pat, kPageSize, e.keywordMiddle - kPageSize});
    const int lastShown = before.empty() ? 0 : before.back();
    // Rounds down to the start of the final, partly filled page: 2013 matches give offset 2000.
    const int lastKeywordPage = e.matches - e.matches % kPageSize;
    const int lastPage = e.total - e.total % kPageSize;
    struct Rewrite { const char* what; const char* before; std::vector<Value> beforeValues; const char* after;
                     std::vector<Value> afterValues; };
    // Both statements of an entry must stand for the same result. Their values may differ in order
    // and meaning: the variant after the last id binds that id second and the page size third.
    const Rewrite rewrites[] = {
        {"page 1, keyword", kOldPageKeyword, {pat, kPageSize, 0}, kPageKeyword, {pat, kPageSize, 0}},
        {"middle page, keyword", kOldPageKeyword, {pat, kPageSize, e.keywordMiddle}, kPageKeyword,
         {pat, kPageSize, e.keywordMiddle}},
        {"last page, keyword", kOldPageKeyword, {pat, kPageSize, lastKeywordPage}, kPageKeyword,
         {pat, kPageSize, lastKeywordPage}},
        {"middle page, keyword, after last id", kOldPageKeyword, {pat, kPageSize, e.keywordMiddle},
         pageAfter.c_str(), {pat, lastShown, kPageSize}},
        {"page 1, no keyword", kOldPage, {kPageSize, 0}, kPage, {kPageSize, 0}},
        {"middle page, no keyword", kOldPage, {kPageSize, e.middle}, kPage, {kPageSize, e.middle}},
        {"last page, no keyword", kOldPage, {kPageSize, lastPage}, kPage, {kPageSize, lastPage}},
        {"count, keyword", kOldCountKeyword, {pat}, kCountKeyword, {pat}},
        {"search, keyword", kOldSearch, {pat}, kSearch, {pat}},
    };
    std::printf("  old statements against those run now, same rows (median of 5, rows read into QStrings):\n");
    for (const Rewrite& r : rewrites) {
        // The label decides how an entry is run: one that starts with "count" is read as a single
        // number, the others as rows.
        const bool isCount = std::string(r.what).rfind("count", 0) == 0;
        // Checked outside the timing, and by id only. For rows the sequence must agree as well as
        // the set.
        const bool same = isCount ? RawCount(r.before, r.beforeValues) == RawCount(r.after, r.afterValues)
                                  : RawIds(r.before, r.beforeValues) == RawIds(r.after, r.afterValues);
        const double before = MedianOf(5, [&] {
            isCount ? void(RawCount(r.before, r.beforeValues)) : void(RawRows(r.before, r.beforeValues));
        });
        const double after = MedianOf(5, [&] {
            isCount ? void(RawCount(r.after, r.afterValues)) : void(RawRows(r.after, r.afterValues));
        });
        // A difference is only printed here and the run goes on, whereas KeywordTable() stops on
        // one.
        std::printf("    %-36s old %9.2f ms   now %9.2f ms   %s\n", r.what, before, after,
                    same ? "same rows" : "ROWS DIFFER");
    }
    std::printf("  plan of the keyword page run now:\n");
    ExplainPlan(kPageKeyword, {pat, kPageSize, e.keywordMiddle});
}

// What the list does for a newly typed keyword, count and first page, for
// five kinds of keyword, against the statements the list ran over the view
// through raw SQLite; the same count and rows, or the benchmark fails.
void KeywordTable()
{
    Env& e = E();
    // Reads one cell for a given id and gives an empty string when there is no such row.
    const auto sample = [&e](const char* sql, int id) {
        sqlite3_stmt* stmt = Prepare(sql, {id});
        QString v;
        if (sqlite3_step(stmt) == SQLITE_ROW)
            v = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
        return v;
    };
    // the rarest character of a few titles that still finds something
    QString rare;
    int rareCount = std::numeric_limits<int>::max();
    // Samples at most 30 titles, with ids 101, 198 and so on up to 2914, since each character
    // tried costs a full search.
    for (int id = 101; id <= e.total && id < 3000; id += 97) {
        for (QChar c : sample("select book_mc from bookInfo where book_id=?", id)) {
            // Letters, digits and other low code points are skipped without a search. A count of
            // zero is passed over below, and on a tie the first character found stays.
            const int n = c.unicode() > 0x2E80 ? OursCount(QString(c)) : 0;
            if (n > 0 && n < rareCount) {
                rareCount = n;
                rare = QString(c);
            }
        }
    }
    // Generated numbers all begin with 9787, so seven digits leave three that vary, which is about
    // one title in a thousand.
    const QString isbn = sample("select book_isbn from bookInfo where book_id=?", e.total / 3).left(7);
    // Lower case, as a user would type it; the LIKE it is compared with ignores the case of ASCII
    // letters.
    const QString initials = sample("select book_pym from bookInfo where book_id=?", e.total / 2).left(3).toLower();
    const struct {
        const char* kind;
        QString keyword;
    } kinds[] = {{"a common character", QStringLiteral("的")},
                 {"a rare character", rare},
                 {"an ISBN prefix", isbn},
                 {"pinyin initials", initials},
                 {"no hit", QStringLiteral("没有这本书")}};

    std::printf("\nA newly typed keyword, count and first page (%d titles; target <= 50 ms):\n", e.total);
    for (const auto& k : kinds) {
        const QString pattern = u'%' + k.keyword + u'%';
        // same answer first
        const int count = OursCount(k.keyword);
        QList<BookRecord> page;
        // Drops the matches that the count just left behind, so the page is checked from a scan of
        // its own.
        ScanAgain();
        if (const DbStatus st = e.store->LoadBookPage(page, k.keyword, 0, kPageSize); !st)
            Die("page", st.reason);
        std::vector<int> ours;
        for (const BookRecord& b : page)
            ours.push_back(b.id);
        // Timing a wrong answer would be pointless, so the count and the first page, order
        // included, must agree before any measurement.
        if (count != RawCount(kOldCountKeyword, {pattern}) || ours != RawIds(kOldPageKeyword, {pattern, kPageSize, 0}))
            Die("the keyword search differs from the statements over the view", k.keyword);

        // Forgets the old matches once, not twice: the page follows its count as in the list and
        // can use what the count found. Calling OursCount() and OursPage() instead would scan
        // again for the page.
        const auto oursArm = [&e, &k] {
            ScanAgain();  // a new keyword
            int n = 0;
            QList<BookRecord> rows;
            if (!e.store->CountBooks(k.keyword, n) || !e.store->LoadBookPage(rows, k.keyword, 0, kPageSize))
                Die("ours");
            benchmark::DoNotOptimize(rows.size());
        };
        const auto rawArm = [&pattern] {
            benchmark::DoNotOptimize(RawCount(kOldCountKeyword, {pattern}));
            benchmark::DoNotOptimize(RawRows(kOldPageKeyword, {pattern, kPageSize, 0}));
        };
        std::vector<double> o, w;
        // The two arms alternate, so a slow spell of the machine affects both. Seven is odd, which
        // gives a true middle value.
        for (int r = 0; r < 7; ++r) {
            o.push_back(Ms(oursArm));
            w.push_back(Ms(rawArm));
        }
        const double om = Median(o), wm = Median(w);
        std::printf("  %-20s \"%s\" finds %6d   ours %8.3f ms   view statements %8.3f ms   ratio %.3f\n", k.kind,
                    qPrintable(k.keyword), count, om, wm, om / wm);
    }

    // the first search after start loads the index
    CDBLocal fresh;
    // The path comes from the open raw connection, so this is certainly the same file. A separate
    // database object is needed because the index of e.db is already loaded.
    fresh.SetConnection(QString::fromUtf8(sqlite3_db_filename(e.raw, "main")));
    if (fresh.Open() != 0)
        Die("open", fresh.LastError());
    int n = 0;
    // Measures the load together with one search, as the first user of the day would feel it.
    // Opening the connection is left out.
    const double load = Ms([&fresh, &n] {
        if (!BookStore(fresh).CountBooks(QStringLiteral("的"), n))
            Die("first search");
    });
    std::printf("  the first search after start, loading the index: %.1f ms\n", load);
}

void Setup()
{
    Env& e = E();
    BenchData::CatalogueOptions options;
    // Allows a smaller or larger catalogue without a rebuild. Each size has its own cached file,
    // so switching back and forth doesn't generate again.
    if (const QByteArray n = qgetenv("QUILLORY_BENCH_TITLES"); !n.isEmpty())
        options.titles = n.toInt();
    QElapsedTimer t;
    t.start();
    const QString path = BenchData::CachedCatalogue(options, &e.info);
    if (path.isEmpty())
        Die("no catalogue file");
    if (e.info.fromCache)
        std::printf("catalogue: %s (cached)\n", qPrintable(path));
    else
        std::printf("catalogue: %s generated in %.1f s (titles %.1f s): %d titles, %d categories and %d shelves "
                    "added, %d publishers\n",
                    qPrintable(path), t.elapsed() / 1000.0, e.info.seconds, e.info.titles, e.info.categories,
                    e.info.shelves, e.info.publishers);
    e.db.SetConnection(path);
    if (e.db.Open() != 0)
        Die("open", e.db.LastError());
    e.store = std::make_unique<BookStore>(e.db);
    // Without the create flag a missing file is an error, where otherwise SQLite would make an
    // empty database.
    if (sqlite3_open_v2(path.toUtf8().constData(), &e.raw, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        Die("raw open");
    // Both connections wait equally long for a lock, so neither side fails where the other would
    // have waited.
    sqlite3_busy_timeout(e.raw, CDBLocal::kBusyTimeoutMs);
    e.keyword = BenchData::OnePercentKeyword();
    e.pattern = u'%' + e.keyword + u'%';
    // The counts come first because the middle offsets are derived from them. The keyword count
    // also loads the search index, so the later measurements don't include that.
    e.total = OursCount(QString());
    e.matches = OursCount(e.keyword);
    // Dividing and multiplying by the page size moves the offset to the start of a page: 2013
    // matches give 1006, then 40 * 25 = 1000.
    e.middle = (e.total / 2) / kPageSize * kPageSize;
    e.keywordMiddle = (e.matches / 2) / kPageSize * kPageSize;
    std::printf("%d titles; keyword \"%s\" matches %d (%.2f%%); middle pages at offset %d and %d\n", e.total,
                qPrintable(e.keyword), e.matches, 100.0 * e.matches / std::max(1, e.total), e.middle,
                e.keywordMiddle);
}

} // namespace

int main(int argc, char** argv)
{
    // Has to come before Pairs(), which copies the keyword and pattern that are set here.
    Setup();
    for (const Pair& p : Pairs()) {
        // The function is copied into the lambda, because the list from Pairs() is gone when the
        // registered benchmarks run.
        benchmark::RegisterBenchmark((std::string(p.name) + "/ours").c_str(),
                                     [f = p.ours](benchmark::State& s) { for (auto _ : s) f(); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string(p.name) + "/raw_sqlite").c_str(),
                                     [f = p.raw](benchmark::State& s) { for (auto _ : s) f(); })
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\nBookStore against raw SQLite, same file. Without a keyword both run the same statement (target ratio\n"
                "<= 1.2); with one, ours searches in memory as for a newly typed keyword and raw runs the statement:\n");
    // A second measurement beside the library's own: here the two arms are interleaved, so their
    // ratio suffers less from drift than two separate series would.
    for (const Pair& p : Pairs())
        Compare(p);
    Analyse();
    KeywordTable();
    // Runs last, since KeywordTable() still asks the raw connection for its file name. The store
    // goes before the database it was built on is closed.
    sqlite3_close(E().raw);
    E().store.reset();
    E().db.Close();
    return 0;
}
