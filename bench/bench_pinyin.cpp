#include <benchmark/benchmark.h>

#include "common/PinyinInitials.h"

namespace {

// 100,000 characters: ideographs cycling through the table's range, with a
// Latin letter, a digit and a space mixed in the way titles carry them.
const QString& SampleText()
{
    static const QString text = [] {
        constexpr qsizetype kLength = 100000;
        QString s;
        s.reserve(kLength);
        char16_t han = 0x4E00;
        for (qsizetype i = 0; i < kLength; ++i) {
            switch (i % 16) {
            case 5: s.append(QLatin1Char('a' + i % 26)); break;
            case 11: s.append(QLatin1Char('0' + i % 10)); break;
            case 15: s.append(QLatin1Char(' ')); break;
            default:
                s.append(QChar(han));
                han = han == 0x9FA5 ? 0x4E00 : han + 1;
            }
        }
        return s;
    }();
    return text;
}

void BM_PinyinInitials(benchmark::State& state)
{
    const QString& text = SampleText();
    for (auto _ : state) {
        QString code = PinyinInitials(text);
        benchmark::DoNotOptimize(code.constData());
    }
    state.SetItemsProcessed(state.iterations() * text.size());
    state.counters["chars/s"] =
        benchmark::Counter(double(text.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PinyinInitials);

}  // namespace

BENCHMARK_MAIN();
