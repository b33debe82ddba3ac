/*
 * Times the export of one fixed grid to .xlsx through the program's own writer and through direct
 * libxlsxwriter calls, and prints how the two compare. Data builds the grid once, and Ours and
 * Direct walk it in the same order, so both write the same cells. main first runs the registered
 * benchmarks, then its own alternating rounds, where Measure times each export and Median reduces
 * the rounds to the printed ratios. The exports use two fixed names in one temporary folder, so
 * each run replaces the file its writer left before.
 */
#include <benchmark/benchmark.h>

#include "platform/Workbook.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace {

// A grid export: 100,000 rows of ten columns, text and numbers alternating,
// the texts mostly distinct as titles and names are.
constexpr int kRows = 100000;
constexpr int kColumns = 10;

// Row r owns entries r * 5 to r * 5 + 4 of each vector, so row 2 starts at entry 10; both writers
// index by this rule.
struct Grid {
    std::vector<QString> texts;       // kRows × 5, for our writer
    std::vector<std::string> utf8;    // the same, for libxlsxwriter directly
    std::vector<double> numbers;      // kRows × 5
};

const Grid& Data()
{
    static const Grid grid = [] {
        Grid g;
        g.texts.reserve(size_t(kRows) * 5);
        g.numbers.reserve(size_t(kRows) * 5);
        const QString kinds[] = {QStringLiteral("红楼梦（第%1卷）"), QStringLiteral("会员%1"), QStringLiteral("978711%1"),
                                 QStringLiteral("2024-%1"), QStringLiteral("备注 %1 O'Brien & co")};
        for (int r = 0; r < kRows; ++r) {
            // Only the fourth text repeats, through r % 365: rows 0 and 365 both get "2024-0",
            // while the other four differ in each row.
            for (int k = 0; k < 5; ++k)
                g.texts.push_back(kinds[k].arg(k == 3 ? r % 365 : r));
            g.numbers.push_back(9787111000000.0 + r);
            g.numbers.push_back(r % 97 * 1.25);
            g.numbers.push_back(r);
            g.numbers.push_back(-r * 0.01);
            g.numbers.push_back(r % 5);
        }
        // Converted here, ahead of the timed part, so that Direct is not charged for turning
        // QString into UTF-8.
        for (const QString& t : g.texts)
            g.utf8.push_back(t.toStdString());
        return g;
    }();
    return grid;
}

QString Folder()
{
    static QTemporaryDir dir;
    return dir.path();
}

void Ours(const QString& path)
{
    const Grid& g = Data();
    auto w = Workbook::NewXlsxWriter(path);
    w->AddSheet(QStringLiteral("导出"));
    for (int c = 0; c < kColumns; ++c)
        w->Text(0, c, QStringLiteral("列%1").arg(c), Workbook::Style::Header);
    for (int r = 0; r < kRows; ++r) {
        // Row 0 holds the headers, hence r + 1. Texts take the even columns and numbers the odd
        // ones: k = 2 fills columns 4 and 5.
        for (int k = 0; k < 5; ++k) {
            w->Text(r + 1, 2 * k, g.texts[size_t(r) * 5 + k]);
            w->Number(r + 1, 2 * k + 1, g.numbers[size_t(r) * 5 + k]);
        }
    }
    QString error;
    if (!w->Save(error))
        std::fprintf(stderr, "%s\n", qPrintable(error));
}

void Direct(const QString& path)
{
    const Grid& g = Data();
    lxw_workbook* book = workbook_new(QFile::encodeName(path).constData());
    lxw_format* header = workbook_add_format(book);
    format_set_bold(header);
    format_set_pattern(header, LXW_PATTERN_SOLID);
    format_set_bg_color(header, 0xC0C0C0);
    lxw_format* mark = workbook_add_format(book);
    format_set_bold(mark);
    format_set_font_color(mark, 0xFF0000);
    lxw_worksheet* sheet = workbook_add_worksheet(book, "导出");
    for (int c = 0; c < kColumns; ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), QStringLiteral("列%1").arg(c).toUtf8().constData(), header);
    for (int r = 0; r < kRows; ++r) {
        for (int k = 0; k < 5; ++k) {
            worksheet_write_string(sheet, lxw_row_t(r + 1), lxw_col_t(2 * k), g.utf8[size_t(r) * 5 + k].c_str(), nullptr);
            worksheet_write_number(sheet, lxw_row_t(r + 1), lxw_col_t(2 * k + 1), g.numbers[size_t(r) * 5 + k], nullptr);
        }
    }
    // Closing is what writes the file, so it has to stay inside the timed function; it also frees
    // the workbook with its sheet and formats.
    if (workbook_close(book) != LXW_NO_ERROR)
        std::fprintf(stderr, "libxlsxwriter failed\n");
}

void BM_ExportOurs(benchmark::State& state)
{
    // Builds the grid before the loop, so that the first iteration does not carry its cost.
    Data();
    for (auto _ : state)
        Ours(Folder() + QStringLiteral("/ours.xlsx"));
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ExportOurs)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExportLibxlsxwriter(benchmark::State& state)
{
    Data();
    for (auto _ : state)
        Direct(Folder() + QStringLiteral("/direct.xlsx"));
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ExportLibxlsxwriter)->Unit(benchmark::kMillisecond)->Iterations(3);

struct Times {
    double wall = 0;
    double cpu = 0;
};

// Wall and processor time: the machine is shared, so both are shown.
Times Measure(const std::function<void()>& f)
{
    QElapsedTimer t;
    const std::clock_t c = std::clock();
    t.start();
    f();
    // Both values become milliseconds: 1,500,000 ns give 1.5, and clock ticks are scaled by
    // CLOCKS_PER_SEC.
    return {double(t.nsecsElapsed()) / 1e6, double(std::clock() - c) * 1000.0 / CLOCKS_PER_SEC};
}

double Median(const std::vector<Times>& runs, double Times::*which)
{
    std::vector<double> v;
    for (const Times& t : runs)
        v.push_back(t.*which);
    std::sort(v.begin(), v.end());
    // The middle of the sorted values, index 3 for seven runs; an even count would give the upper
    // of the two middle ones. The list must not be empty.
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Interleaved, the order swapped each round; medians.
    constexpr int kRounds = 7;
    std::vector<Times> ours;
    std::vector<Times> direct;
    const QString o = Folder() + QStringLiteral("/ours.xlsx");
    const QString d = Folder() + QStringLiteral("/direct.xlsx");
    for (int r = 0; r < kRounds; ++r) {
        // Even rounds start with ours and odd ones with direct, so a slow drift in the machine's
        // load does not favour one side.
        if (r % 2) {
            direct.push_back(Measure([&] { Direct(d); }));
            ours.push_back(Measure([&] { Ours(o); }));
        } else {
            ours.push_back(Measure([&] { Ours(o); }));
            direct.push_back(Measure([&] { Direct(d); }));
        }
    }
    std::printf("\n%d rows x %d columns to .xlsx, medians of %d interleaved rounds (target ratio <= 1.2):\n", kRows,
                kColumns, kRounds);
    for (const auto& [label, which] : {std::pair{"wall", &Times::wall}, std::pair{"cpu ", &Times::cpu}}) {
        // Each median is taken on its own, so the wall and cpu figures may come from different
        // rounds. A ratio above 1 means ours is slower: 600 ms against 500 ms prints 1.200. The
        // target is only printed and does not affect the exit code.
        const double mo = Median(ours, which);
        const double md = Median(direct, which);
        std::printf("  %s  ours %9.1f ms   libxlsxwriter directly %9.1f ms   ratio %.3f\n", label, mo, md, mo / md);
    }
    std::printf("  files: ours %lld bytes, directly %lld bytes\n", QFile(o).size(), QFile(d).size());
    return 0;
}
