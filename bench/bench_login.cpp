// Login cost: checking a typed password against the stored Argon2id hash
// (interactive limits). It must stay well inside what feels immediate.
#include "common/Password.h"

#include <benchmark/benchmark.h>

namespace {

void BM_VerifyPassword(benchmark::State& state)
{
    const QString stored = Password::Hash(QStringLiteral("480273"));
    for (auto _ : state)
        benchmark::DoNotOptimize(Password::Verify(stored, QStringLiteral("480273")));
}
BENCHMARK(BM_VerifyPassword)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_HashPassword(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Password::Hash(QStringLiteral("480273")));
}
BENCHMARK(BM_HashPassword)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

BENCHMARK_MAIN();
