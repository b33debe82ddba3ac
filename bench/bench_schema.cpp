// First start: creating SYS.mdb with schema and seed through the database
// object, against the same statements through the raw SQLite API.
#include "common/Password.h"
#include "db/DBLocal.h"
#include "db/Schema.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

namespace {

void CreateThroughLayer(const QString& path)
{
    QFile::remove(path);
    CDBLocal db;
    db.SetConnection(path);
    db.CreateFile();
    db.CreateDatabase();
    db.Close();
}

void ExecGroup(sqlite3* db, std::span<const char* const> statements)
{
    sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
    for (const char* s : statements)
        sqlite3_exec(db, s, nullptr, nullptr, nullptr);
}

void CreateThroughRawApi(const QString& path)
{
    QFile::remove(path);
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    ExecGroup(db, Schema::Tables());
    sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
    ExecGroup(db, Schema::Views());
    sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
    ExecGroup(db, Schema::SeedStatements());
    // the seeded operator's password goes in as a hash, as the layer does it
    const QByteArray hash = Password::Hash(QStringLiteral("480273")).toLatin1();
    sqlite3_stmt* update = nullptr;
    sqlite3_prepare_v2(db, "UPDATE USERS SET PWD=? WHERE USR_ID=1", -1, &update, nullptr);
    sqlite3_bind_text(update, 1, hash.constData(), static_cast<int>(hash.size()), SQLITE_TRANSIENT);
    sqlite3_step(update);
    sqlite3_finalize(update);
    sqlite3_exec(db, "delete from pow", nullptr, nullptr, nullptr);
    const auto names = Schema::PermissionNames();
    for (size_t i = 0; i < names.size(); ++i) {
        char* sql = sqlite3_mprintf("INSERT INTO [POW]([POW_ID],[DESCRIB],[POW_VALUE]) VALUES(%d,'%q',%lld);",
                                    static_cast<int>(i + 1), names[i], 1LL << i);
        sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        sqlite3_free(sql);
    }
    sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

QTemporaryDir& Dir()
{
    static QTemporaryDir dir;
    return dir;
}

void BM_CreateThroughLayer(benchmark::State& state)
{
    const QString path = Dir().filePath(QStringLiteral("layer.mdb"));
    for (auto _ : state)
        CreateThroughLayer(path);
}
BENCHMARK(BM_CreateThroughLayer)->Unit(benchmark::kMillisecond);

void BM_CreateThroughRawApi(benchmark::State& state)
{
    const QString path = Dir().filePath(QStringLiteral("raw.mdb"));
    for (auto _ : state)
        CreateThroughRawApi(path);
}
BENCHMARK(BM_CreateThroughRawApi)->Unit(benchmark::kMillisecond);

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

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Interleaved medians, so both see the same disk and cache state.
    const QString layerPath = Dir().filePath(QStringLiteral("layer.mdb"));
    const QString rawPath = Dir().filePath(QStringLiteral("raw.mdb"));
    std::vector<double> ratios;
    double layer = 0, raw = 0;
    for (int round = 0; round < 5; ++round) {
        layer = MedianMs(CreateThroughLayer, layerPath, 5);
        raw = MedianMs(CreateThroughRawApi, rawPath, 5);
        ratios.push_back(layer / raw);
    }
    std::sort(ratios.begin(), ratios.end());
    QElapsedTimer t;
    t.start();
    Password::Hash(QStringLiteral("480273"));
    const double hashMs = t.nsecsElapsed() / 1e6;
    std::printf("first start: layer %.2f ms, raw SQLite %.2f ms, ratio %.2f (target <= 1.3); "
                "of which the password hash %.2f ms\n",
                layer, raw, ratios[ratios.size() / 2], hashMs);
    return 0;
}
