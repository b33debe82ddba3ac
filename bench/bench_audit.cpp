// What the counter waits for after an action's commit: one action-log row
// (Audit::Record opens audit.db, makes sure of its tables, inserts, commits
// and closes), a deletion's hundred rows in one write, and a ten-line
// settlement receipt kept (ReceiptStore::Save). Each against the same work
// through the raw SQLite API in the same process: open, the same schema
// statements, the insert, close. The log is written once per action, so its
// absolute time is what matters: it adds to the wait after every deletion,
// correction, top-up and settlement.
#include "audit/AuditDb.h"
#include "audit/AuditLog.h"
#include "audit/Receipt.h"
#include "session/AppState.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>

namespace {

// One temporary folder for the whole process, made on the first call and removed with its contents
// when statics are destroyed at exit, std::exit included. Every raw write goes to the one file in
// it, so the file keeps its rows from one benchmark to the next.
QTemporaryDir& Folder()
{
    static QTemporaryDir dir;
    return dir;
}

// Built from the same string, trailing slash included, that main gives to App::SetProgramFolder.
QString AuditPath() { return AuditDb::PathIn(Folder().path() + QLatin1Char('/')); }

// A failed statement ends the process, so a raw benchmark cannot go on and report the time of work
// that was not done.
void Exec(sqlite3* db, const char* sql)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        std::fprintf(stderr, "bench_audit: %s: %s\n", sql, message ? message : "?");
        std::exit(1);
    }
}

// The file's schema as the program makes sure of it on each opening.
const char* const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS actionLog (log_id INTEGER PRIMARY KEY AUTOINCREMENT, log_time TEXT NOT NULL,"
    " log_operId INTEGER NOT NULL, log_operName TEXT NOT NULL DEFAULT '', log_action TEXT NOT NULL,"
    " log_table TEXT NOT NULL DEFAULT '', log_record TEXT NOT NULL DEFAULT '', log_changes TEXT NOT NULL DEFAULT '[]')",
    "CREATE INDEX IF NOT EXISTS actionLog_time ON actionLog(log_time)",
    "CREATE TRIGGER IF NOT EXISTS actionLog_keep_update BEFORE UPDATE ON actionLog"
    " BEGIN SELECT RAISE(ABORT,'操作记录不能修改'); END",
    "CREATE TRIGGER IF NOT EXISTS actionLog_keep_delete BEFORE DELETE ON actionLog"
    " BEGIN SELECT RAISE(ABORT,'操作记录不能删除'); END",
    "CREATE TABLE IF NOT EXISTS receipt (rc_id INTEGER PRIMARY KEY AUTOINCREMENT, rc_time TEXT NOT NULL,"
    " rc_operId INTEGER NOT NULL, rc_memberId INTEGER NOT NULL, rc_ledgerId INTEGER NOT NULL DEFAULT 0,"
    " rc_content TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS receipt_time ON receipt(rc_time)",
    "CREATE INDEX IF NOT EXISTS receipt_ledger ON receipt(rc_ledgerId)",
};

// Open, schema, `rows` inserts of one log row in one transaction, close.
void RawLog(int rows)
{
    sqlite3* db = nullptr;
    // Any result but SQLITE_OK, which is 0, counts as a failure. The UTF-8 path is a temporary
    // that lives until the call returns.
    if (sqlite3_open_v2(AuditPath().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr))
        std::exit(1);
    // Only the first opening creates anything. Later ones still pay for SQLite parsing each
    // statement and finding the object there, which is part of the cost being compared.
    for (const char* s : kSchema)
        Exec(db, s);
    // Takes the write lock at once and puts all rows in one transaction: with rows = 100 there is
    // one commit, not a hundred.
    Exec(db, "BEGIN IMMEDIATE");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "insert into actionLog(log_time,log_operId,log_operName,log_action,log_table,log_record,"
                       "log_changes) values(?,?,?,?,?,?,?)",
                       -1, &st, nullptr);
    // Declared outside the loop because SQLITE_STATIC makes SQLite keep the pointer without
    // copying, so the text must outlive every step that reads it.
    const std::string changes = R"([{"field":"押金","before":"100","after":"50"}])";
    for (int i = 0; i < rows; ++i) {
        sqlite3_bind_text(st, 1, "2027-01-03 10:00:00", -1, SQLITE_STATIC);
        sqlite3_bind_int(st, 2, 1);
        sqlite3_bind_text(st, 3, "admin", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 4, "修改押金", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 5, "YaJin", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 6, "3", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 7, changes.c_str(), -1, SQLITE_STATIC);
        // Also catches a failed prepare: st is then null and the step returns an error instead of
        // SQLITE_DONE.
        if (sqlite3_step(st) != SQLITE_DONE)
            std::exit(1);
        // Without the reset, the next round's binds would be refused, as the statement has already
        // been stepped.
        sqlite3_reset(st);
    }
    // Must come before sqlite3_close, which refuses to close a connection that still has
    // statements.
    sqlite3_finalize(st);
    Exec(db, "COMMIT");
    sqlite3_close(db);
}

// The same single change that RawLog writes as JSON text, so both sides log equal content.
const QList<AuditChange> kChanges{{QStringLiteral("押金"), QStringLiteral("100"), QStringLiteral("50")}};

// No result is looked at here; a failed write shows through the notice main installs.
void BM_LogRow(benchmark::State& state)
{
    for (auto _ : state)
        Audit::Record(QStringLiteral("修改押金"), QStringLiteral("YaJin"), QStringLiteral("3"), kChanges);
}
BENCHMARK(BM_LogRow)->Unit(benchmark::kMillisecond);

void BM_LogRow_Raw(benchmark::State& state)
{
    for (auto _ : state)
        RawLog(1);
}
BENCHMARK(BM_LogRow_Raw)->Unit(benchmark::kMillisecond);

void BM_LogHundredRows(benchmark::State& state)
{
    for (auto _ : state) {
        // Starts with 100 default entries that the loop fills in place. Building them is inside
        // the timed part.
        QList<AuditEntry> rows(100);
        for (AuditEntry& e : rows) {
            e.action = QStringLiteral("修改押金");
            e.table = QStringLiteral("YaJin");
            e.record = QStringLiteral("3");
            e.changes = kChanges;
        }
        Audit::Record(rows);
    }
}
BENCHMARK(BM_LogHundredRows)->Unit(benchmark::kMillisecond);

void BM_LogHundredRows_Raw(benchmark::State& state)
{
    for (auto _ : state)
        RawLog(100);
}
BENCHMARK(BM_LogHundredRows_Raw)->Unit(benchmark::kMillisecond);

// Gives ten lines numbered 0 to 9, from B0 to B9. The raw benchmark stores this receipt's JSON and
// repeats its time, operator, member 7 and ledger 42 as column values.
Receipt TenLines()
{
    Receipt r;
    r.time = QStringLiteral("2027-01-03 10:00:00");
    r.libraryName = QStringLiteral("书香小馆");
    r.address = QStringLiteral("东城路8号");
    r.phone = QStringLiteral("010-1234");
    r.operId = 1;
    r.operName = QStringLiteral("admin");
    r.memberId = 7;
    r.cardNo = QStringLiteral("A01");
    r.memberName = QStringLiteral("张三");
    for (int i = 0; i < 10; ++i)
        r.lines.append({QStringLiteral("借书"), QStringLiteral("第%1本书").arg(i), QStringLiteral("B%1").arg(i), 0,
                        QStringLiteral("2027-02-02"), Money(), false});
    r.total = r.payable = r.cash = Money::FromYuan(30);
    r.ledgerId = 42;
    return r;
}

void BM_KeepReceipt(benchmark::State& state)
{
    const Receipt r = TenLines();
    for (auto _ : state) {
        // Each round saves a fresh copy, so none starts from a receipt that has already been
        // through Save.
        Receipt copy = r;
        if (!ReceiptStore(AuditPath()).Save(copy))
            std::exit(1);
    }
}
BENCHMARK(BM_KeepReceipt)->Unit(benchmark::kMillisecond);

void BM_KeepReceipt_Raw(benchmark::State& state)
{
    // Made once before the loop, so the raw figure leaves out turning the receipt into JSON.
    const std::string content = TenLines().ToJson().toStdString();
    for (auto _ : state) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(AuditPath().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            nullptr))
            std::exit(1);
        for (const char* s : kSchema)
            Exec(db, s);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "insert into receipt(rc_time,rc_operId,rc_memberId,rc_ledgerId,rc_content) values(?,?,?,?,?)",
                           -1, &st, nullptr);
        sqlite3_bind_text(st, 1, "2027-01-03 10:00:00", -1, SQLITE_STATIC);
        sqlite3_bind_int(st, 2, 1);
        sqlite3_bind_int(st, 3, 7);
        sqlite3_bind_int(st, 4, 42);
        sqlite3_bind_text(st, 5, content.c_str(), -1, SQLITE_STATIC);
        // No BEGIN is needed: outside a transaction SQLite commits a single insert by itself when
        // the step completes.
        if (sqlite3_step(st) != SQLITE_DONE)
            std::exit(1);
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
}
BENCHMARK(BM_KeepReceipt_Raw)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (!Folder().isValid())
        return 1;
    // The folder and operator must be set before the benchmarks run, since the calls to
    // Audit::Record pass neither. Id 1 and "admin" match the values the raw inserts bind.
    App::SetProgramFolder(Folder().path() + QLatin1Char('/'));
    App::Operator().id = 1;
    App::Operator().name = QStringLiteral("admin");
    bool failed = false;
    // The lambda holds a reference to a local of main, which is valid because the benchmarks run
    // before main returns. A failure does not stop the run; it is printed and turns the exit code
    // into 1.
    Audit::SetFailureNotice([&failed](const QString& text) {
        std::fprintf(stderr, "bench_audit: %s\n", qPrintable(text));
        failed = true;
    });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return failed ? 1 : 0;
}
