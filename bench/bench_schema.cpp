// First start: creating SYS.mdb with schema and seed through the database
// object, against the same statements through the raw SQLite API.
//
// The full first start includes hashing the seeded operator's password
// (Argon2id, deliberately slow), the same cost in both arms. The second pair
// leaves the hash out (both store one hash computed beforehand), so its ratio
// shows what the database layer itself costs.
#include "common/Password.h"
#include "db/DBLocal.h"
#include "db/Schema.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>
#include <vector>

namespace {

// Both arms store this hash in the no-hash pair.
const QString& PrecomputedHash()
{
    static const QString hash = Password::Hash(QStringLiteral("480273"));
    return hash;
}

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "bench_schema: %s failed\n", what);
        std::exit(1);
    }
}

void CreateThroughLayer(const QString& path)
{
    QFile::remove(path);
    CDBLocal db;
    db.SetConnection(path);
    Check(db.CreateFile() == 0, "layer: create file");
    Check(db.CreateDatabase() == 0, "layer: create database");
    db.Close();
}

// What CreateDatabase does, with a hash made beforehand: the same three
// transactions and the same calls of the database object.
void CreateThroughLayerWithoutHash(const QString& path)
{
    QFile::remove(path);
    CDBLocal db;
    db.SetConnection(path);
    Check(db.CreateFile() == 0, "layer: create file");
    Check(db.CreateTables() == 0, "layer: tables");
    Check(db.CreateViews() == 0, "layer: views");
    {
        DbTransaction tx(db);
        Check(tx.Ok(), "layer: begin");
        for (const char* statement : Schema::SeedStatements())
            Check(db.Execute(QString::fromUtf8(statement)) == 0, "layer: seed");
        Check(db.Execute(QStringLiteral("UPDATE USERS SET PWD=? WHERE USR_ID=1"), {PrecomputedHash()}) == 0,
              "layer: password");
        Check(db.ResetPermissionList() == 0, "layer: permissions");
        Check(tx.Commit() == 0, "layer: commit");
    }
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

void ExecGroup(sqlite3* db, std::span<const char* const> statements)
{
    Exec(db, "BEGIN;");
    for (const char* s : statements)
        Exec(db, s);
}

void RawCreate(const QString& path, const QString& hashText)
{
    QFile::remove(path);
    sqlite3* db = nullptr;
    Check(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
              == SQLITE_OK,
          "raw: open");
    ExecGroup(db, Schema::Tables());
    Exec(db, "COMMIT;");
    ExecGroup(db, Schema::Views());
    Exec(db, "COMMIT;");
    ExecGroup(db, Schema::SeedStatements());
    const QByteArray hash = hashText.toLatin1();
    sqlite3_stmt* update = nullptr;
    sqlite3_prepare_v2(db, "UPDATE USERS SET PWD=? WHERE USR_ID=1", -1, &update, nullptr);
    sqlite3_bind_text(update, 1, hash.constData(), static_cast<int>(hash.size()), SQLITE_TRANSIENT);
    Check(sqlite3_step(update) == SQLITE_DONE, "raw: password");
    sqlite3_finalize(update);
    Exec(db, "delete from pow");
    const auto names = Schema::PermissionNames();
    for (size_t i = 0; i < names.size(); ++i) {
        char* sql = sqlite3_mprintf("INSERT INTO [POW]([POW_ID],[DESCRIB],[POW_VALUE]) VALUES(%d,'%q',%lld);",
                                    static_cast<int>(i + 1), names[i], 1LL << i);
        Exec(db, sql);
        sqlite3_free(sql);
    }
    Exec(db, "COMMIT;");
    sqlite3_close(db);
}

// The password hashed on the way, as the layer does it.
void CreateThroughRawApi(const QString& path)
{
    RawCreate(path, Password::Hash(QStringLiteral("480273")));
}

void CreateThroughRawApiWithoutHash(const QString& path)
{
    RawCreate(path, PrecomputedHash());
}

QTemporaryDir& Dir()
{
    static QTemporaryDir dir;
    return dir;
}

void BM_Create(benchmark::State& state, void (*create)(const QString&), const char* file)
{
    const QString path = Dir().filePath(QString::fromLatin1(file));
    for (auto _ : state)
        create(path);
}
BENCHMARK_CAPTURE(BM_Create, layer, CreateThroughLayer, "layer.mdb")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Create, raw_sqlite, CreateThroughRawApi, "raw.mdb")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Create, layer_without_hash, CreateThroughLayerWithoutHash, "layer-nohash.mdb")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Create, raw_sqlite_without_hash, CreateThroughRawApiWithoutHash, "raw-nohash.mdb")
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

} // namespace

int main(int argc, char** argv)
{
    PrecomputedHash();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    QElapsedTimer t;
    t.start();
    Password::Hash(QStringLiteral("480273"));
    const double hashMs = t.nsecsElapsed() / 1e6;

    const Round full = MedianRound(CreateThroughLayer, CreateThroughRawApi, 5, 5);
    std::printf("first start, with the password hash: layer %.2f ms, raw SQLite %.2f ms, ratio %.2f "
                "(one hash alone: %.2f ms)\n",
                full.layer, full.raw, full.Ratio(), hashMs);
    const Round bare = MedianRound(CreateThroughLayerWithoutHash, CreateThroughRawApiWithoutHash, 9, 9);
    std::printf("first start, schema + seed without the hash: layer %.2f ms, raw SQLite %.2f ms, "
                "ratio %.2f (target <= 1.3)\n",
                bare.layer, bare.raw, bare.Ratio());
    return 0;
}
