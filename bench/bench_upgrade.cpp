// The first start after an update: a version-1 SYS.mdb with 20,000 members,
// 200,000 loans and 50,000 books brought to the current version through the
// database object, against the same statements through the raw SQLite API.
// Both arms are traced once and must run the same statement texts and leave
// the same rows before anything is timed.
#include "OldFiles.h"
#include "db/DBLocal.h"
#include "db/Schema.h"
#include "db/Upgrade.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

// Ends the process at the first failure, so later code can rely on what was checked. std::exit
// still destroys static objects, which lets the temporary directory remove itself.
void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "bench_upgrade: %s failed\n", what);
        std::exit(1);
    }
}

QTemporaryDir& Dir()
{
    static QTemporaryDir dir;
    return dir;
}

// The path is initialised by a lambda on the first call, so the fixture is built once per process
// and later calls only return its name. The file must stay unmodified, because each run starts
// from a copy of it.
const QString& Template()
{
    static const QString path = [] {
        const QString file = Dir().filePath(QStringLiteral("v1.mdb"));
        OldFiles::Rows rows;
        rows.members = 20000;
        rows.loans = 200000;
        rows.books = 50000;
        rows.memberTypes = 6;
        rows.sales = 20000;
        rows.ledger = 40000;
        const QString error = OldFiles::Build(file, 1, rows);
        if (!error.isEmpty())
            std::fprintf(stderr, "bench_upgrade: fixture: %s\n", qPrintable(error));
        Check(error.isEmpty(), "building the version-1 file");
        return file;
    }();
    return path;
}

// QFile::copy refuses to overwrite, so the previous run's file has to go first. The result of
// remove is ignored because on a first run there is nothing to delete.
void Fresh(const QString& path)
{
    QFile::remove(path);
    Check(QFile::copy(Template(), path), "copying the version-1 file");
}

// Null means no tracing. Watch reads it once per connection, so it must be set before an upgrade
// function is called and must stay valid until that function has closed its connection.
std::vector<std::string>* g_trace = nullptr;

// For SQLITE_TRACE_STMT the third argument is the prepared statement. sqlite3_sql gives its text
// with the ? placeholders unexpanded, so differing bound values don't show up here; Contents
// catches them through the stored rows.
int Trace(unsigned, void*, void* p, void*)
{
    g_trace->push_back(sqlite3_sql(static_cast<sqlite3_stmt*>(p)));
    return 0;
}

// Timed runs leave g_trace null, so no callback is installed and tracing adds nothing to their
// times.
void Watch(sqlite3* handle)
{
    if (g_trace)
        sqlite3_trace_v2(handle, SQLITE_TRACE_STMT, Trace, nullptr);
}

void UpgradeThroughLayer(const QString& path)
{
    CDBLocal db;
    db.SetConnection(path);
    Check(db.Open() == 0, "layer: open");
    // Attached after Open, so statements run while opening are not part of the comparison.
    Watch(db.Handle());
    if (db.UpgradeTo(Schema::kCurrentVersion) != 0)
        std::fprintf(stderr, "bench_upgrade: layer: %s\n", qPrintable(db.LastError()));
    Check(db.LastError().isEmpty(), "layer: upgrade");
    db.Close();
}

// The same statements, the way a hand-written upgrade would run them.
struct Raw {
    sqlite3* db = nullptr;

    void Exec(const char* sql) const
    {
        char* message = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
            std::fprintf(stderr, "bench_upgrade: raw: %s\n  in %.100s\n", message ? message : "?", sql);
            std::exit(1);
        }
    }
    // The comma fold binds the values left to right to parameters 1, 2, 3 and so on, picking a
    // Bind overload by type. The statement must return no rows, since the first step has to report
    // SQLITE_DONE.
    template <typename... Values>
    void Bound(const char* sql, const Values&... values) const
    {
        sqlite3_stmt* stmt = nullptr;
        Check(sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK, "raw: prepare");
        int index = 0;
        (Bind(stmt, ++index, values), ...);
        Check(sqlite3_step(stmt) == SQLITE_DONE, "raw: step");
        sqlite3_finalize(stmt);
    }
    static void Bind(sqlite3_stmt* s, int i, long long v) { sqlite3_bind_int64(s, i, v); }
    static void Bind(sqlite3_stmt* s, int i, int v) { sqlite3_bind_int64(s, i, v); }
    static void Bind(sqlite3_stmt* s, int i, const std::string& v)
    {
        // SQLITE_TRANSIENT makes SQLite copy the text, so the statement does not depend on how
        // long v lives.
        sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    }
    void Statements(std::span<const Upgrade::Statement> list) const
    {
        for (const Upgrade::Statement& s : list)
            Exec(s.sql);
    }
    // The update needs an existing row with ID 1. Without one it changes nothing and still
    // succeeds; reading the version back exposes that, because stored then stays 0. The texts are
    // compared character by character with the other arm's, so even the trailing space in the
    // select matters.
    void SetVersion(int v) const
    {
        Bound("update [DBINFO] set [VER]=? where [ID]=1;", v);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT * from DBINFO ", -1, &stmt, nullptr);
        int stored = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW)
            stored = sqlite3_column_int(stmt, 1);
        sqlite3_finalize(stmt);
        Check(stored == v, "raw: version written");
    }
};

// Takes the file from version 1 to 10 in nine transactions, then does the category renumbering for
// version 11 in a tenth. A failure exits with the transaction uncommitted, so SQLite discards that
// step.
void UpgradeThroughRawApi(const QString& path)
{
    Raw r;
    Check(sqlite3_open_v2(path.toUtf8().constData(), &r.db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK, "raw: open");
    sqlite3_busy_timeout(r.db, CDBLocal::kBusyTimeoutMs);
    Watch(r.db);

    // a version-1 file without its version row
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(r.db, "SELECT * from DBINFO ", -1, &stmt, nullptr);
    const bool hasRow = sqlite3_step(stmt) == SQLITE_ROW;
    sqlite3_finalize(stmt);
    Check(!hasRow, "raw: the file is at version 1");
    // SetVersion only updates, so the row has to exist before the first step.
    r.Exec("INSERT INTO [DBINFO]([ID],[VER]) VALUES(1,1);");
    // In this mode ALTER TABLE RENAME leaves references inside triggers and views as they were
    // written. It stays on until the last commit.
    r.Exec("PRAGMA legacy_alter_table=ON;");
    // from is the version being left: the pass with from = 9 ends by storing 10.
    for (int from = 1; from <= 9; ++from) {
        // This arm has no conversion for integer card numbers, so it stops if the probe finds one.
        // The status fix runs before BEGIN and is therefore outside the step's transaction.
        if (from == 5) {
            sqlite3_prepare_v2(r.db, Upgrade::kMemberCardProbe, -1, &stmt, nullptr);
            const bool integerCards = sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_type(stmt, 1) == SQLITE_INTEGER;
            sqlite3_finalize(stmt);
            Check(!integerCards, "raw: card numbers are empty after step 2");
            r.Exec(Upgrade::kMemberStatusFix);
        }
        r.Exec("BEGIN;");
        r.Statements(Upgrade::Step(from));
        if (from == 5) {
            r.Exec("delete from pow");
            const auto names = Schema::PermissionNames();
            // Each permission gets its own bit: i = 0 gives id 1 with value 1, i = 3 gives id 4
            // with value 8. The order of the names therefore decides the stored values.
            for (size_t i = 0; i < names.size(); ++i)
                r.Bound("INSERT INTO [POW]([POW_ID],[DESCRIB],[POW_VALUE]) VALUES(?,?,?);", static_cast<int>(i + 1),
                        std::string(names[i]), 1LL << i);
        }
        // Written inside the step's transaction, so the new version number and the changes it
        // stands for are committed together or not at all.
        r.SetVersion(from + 1);
        r.Exec("COMMIT;");
    }

    // 10 → 11: the categories in query order
    std::vector<std::pair<long long, std::pair<std::string, std::string>>> rows;
    // Column 0 is the rowid and the table's own columns follow from 1. All rows are read into
    // memory before any update, because the loop below overwrites the very codes being read.
    sqlite3_prepare_v2(r.db, "select rowid,* from bookCls;", -1, &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const auto text = [stmt](int c) {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
            return std::string(t ? t : "");
        };
        rows.push_back({sqlite3_column_int64(stmt, 0), {text(1), text(2)}});
    }
    sqlite3_finalize(stmt);
    Check(!rows.empty() && rows.front().second.first == "-", "raw: text category codes");
    r.Exec("BEGIN;");
    r.Exec("CREATE TEMP TABLE upgrade_category_map(old TEXT PRIMARY KEY, new INTEGER NOT NULL);");
    // Numbers follow the query order from 1, and the old code is put in front of the name: a third
    // row with code "A" and name "Art" becomes id 3, name "AArt". The rowid picks the row, so
    // duplicate codes don't disturb each other.
    for (size_t i = 0; i < rows.size(); ++i) {
        const int number = static_cast<int>(i + 1);
        const std::string& old = rows[i].second.first;
        r.Bound("update bookCls set bookCls_id=? ,bookCls_mc=? where rowid=?", number, old + rows[i].second.second,
                rows[i].first);
        // If two categories share a code, the first one's number stays in the map and references
        // to that code go there.
        r.Bound("insert or ignore into temp.upgrade_category_map(old,new) values(?,?)", old, number);
    }
    // The where clause keeps values that have no entry in the map; without it the subquery would
    // set them to NULL.
    r.Exec("update bookCls set bookCls_fl=(select new from temp.upgrade_category_map where old=bookCls_fl) "
           "where bookCls_fl in (select old from temp.upgrade_category_map)");
    r.Exec("update bookInfo set book_fl=(select new from temp.upgrade_category_map where old=book_fl) "
           "where book_fl in (select old from temp.upgrade_category_map)");
    r.Exec("DROP TABLE temp.upgrade_category_map;");
    r.Statements(Upgrade::CategoryRebuild());
    r.SetVersion(11);
    r.Exec("COMMIT;");
    r.Exec("PRAGMA legacy_alter_table=OFF;");
    sqlite3_close(r.db);
}

// What the upgraded file holds, table by table: rows and a checksum of every cell.
std::vector<std::string> Contents(const QString& path)
{
    CDBLocal db;
    db.SetConnection(path);
    std::vector<std::string> out;
    // Sorting by name makes the result independent of the order in which the objects were created.
    const auto tables = db.Query(QStringLiteral("select name, sql from sqlite_master order by name"));
    Check(tables.has_value(), "contents: tables");
    for (int i = 1; i <= tables->Rows(); ++i) {
        const QString name = tables->Cell(i, 0);
        out.push_back((name + u':' + tables->Cell(i, 1)).toStdString());
        // Indexes and other non-table objects are compared by their SQL alone. For sqlite_sequence
        // the counters are left out.
        if (!tables->Cell(i, 1).startsWith(QStringLiteral("CREATE TABLE"), Qt::CaseInsensitive) || name == u"sqlite_sequence")
            continue;
        QStringList cells;
        const auto columns = db.Query(QStringLiteral("select name from pragma_table_info(?)"), {name});
        for (int c = 1; columns && c <= columns->Rows(); ++c)
            cells << QStringLiteral("quote([%1])").arg(columns->Cell(c, 0));
        // quote() keeps types apart, so the number 1 and the text '1' differ, and it turns NULL
        // into a word; a bare NULL would make the whole concatenated row NULL.
        const auto rows = db.Query(QStringLiteral("select %1 from [%2] order by rowid").arg(cells.join(QStringLiteral("||'|'||")), name));
        Check(rows.has_value(), "contents: rows");
        size_t hash = 0;
        // Multiplying before mixing in the next row makes the checksum depend on row order.
        // Overflow simply wraps, as size_t is unsigned.
        for (int r = 1; r <= rows->Rows(); ++r)
            hash = hash * 1000003u ^ qHash(rows->Cell(r, 0));
        out.push_back((name + u'=' + QString::number(rows->Rows()) + u'/' + QString::number(hash)).toStdString());
    }
    return out;
}

void CompareArms()
{
    const QString layerPath = Dir().filePath(QStringLiteral("check-layer.mdb"));
    const QString rawPath = Dir().filePath(QStringLiteral("check-raw.mdb"));
    Fresh(layerPath);
    Fresh(rawPath);
    std::vector<std::string> ours, raw;
    g_trace = &ours;
    UpgradeThroughLayer(layerPath);
    g_trace = &raw;
    UpgradeThroughRawApi(rawPath);
    g_trace = nullptr;
    if (ours != raw) {
        std::fprintf(stderr, "bench_upgrade: the arms run different statements:\n");
        // Runs to the longer list and prints "-" where one arm has no statement left, so the first
        // differing pair shows where they part.
        for (size_t i = 0; i < std::max(ours.size(), raw.size()); ++i)
            std::fprintf(stderr, "  %.90s\n  %.90s\n\n", i < ours.size() ? ours[i].c_str() : "-",
                         i < raw.size() ? raw[i].c_str() : "-");
        std::exit(1);
    }
    Check(Contents(layerPath) == Contents(rawPath), "the arms leave the same file");
    std::printf("both arms: %zu statements, the same files\n", ours.size());
}

// Copying the fixture happens with the clock paused; opening and closing the database count as
// part of the upgrade.
void BM_Upgrade(benchmark::State& state, void (*upgrade)(const QString&), const char* file)
{
    const QString path = Dir().filePath(QString::fromLatin1(file));
    for (auto _ : state) {
        state.PauseTiming();
        Fresh(path);
        state.ResumeTiming();
        upgrade(path);
    }
}
BENCHMARK_CAPTURE(BM_Upgrade, layer, UpgradeThroughLayer, "layer.mdb")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_Upgrade, raw_sqlite, UpgradeThroughRawApi, "raw.mdb")->Unit(benchmark::kMillisecond)->Iterations(5);

double TimedMs(void (*upgrade)(const QString&), const QString& path)
{
    Fresh(path);
    QElapsedTimer t;
    t.start();
    upgrade(path);
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    // Built up front so the cost of creating the fixture cannot fall into a measurement.
    Template();
    CompareArms();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Interleaved runs, so both arms see the same disk and cache state.
    const QString layerPath = Dir().filePath(QStringLiteral("summary-layer.mdb"));
    const QString rawPath = Dir().filePath(QStringLiteral("summary-raw.mdb"));
    constexpr int kRuns = 7;
    std::vector<double> layer, raw;
    for (int i = 0; i < kRuns; ++i) {
        layer.push_back(TimedMs(UpgradeThroughLayer, layerPath));
        raw.push_back(TimedMs(UpgradeThroughRawApi, rawPath));
    }
    // Sorting puts the median in the middle: with 7 runs, index 3 has three values on either side.
    // An even kRuns would pick the upper of the two middle values.
    std::sort(layer.begin(), layer.end());
    std::sort(raw.begin(), raw.end());
    const double l = layer[kRuns / 2], r = raw[kRuns / 2];
    // The target is only printed; a higher ratio does not change the exit code.
    std::printf("upgrade 1 -> 11 (20,000 members, 200,000 loans, 50,000 books), median of %d: layer %.1f ms, "
                "raw SQLite %.1f ms, ratio %.2f (target <= 1.2)\n",
                kRuns, l, r, l / r);
    return 0;
}
