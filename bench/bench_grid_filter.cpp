// One keystroke in a list's filter bar on 200,000 rows x 6 columns, against
// what a Qt developer would write first: a QSortFilterProxyModel with a
// case-insensitive regular expression over a QStandardItemModel holding the
// same texts. The fair comparison filters the same one column as the filter
// bar's field; the regular expression over all six columns (what such a
// search box usually does) is reported as a second, separate figure.
#include <benchmark/benchmark.h>

#include "common/PinyinInitials.h"
#include "widgets/CFilterBarGridCtrl.h"
#include "widgets/GridModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kRows = 200000;
constexpr double kFrameMs = 1000.0 / 60.0;

// Barcode, title, pinyin code, count, publisher, price.
const QList<QStringList>& Texts()
{
    static const QList<QStringList> rows = [] {
        const QString han = QStringLiteral(
            "红楼梦西游记水浒传三国演义中华人民文学出版社上海古籍儿童绘本故事小王子安徒生童话"
            "格林的猫狗熊猫兔子月亮星星太阳花园森林海洋朋友家学校科学历史数学英语音乐美术");
        const QStringList publishers = {
            QStringLiteral("人民文学出版社"), QStringLiteral("中华书局"), QStringLiteral("上海古籍出版社"),
            QStringLiteral("接力出版社"), QStringLiteral("少年儿童出版社"), QStringLiteral("译林出版社"),
            QStringLiteral("Penguin Books"), QStringLiteral("商务印书馆"), QStringLiteral("新蕾出版社"),
            QStringLiteral("天天出版社")};
        QRandomGenerator random(20240601);
        QList<QStringList> out;
        out.reserve(kRows);
        for (int i = 0; i < kRows; ++i) {
            QString title;
            const int length = 2 + random.bounded(9);
            for (int c = 0; c < length; ++c)
                title.append(han[random.bounded(int(han.size()))]);
            if (random.bounded(10) == 0)
                title.append(QStringLiteral(" %1").arg(1 + random.bounded(12)));
            out.append({QStringLiteral("978%1").arg(7000000000LL + random.bounded(999999999), 10, 10, QLatin1Char('0')),
                        title, PinyinInitials(title), QString::number(random.bounded(60)),
                        publishers[random.bounded(int(publishers.size()))],
                        QString::number(5 + random.bounded(20000) / 100.0, 'f', 2)});
        }
        return out;
    }();
    return rows;
}

const QStringList kTitles = {QStringLiteral("条码"), QStringLiteral("书名"), QStringLiteral("拼音码"),
                             QStringLiteral("库存"), QStringLiteral("出版社"), QStringLiteral("价格")};

// The grid as a page sets it up, filled with the rows.
struct OurGrid {
    CFilterBarGridCtrl grid;
    OurGrid(bool show)
    {
        grid.ApplyListDefaults();
        for (const QString& title : kTitles)
            grid.InsertColumn(-1, title, 100);
        grid.AddRows(Texts(), {});
        grid.AdjustLayout();
        grid.resize(1000, 700);
        if (show) {
            grid.show();
            QApplication::processEvents();
        }
    }
    void Filter(int column, const QString& text) { grid.FilterEdit(column)->setText(text); }
    int Shown() const { return grid.VisibleRowCount(); }
};

// The same rows in a QStandardItemModel behind a regular-expression proxy.
struct ReferenceGrid {
    QStandardItemModel items;
    QSortFilterProxyModel proxy;
    std::unique_ptr<QTableView> view;
    ReferenceGrid(bool show)
    {
        items.setColumnCount(int(kTitles.size()));
        items.setHorizontalHeaderLabels(kTitles);
        for (const QStringList& texts : Texts()) {
            QList<QStandardItem*> row;
            for (const QString& text : texts)
                row.append(new QStandardItem(text));
            items.appendRow(row);
        }
        proxy.setSourceModel(&items);
        if (show) {
            view = std::make_unique<QTableView>();
            view->setModel(&proxy);
            view->setSelectionBehavior(QAbstractItemView::SelectRows);
            view->resize(1000, 700);
            view->show();
            QApplication::processEvents();
        }
    }
};

// One way of searching the reference grid: the typed field's column only, or
// every column (-1).
struct RegexSearch {
    ReferenceGrid* grid;
    bool allColumns;
    void Filter(int column, const QString& text)
    {
        const int key = allColumns ? -1 : column;
        if (grid->proxy.filterKeyColumn() != key)
            grid->proxy.setFilterKeyColumn(key);
        grid->proxy.setFilterRegularExpression(
            QRegularExpression(QRegularExpression::escape(text), QRegularExpression::CaseInsensitiveOption));
    }
    int Shown() const { return grid->proxy.rowCount(); }
};

struct Keystroke {
    const char* name;
    int column;
    QString before;  // the field's text before the key
    QString after;
};

const std::vector<Keystroke>& Keystrokes()
{
    static const std::vector<Keystroke> keys = {
        {"first character of a title", 1, QString(), QStringLiteral("红")},
        {"second character of a title", 1, QStringLiteral("红"), QStringLiteral("红楼")},
        {"first letter of a pinyin code", 2, QString(), QStringLiteral("h")},
    };
    return keys;
}

template <class Grid>
double KeystrokeMs(Grid& grid, const Keystroke& key)
{
    grid.Filter(key.column, key.before);
    QElapsedTimer timer;
    timer.start();
    grid.Filter(key.column, key.after);
    const double ms = timer.nsecsElapsed() / 1e6;
    benchmark::DoNotOptimize(grid.Shown());
    return ms;
}

template <class Grid>
void BM_Keystroke(benchmark::State& state, Grid* grid, const Keystroke* key)
{
    for (auto _ : state) {
        state.PauseTiming();
        grid->Filter(key->column, key->before);
        state.ResumeTiming();
        grid->Filter(key->column, key->after);
        benchmark::DoNotOptimize(grid->Shown());
    }
    state.counters["shown"] = grid->Shown();
    grid->Filter(key->column, QString());
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    std::fprintf(stderr, "building %d rows...\n", kRows);
    Texts();
    OurGrid ours(false);
    ReferenceGrid reference(false);
    OurGrid oursShown(true);
    ReferenceGrid referenceShown(true);
    RegexSearch sameColumn{&reference, false};
    RegexSearch sixColumns{&reference, true};
    RegexSearch sameColumnShown{&referenceShown, false};
    RegexSearch sixColumnsShown{&referenceShown, true};

    for (const Keystroke& key : Keystrokes()) {
        benchmark::RegisterBenchmark((std::string("ours/model/") + key.name).c_str(),
                                     BM_Keystroke<OurGrid>, &ours, &key)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("regex same column/model/") + key.name).c_str(),
                                     BM_Keystroke<RegexSearch>, &sameColumn, &key)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("regex six columns/model/") + key.name).c_str(),
                                     BM_Keystroke<RegexSearch>, &sixColumns, &key)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("ours/view/") + key.name).c_str(),
                                     BM_Keystroke<OurGrid>, &oursShown, &key)
            ->Unit(benchmark::kMillisecond)->Iterations(20);
        // The regular-expression proxy behind a view takes seconds per key
        // on some keys; it is timed in the summary only.
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Summary: interleaved medians, all arms on the same data and state.
    std::printf("\n%d rows x %d columns; one keystroke's filter pass (median ms)\n", kRows, int(kTitles.size()));
    const auto summarise = [](const char* label, OurGrid& a, RegexSearch same, RegexSearch six, int rounds) {
        for (const Keystroke& key : Keystrokes()) {
            std::vector<double> oursMs, sameMs, sixMs;
            for (int i = 0; i < rounds; ++i) {
                oursMs.push_back(KeystrokeMs(a, key));
                sameMs.push_back(KeystrokeMs(same, key));
                sixMs.push_back(KeystrokeMs(six, key));
            }
            a.Filter(key.column, QString());
            same.Filter(key.column, QString());
            six.Filter(key.column, QString());
            const double o = Median(oursMs);
            const double r = Median(sameMs);
            const double r6 = Median(sixMs);
            std::printf("%-6s %-30s ours %8.2f ms  regex proxy, same column %9.2f ms  ratio %6.1fx "
                        "(target >= 3)  within one 60 Hz frame: %s\n",
                        label, key.name, o, r, r / o, o < kFrameMs ? "yes" : "no");
            std::printf("%-6s %-30s %16s  regex proxy, six columns %9.2f ms  ratio %6.1fx (not like for like)\n",
                        label, "", "", r6, r6 / o);
        }
    };
    summarise("model", ours, sameColumn, sixColumns, 9);
    summarise("view", oursShown, sameColumnShown, sixColumnsShown, 3);
    return 0;
}
