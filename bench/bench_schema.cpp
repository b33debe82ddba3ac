// First start: creating SYS.mdb with schema and seed through the program's own
// code (CDBLocal::CreateFile and CreateDatabase, what start-up runs when the
// file is missing), against the same statements through the raw SQLite API.
//
// The full first start includes hashing the seeded operator's password
// (Argon2id, deliberately slow), the same cost in both arms. The hash is made
// inside the program's seed step, so the second pair stops before the seed:
// the tables and views through CreateTables and CreateViews (the first two
// steps of CreateDatabase) against the same statements raw. Its ratio shows
// what the database layer itself costs.
//
// Before anything is timed, each pair's two files must hold the same schema
// (sqlite_master, every table's columns) and the same rows, or the run fails.
#include "common/Password.h"
#include "db/DBLocal.h"
#include "db/Schema.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <sqlite3.h>
#include <vector>

namespace {

const QString kInitialPassword = QStringLiteral("480273");

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "bench_schema: %s failed\n", what);
        std::exit(1);
    }
}

// What start-up runs on a missing file.
void CreateThroughLayer(const QString& path)
{
    QFile::remove(path);
    CDBLocal db;
    db.SetConnection(path);
    db.SetInitialPassword(kInitialPassword);
    Check(db.CreateFile() == 0, "layer: create file");
    Check(db.CreateDatabase() == 0, "layer: create database");
    db.Close();
}

// The steps of CreateDatabase before the seed.
void TablesAndViewsThroughLayer(const QString& path)
{
    QFile::remove(path);
    CDBLocal db;
    db.SetConnection(path);
    Check(db.CreateFile() == 0, "layer: create file");
    Check(db.CreateTables() == 0, "layer: tables");
    Check(db.CreateViews() == 0, "layer: views");
    db.Close();
}

void Exec(sqlite3* db, const char* sql)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        std::fprintf(stderr, "bench_schema: raw: %s\n", message ? message : "?");
        std::exit(1);
    }
}

void ExecInTransaction(sqlite3* db, std::span<const char* const> statements)
{
    Exec(db, "BEGIN;");
    for (const char* s : statements)
        Exec(db, s);
    Exec(db, "COMMIT;");
}

sqlite3* RawOpen(const QString& path)
{
    QFile::remove(path);
    sqlite3* db = nullptr;
    Check(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
              == SQLITE_OK,
          "raw: open");
    return db;
}

void RawTablesAndViews(sqlite3* db)
{
    ExecInTransaction(db, Schema::Tables());
    ExecInTransaction(db, Schema::Views());
}

// The seed with the password hashed on the way, as the layer does it.
void RawSeed(sqlite3* db)
{
    Exec(db, "BEGIN;");
    for (const char* s : Schema::SeedStatements())
        Exec(db, s);
    const QByteArray hash = Password::Hash(kInitialPassword).toLatin1();
    Check(!hash.isEmpty(), "raw: hash");
    sqlite3_stmt* update = nullptr;
    Check(sqlite3_prepare_v2(db, "UPDATE USERS SET PWD=? WHERE USR_ID=1", -1, &update, nullptr) == SQLITE_OK,
          "raw: prepare password");
    sqlite3_bind_text(update, 1, hash.constData(), static_cast<int>(hash.size()), SQLITE_TRANSIENT);
    Check(sqlite3_step(update) == SQLITE_DONE, "raw: password");
    sqlite3_finalize(update);
    Exec(db, "delete from pow");
    sqlite3_stmt* insert = nullptr;
    Check(sqlite3_prepare_v2(db, "INSERT INTO [POW]([POW_ID],[DESCRIB],[POW_VALUE]) VALUES(?,?,?);", -1, &insert,
                             nullptr)
              == SQLITE_OK,
          "raw: prepare permission");
    const auto names = Schema::PermissionNames();
    for (size_t i = 0; i < names.size(); ++i) {
        sqlite3_bind_int(insert, 1, static_cast<int>(i + 1));
        sqlite3_bind_text(insert, 2, names[i], -1, SQLITE_STATIC);
        sqlite3_bind_int64(insert, 3, sqlite3_int64(1) << i);
        Check(sqlite3_step(insert) == SQLITE_DONE, "raw: permission");
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    Exec(db, "COMMIT;");
}

void CreateThroughRawApi(const QString& path)
{
    sqlite3* db = RawOpen(path);
    RawTablesAndViews(db);
    RawSeed(db);
    sqlite3_close(db);
}

void TablesAndViewsThroughRawApi(const QString& path)
{
    sqlite3* db = RawOpen(path);
    RawTablesAndViews(db);
    sqlite3_close(db);
}

// ---------------------------------------------------------------- comparison

QString ValueText(sqlite3_stmt* stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_NULL:
        return QStringLiteral("null");
    case SQLITE_INTEGER:
        return QStringLiteral("int ") + QString::number(sqlite3_column_int64(stmt, column));
    case SQLITE_FLOAT:
        return QStringLiteral("real ") + QString::number(sqlite3_column_double(stmt, column), 'g', 17);
    case SQLITE_BLOB: {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt, column));
        return QStringLiteral("blob ")
            + QString::fromLatin1(QByteArray(bytes, sqlite3_column_bytes(stmt, column)).toHex());
    }
    default:
        return QStringLiteral("text '")
            + QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)),
                                sqlite3_column_bytes(stmt, column))
            + u'\'';
    }
}

// Runs `sql` with `values` bound as text and appends one line per row,
// `prefix` and the row's values. False when the statement fails.
bool AppendRows(sqlite3* db, const QString& sql, const QStringList& values, const QString& prefix,
                QStringList& lines, bool passwordColumn = false)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
        return false;
    std::vector<QByteArray> bound;
    for (const QString& value : values)
        bound.push_back(value.toUtf8());
    for (size_t i = 0; i < bound.size(); ++i)
        sqlite3_bind_text(stmt, int(i + 1), bound[i].constData(), int(bound[i].size()), SQLITE_STATIC);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        QStringList cells;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            QString cell = ValueText(stmt, c);
            // Each hash has its own salt: the two files agree when both
            // hold a hash of the initial password.
            if (passwordColumn && sqlite3_column_type(stmt, c) == SQLITE_TEXT
                && QString::fromUtf8(sqlite3_column_name(stmt, c)).compare(QLatin1String("PWD"), Qt::CaseInsensitive)
                    == 0) {
                const QString stored =
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)));
                if (Password::IsHash(stored) && Password::Verify(stored, kInitialPassword) == Password::Check::Right)
                    cell = QStringLiteral("<a hash of the initial password>");
            }
            cells.append(cell);
        }
        lines.append(prefix + cells.join(QStringLiteral(" | ")));
    }
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE;
}

// The file as lines: schema objects, each table's columns and rows (in rowid
// order, so the order of inserting counts too) and the header's version fields.
QStringList Describe(const QString& path)
{
    sqlite3* db = nullptr;
    Check(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK,
          "compare: open");
    QStringList lines;
    Check(AppendRows(db, QStringLiteral("select type, name, tbl_name, sql from sqlite_master order by type, name"),
                     {}, QStringLiteral("schema: "), lines),
          "compare: sqlite_master");
    for (const char* pragma : {"user_version", "application_id"})
        Check(AppendRows(db, QStringLiteral("pragma %1").arg(QLatin1String(pragma)), {},
                         QStringLiteral("pragma %1: ").arg(QLatin1String(pragma)), lines),
              "compare: pragma");
    QStringList tables;
    {
        sqlite3_stmt* stmt = nullptr;
        Check(sqlite3_prepare_v2(db, "select name from sqlite_master where type='table' order by name", -1, &stmt,
                                 nullptr)
                  == SQLITE_OK,
              "compare: tables");
        while (sqlite3_step(stmt) == SQLITE_ROW)
            tables.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))));
        sqlite3_finalize(stmt);
    }
    for (const QString& table : tables) {
        Check(AppendRows(db,
                         QStringLiteral("select cid, name, type, \"notnull\", dflt_value, pk from pragma_table_info(?)"),
                         {table}, QStringLiteral("column of %1: ").arg(table), lines),
              "compare: columns");
        // An identifier cannot be bound; the name comes from the file's own catalogue.
        const QString quoted = u'"' + QString(table).replace(u'"', QStringLiteral("\"\"")) + u'"';
        const QString prefix = QStringLiteral("row of %1: ").arg(table);
        if (!AppendRows(db, QStringLiteral("select rowid, * from %1 order by rowid").arg(quoted), {}, prefix, lines,
                        true))
            Check(AppendRows(db, QStringLiteral("select * from %1").arg(quoted), {}, prefix, lines, true),
                  "compare: rows");
    }
    sqlite3_close(db);
    return lines;
}

// Prints what differs; true when the two files hold the same.
bool SameFiles(const char* pair, const QString& layerPath, const QString& rawPath)
{
    const QStringList layer = Describe(layerPath), raw = Describe(rawPath);
    if (layer == raw) {
        int rows = 0;
        for (const QString& line : layer)
            rows += line.startsWith(QStringLiteral("row of ")) ? 1 : 0;
        std::printf("checked %s: both files hold the same %d schema lines and %d rows\n", pair,
                    int(layer.size()) - rows, rows);
        return true;
    }
    std::fprintf(stderr, "bench_schema: %s: the files differ (%d lines through the layer, %d raw)\n", pair,
                 int(layer.size()), int(raw.size()));
    int shown = 0;
    for (const QString& line : layer)
        if (!raw.contains(line) && shown++ < 10)
            std::fprintf(stderr, "  only through the layer: %s\n", qPrintable(line));
    for (const QString& line : raw)
        if (!layer.contains(line) && shown++ < 20)
            std::fprintf(stderr, "  only raw: %s\n", qPrintable(line));
    if (shown == 0)
        std::fprintf(stderr, "  the same lines in a different order\n");
    return false;
}

QTemporaryDir& Dir()
{
    static QTemporaryDir dir;
    return dir;
}

// ---------------------------------------------------------------- timing

void BM_Create(benchmark::State& state, void (*create)(const QString&), const char* file)
{
    const QString path = Dir().filePath(QString::fromLatin1(file));
    for (auto _ : state)
        create(path);
}
BENCHMARK_CAPTURE(BM_Create, layer, CreateThroughLayer, "layer.mdb")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Create, raw_sqlite, CreateThroughRawApi, "raw.mdb")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Create, layer_tables_and_views, TablesAndViewsThroughLayer, "layer-tables.mdb")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Create, raw_sqlite_tables_and_views, TablesAndViewsThroughRawApi, "raw-tables.mdb")
    ->Unit(benchmark::kMillisecond);

double MedianMs(void (*create)(const QString&), const QString& path, int runs)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        create(path);
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

struct Round {
    double layer;
    double raw;
    double Ratio() const { return layer / raw; }
};

// Interleaved rounds, so both arms see the same disk and cache state; the
// round with the median ratio is reported with its own two times.
Round MedianRound(void (*layer)(const QString&), void (*raw)(const QString&), int rounds, int runs)
{
    const QString layerPath = Dir().filePath(QStringLiteral("summary-layer.mdb"));
    const QString rawPath = Dir().filePath(QStringLiteral("summary-raw.mdb"));
    std::vector<Round> all;
    for (int round = 0; round < rounds; ++round)
        all.push_back({MedianMs(layer, layerPath, runs), MedianMs(raw, rawPath, runs)});
    std::sort(all.begin(), all.end(), [](const Round& a, const Round& b) { return a.Ratio() < b.Ratio(); });
    return all[all.size() / 2];
}

// Both arms of a pair once into their own files, then compared.
bool CheckPair(const char* pair, void (*layer)(const QString&), void (*raw)(const QString&))
{
    const QString layerPath = Dir().filePath(QStringLiteral("check-layer.mdb"));
    const QString rawPath = Dir().filePath(QStringLiteral("check-raw.mdb"));
    layer(layerPath);
    raw(rawPath);
    return SameFiles(pair, layerPath, rawPath);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    Check(Dir().isValid(), "temporary folder");
    const bool sameFirstStart = CheckPair("first start", CreateThroughLayer, CreateThroughRawApi);
    const bool sameTables = CheckPair("tables and views", TablesAndViewsThroughLayer, TablesAndViewsThroughRawApi);
    if (!sameFirstStart || !sameTables) {
        std::fprintf(stderr, "bench_schema: the arms make different files; nothing timed\n");
        return 1;
    }

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    QElapsedTimer t;
    t.start();
    Password::Hash(kInitialPassword);
    const double hashMs = t.nsecsElapsed() / 1e6;

    const Round full = MedianRound(CreateThroughLayer, CreateThroughRawApi, 5, 5);
    std::printf("first start (CreateDatabase), with the password hash: layer %.2f ms, raw SQLite %.2f ms, "
                "ratio %.2f (one hash alone: %.2f ms)\n",
                full.layer, full.raw, full.Ratio(), hashMs);
    const Round bare = MedianRound(TablesAndViewsThroughLayer, TablesAndViewsThroughRawApi, 9, 9);
    std::printf("first start, tables and views only (CreateTables + CreateViews; the seed, which hashes, is left "
                "out): layer %.2f ms, raw SQLite %.2f ms, ratio %.2f (target <= 1.3)\n",
                bare.layer, bare.raw, bare.Ratio());
    return 0;
}
