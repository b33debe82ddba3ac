// One keystroke in a list's filter bar on 200,000 rows x 6 columns, against
// what a Qt developer would write first: a QSortFilterProxyModel with a
// case-insensitive regular expression over a QStandardItemModel holding the
// same texts. The fair comparison filters the same one column as the filter
// bar's field; the regular expression over all six columns (what such a
// search box usually does) is reported as a second, separate figure.
// The honest baseline comes last: a tuned proxy (a case-insensitive substring
// test per row on the field's column, the mapping rebuilt once per keystroke)
// over a plain table model.
// Before anything is timed every arm must show the same rows in the same order
// after every keystroke, or the run fails.
//
// The proxy behind a shown view takes tens of seconds on some keys, so a plain
// run compares our grid in a shown view with the proxy without a view (which
// only flatters the proxy); --proxy-in-view adds the proxy behind a view.
#include <benchmark/benchmark.h>

#include "common/PinyinInitials.h"
#include "widgets/CFilterBarGridCtrl.h"
#include "widgets/GridModel.h"

#include <QAbstractProxyModel>
#include <QAbstractTableModel>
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
#include <cstring>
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

// Source rows (the order the rows were added) in the order shown.
std::vector<int> ShownSourceRows(const QAbstractItemModel* shown)
{
    const auto* proxy = qobject_cast<const QAbstractProxyModel*>(shown);
    std::vector<int> rows;
    if (!proxy)
        return rows;
    rows.reserve(proxy->rowCount());
    for (int position = 0; position < proxy->rowCount(); ++position)
        rows.push_back(proxy->mapToSource(proxy->index(position, 0)).row());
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
    std::vector<int> ShownRows() const { return ShownSourceRows(grid.model()); }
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

// What a careful Qt developer writes for a filter field: the texts in a plain
// table model, a proxy whose row test is a case-insensitive substring test
// on the field's column (no regular expression), and one refilter per
// keystroke that rebuilds the proxy's mapping at once.
class TextTable : public QAbstractTableModel {
public:
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(Texts().size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(kTitles.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        return Texts()[index.row()][index.column()];
    }
};

class SubstringProxy : public QSortFilterProxyModel {
public:
    void SetFilter(int column, const QString& text)
    {
        m_column = column;
        m_text = text;
        // the whole mapping anew: removing the rows that no longer match
        // range by range costs seconds on some keys
        invalidate();
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex&) const override
    {
        return m_text.isEmpty() || Texts()[row][m_column].contains(m_text, Qt::CaseInsensitive);
    }

private:
    int m_column = 0;
    QString m_text;
};

struct TunedSearch {
    TextTable table;
    SubstringProxy proxy;
    TunedSearch()
    {
        proxy.setDynamicSortFilter(false);
        proxy.setSourceModel(&table);
    }
    // the mapping is built when it is first asked for, as a view asks at once
    void Filter(int column, const QString& text)
    {
        proxy.SetFilter(column, text);
        benchmark::DoNotOptimize(proxy.rowCount());
    }
    int Shown() const { return proxy.rowCount(); }
    std::vector<int> ShownRows() const { return ShownSourceRows(&proxy); }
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
    std::vector<int> ShownRows() const { return ShownSourceRows(&grid->proxy); }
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

// One arm against the rows our model-only grid shows: true when the same rows
// are shown in the same order, else what differs is printed.
bool SameRows(const char* arm, const std::vector<int>& rows, const std::vector<int>& expected,
              const Keystroke& key, const QString& text)
{
    if (rows == expected)
        return true;
    size_t at = 0;
    while (at < rows.size() && at < expected.size() && rows[at] == expected[at])
        ++at;
    std::fprintf(stderr, "bench_grid_filter: '%s' in column %d (%s): %s shows %zu rows, ours %zu; "
                         "first difference at position %zu:\n",
                 qPrintable(text), key.column, key.name, arm, rows.size(), expected.size(), at);
    const auto print = [at](const char* who, const std::vector<int>& shown) {
        if (at < shown.size())
            std::fprintf(stderr, "  %-30s row %d: %s\n", who, shown[at],
                         qPrintable(Texts()[shown[at]].join(QStringLiteral(" | "))));
        else
            std::fprintf(stderr, "  %-30s no more rows\n", who);
    };
    print("ours", expected);
    print(arm, rows);
    return false;
}

struct Arms {
    OurGrid& ours;
    OurGrid& oursShown;
    TunedSearch& tuned;
    RegexSearch sameColumn;
    RegexSearch sixColumns;
    ReferenceGrid* referenceShown;  // null unless the proxy behind a view is timed
};

// Every keystroke as the timing replays it (the text before, then after, then
// the field cleared), each arm compared with our model-only grid.
bool CheckKeystrokes(Arms arms)
{
    bool same = true;
    for (const Keystroke& key : Keystrokes()) {
        for (const QString& text : {key.before, key.after}) {
            arms.ours.Filter(key.column, text);
            const std::vector<int> expected = arms.ours.ShownRows();
            const auto check = [&](const char* name, auto& arm) {
                arm.Filter(key.column, text);
                same = SameRows(name, arm.ShownRows(), expected, key, text) && same;
            };
            check("ours in a shown view", arms.oursShown);
            check("tuned substring proxy", arms.tuned);
            check("regex same column", arms.sameColumn);
            check("regex six columns", arms.sixColumns);
            if (arms.referenceShown) {
                RegexSearch sameShown{arms.referenceShown, false}, sixShown{arms.referenceShown, true};
                check("regex same column in a view", sameShown);
                check("regex six columns in a view", sixShown);
            }
        }
        arms.ours.Filter(key.column, QString());
        arms.oursShown.Filter(key.column, QString());
        arms.tuned.Filter(key.column, QString());
        arms.sameColumn.Filter(key.column, QString());
        if (arms.referenceShown)
            RegexSearch{arms.referenceShown, false}.Filter(key.column, QString());
    }
    return same;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t half = values.size() / 2;
    return values.size() % 2 ? values[half] : (values[half - 1] + values[half]) / 2;
}

// Up to `rounds` runs of one keystroke, fewer when the runs so far took over
// a second together: the proxy's slow keys would take minutes otherwise.
double RegexMedianMs(RegexSearch search, const Keystroke& key, int rounds, int* runs)
{
    std::vector<double> ms;
    double total = 0;
    while (int(ms.size()) < rounds && (ms.empty() || total < 1000)) {
        ms.push_back(KeystrokeMs(search, key));
        total += ms.back();
    }
    *runs = int(ms.size());
    return Median(ms);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bool proxyInView = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--proxy-in-view") == 0) {
            proxyInView = true;
        } else {
            std::fprintf(stderr, "bench_grid_filter: unknown option %s (benchmark options or --proxy-in-view)\n",
                         argv[i]);
            return 2;
        }
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QElapsedTimer phase;
    phase.start();

    std::fprintf(stderr, "building %d rows...\n", kRows);
    Texts();
    OurGrid ours(false);
    ReferenceGrid reference(false);
    OurGrid oursShown(true);
    std::unique_ptr<ReferenceGrid> referenceShown;
    if (proxyInView)
        referenceShown = std::make_unique<ReferenceGrid>(true);
    RegexSearch sameColumn{&reference, false};
    RegexSearch sixColumns{&reference, true};
    TunedSearch tuned;

    std::fprintf(stderr, "built in %.1f s; comparing the rows each arm shows...\n", phase.restart() / 1000.0);
    if (!CheckKeystrokes({ours, oursShown, tuned, sameColumn, sixColumns, referenceShown.get()})) {
        std::fprintf(stderr, "bench_grid_filter: the arms show different rows; nothing timed\n");
        return 1;
    }
    std::printf("checked in %.1f s: after each keystroke every arm (ours alone and in a shown view, the tuned\n"
                "substring proxy, the regex proxy on the same column and on six columns%s) shows the same rows in the\n"
                "same order\n",
                phase.restart() / 1000.0, proxyInView ? ", alone and behind a shown view" : "");

    // Ours only: the proxy takes seconds on some keys and is timed in the
    // summary, interleaved with ours.
    for (const Keystroke& key : Keystrokes()) {
        benchmark::RegisterBenchmark((std::string("ours/model/") + key.name).c_str(),
                                     BM_Keystroke<OurGrid>, &ours, &key)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("ours/view/") + key.name).c_str(),
                                     BM_Keystroke<OurGrid>, &oursShown, &key)
            ->Unit(benchmark::kMillisecond)->Iterations(20);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::fprintf(stderr, "benchmarks in %.1f s\n", phase.restart() / 1000.0);

    // Summary: per key, every arm in turn on the same data and state.
    std::printf("\n%d rows x %d columns; one keystroke's filter pass (median ms; ours of 9 runs, each proxy arm\n"
                "of up to 3, fewer once its runs pass a second: the count in brackets)\n",
                kRows, int(kTitles.size()));
    struct Proxy {
        double same = 0, six = 0;
        int sameRuns = 0, sixRuns = 0;
    };
    const auto oursMedian = [](OurGrid& grid, const Keystroke& key) {
        std::vector<double> ms;
        for (int i = 0; i < 9; ++i)
            ms.push_back(KeystrokeMs(grid, key));
        grid.Filter(key.column, QString());
        return Median(ms);
    };
    const auto proxyMedians = [](RegexSearch same, RegexSearch six, const Keystroke& key) {
        Proxy p;
        p.same = RegexMedianMs(same, key, 3, &p.sameRuns);
        same.Filter(key.column, QString());
        p.six = RegexMedianMs(six, key, 3, &p.sixRuns);
        six.Filter(key.column, QString());
        return p;
    };
    const auto print = [](const char* label, const Keystroke& key, double o, const Proxy& p) {
        std::printf("%-6s %-30s ours %8.2f ms  regex proxy, same column %9.2f ms (%d) ratio %6.1fx "
                    "(target >= 3)  within one 60 Hz frame: %s\n",
                    label, key.name, o, p.same, p.sameRuns, p.same / o, o < kFrameMs ? "yes" : "no");
        std::printf("%-6s %-30s %16s  regex proxy, six columns %9.2f ms (%d) ratio %6.1fx (not like for like)\n",
                    label, "", "", p.six, p.sixRuns, p.six / o);
    };
    std::vector<double> oursView;
    std::vector<Proxy> proxyView;
    for (const Keystroke& key : Keystrokes()) {
        const double o = oursMedian(ours, key);
        const Proxy p = proxyMedians(sameColumn, sixColumns, key);
        print("model", key, o, p);
        oursView.push_back(oursMedian(oursShown, key));
        proxyView.push_back(referenceShown ? proxyMedians(RegexSearch{referenceShown.get(), false},
                                                          RegexSearch{referenceShown.get(), true}, key)
                                           : p);
    }
    if (!referenceShown)
        std::printf("ours in a shown view against the proxy without a view, figures above (--proxy-in-view puts "
                    "it behind one):\n");
    for (size_t k = 0; k < Keystrokes().size(); ++k)
        print("view", Keystrokes()[k], oursView[k], proxyView[k]);
    // The honest baseline: the tuned substring proxy, model only, against
    // ours model only, interleaved.
    std::printf("\nagainst the tuned substring proxy (a case-insensitive substring test per row, one refilter per\n"
                "keystroke; median of 9 interleaved runs each, model only; target ratio >= 10):\n");
    for (const Keystroke& key : Keystrokes()) {
        std::vector<double> o, t;
        for (int i = 0; i < 9; ++i) {
            o.push_back(KeystrokeMs(ours, key));
            t.push_back(KeystrokeMs(tuned, key));
        }
        ours.Filter(key.column, QString());
        tuned.Filter(key.column, QString());
        std::printf("  %-30s ours %8.2f ms   tuned proxy %8.2f ms   ratio %5.1fx\n", key.name, Median(o), Median(t),
                    Median(t) / Median(o));
    }
    std::fprintf(stderr, "summary in %.1f s\n", phase.restart() / 1000.0);
    return 0;
}
