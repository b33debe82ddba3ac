// One keystroke in the borrowing page's member picker on 20,000 members,
// against a QSortFilterProxyModel with a case-insensitive pattern over all
// columns of a QStandardItemModel holding the same texts, and against a tuned
// proxy (a substring test per row over a plain table model, one rebuilt
// mapping per keystroke). Before anything is
// timed both lists must show the same rows in the same order after every
// keystroke, or the run fails.
//
// Loading the list is timed as well: the picker builds its per-row match keys
// (each row's cells upper-cased, spaces removed) when its rows are set, where
// the proxy keeps no keys and pays on every keystroke instead.
#include <benchmark/benchmark.h>

#include "common/PinyinInitials.h"
#include "widgets/CCombGrid.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>

namespace {

constexpr int kMembers = 20000;

// Members as the borrowing page lists them: card number, name, pinyin
// initials, gender, phone, expiry.
const std::vector<QStringList>& Members()
{
    static const std::vector<QStringList> members = [] {
        const QString surnames = QStringLiteral("王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐");
        const QString given = QStringLiteral("伟芳娜秀英敏静丽强磊军洋勇艳杰娟涛明超兰霞平刚桂华建国玉红");
        std::mt19937 rng(42);
        auto pick = [&](const QString& from) { return from.at(int(rng() % from.size())); };
        std::vector<QStringList> rows;
        rows.reserve(kMembers);
        for (int i = 0; i < kMembers; ++i) {
            QString name(pick(surnames));
            name += pick(given);
            if (rng() % 2)
                name += pick(given);
            QString phone = QStringLiteral("1") + QChar(u'3' + int(rng() % 6));
            for (int d = 0; d < 9; ++d)
                phone += QChar(u'0' + int(rng() % 10));
            const QString expiry = QStringLiteral("20%1-%2-%3")
                                       .arg(24 + int(rng() % 4))
                                       .arg(1 + int(rng() % 12), 2, 10, QChar(u'0'))
                                       .arg(1 + int(rng() % 28), 2, 10, QChar(u'0'));
            rows.push_back({QStringLiteral("%1").arg(i + 1, 8, 10, QChar(u'0')), name, PinyinInitials(name),
                            rng() % 2 ? QStringLiteral("男") : QStringLiteral("女"), phone, expiry});
        }
        return rows;
    }();
    return members;
}

// The picker as a page sets it up, list attached to its view.
struct Ours {
    CCombGrid picker;
    Ours()
    {
        picker.CreatePopup();
        for (const char* title : {"会员卡号", "会员名", "简拼", "性别", "电话", "到期日期"})
            picker.Popup()->InsertColumn(QString::fromUtf8(title), 80);
        std::vector<PopupGridRow> rows;
        rows.reserve(Members().size());
        for (const QStringList& cells : Members())
            rows.push_back({cells, nullptr, {}, {}});
        picker.Popup()->SetRows(std::move(rows));
    }
    void Filter(const QString& text) { picker.Popup()->ApplyFilter(text); }
    int Shown() const { return picker.Popup()->ShownRowCount(); }
    // Load-order rows in the order shown.
    std::vector<int> ShownRows() const
    {
        std::vector<int> rows;
        for (int position = 0; position < Shown(); ++position)
            rows.push_back(picker.Popup()->ShownRow(position));
        return rows;
    }
};

// Load-order rows in the order a proxy shows them.
std::vector<int> ShownRowsOf(const QSortFilterProxyModel& proxy)
{
    std::vector<int> rows;
    for (int position = 0; position < proxy.rowCount(); ++position)
        rows.push_back(proxy.mapToSource(proxy.index(position, 0)).row());
    return rows;
}

// What one writes first: a proxy with a case-insensitive pattern over all
// columns of a standard item model, shown in a table view.
struct Reference {
    QStandardItemModel model;
    QSortFilterProxyModel proxy;
    QTableView view;
    Reference() : model(int(Members().size()), 6)
    {
        for (int r = 0; r < int(Members().size()); ++r)
            for (int c = 0; c < 6; ++c)
                model.setItem(r, c, new QStandardItem(Members()[r].at(c)));
        proxy.setSourceModel(&model);
        proxy.setFilterKeyColumn(-1);
        view.setModel(&proxy);
    }
    void Filter(const QString& text)
    {
        proxy.setFilterRegularExpression(
            QRegularExpression(QRegularExpression::escape(text), QRegularExpression::CaseInsensitiveOption));
    }
    int Shown() const { return proxy.rowCount(); }
    std::vector<int> ShownRows() const { return ShownRowsOf(proxy); }
};

// What a careful Qt developer writes: the texts in a plain table model, a
// proxy whose row test is a case-insensitive substring test over the row's
// cells (no regular expression), its mapping rebuilt once per keystroke,
// shown in a table view.
class MemberTable : public QAbstractTableModel {
public:
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(Members().size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 6; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        return Members()[size_t(index.row())].at(index.column());
    }
};

class SubstringProxy : public QSortFilterProxyModel {
public:
    void SetFilter(const QString& text)
    {
        m_text = text;
        invalidate();  // one new mapping, not row ranges removed one by one
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex&) const override
    {
        if (m_text.isEmpty())
            return true;
        for (const QString& cell : Members()[size_t(row)])
            if (cell.contains(m_text, Qt::CaseInsensitive))
                return true;
        return false;
    }

private:
    QString m_text;
};

struct Tuned {
    MemberTable model;
    SubstringProxy proxy;
    QTableView view;
    Tuned()
    {
        proxy.setDynamicSortFilter(false);
        proxy.setSourceModel(&model);
        view.setModel(&proxy);
    }
    void Filter(const QString& text)
    {
        proxy.SetFilter(text);
        benchmark::DoNotOptimize(proxy.rowCount());  // the mapping, as the view asks for it at once
    }
    int Shown() const { return proxy.rowCount(); }
    std::vector<int> ShownRows() const { return ShownRowsOf(proxy); }
};

// Built after the application object and destroyed before it.
Ours* g_ours = nullptr;
Reference* g_reference = nullptr;
Tuned* g_tuned = nullptr;
Ours& TheOurs()
{
    return *g_ours;
}
Reference& TheReference()
{
    return *g_reference;
}

// One keystroke: the text goes from `from` to `to`.
struct Keystroke {
    const char* from;
    const char* to;
};
const Keystroke kKeystrokes[] = {
    {"", "1"}, {"1", "13"}, {"13", "138"}, {"138", "13"}, {"Z", "ZJ"}, {"ZJ", "Z"}, {"ZJ", "ZJX"},
};

template <class Impl>
void BM_Keystroke(benchmark::State& state, Impl& impl)
{
    const Keystroke& k = kKeystrokes[state.range(0)];
    const QString from = QString::fromLatin1(k.from), to = QString::fromLatin1(k.to);
    for (auto _ : state) {
        state.PauseTiming();
        impl.Filter(from);
        state.ResumeTiming();
        impl.Filter(to);
    }
    state.SetLabel(QStringLiteral("'%1'->'%2' shows %3").arg(from, to).arg(impl.Shown()).toStdString());
}

void BM_Ours(benchmark::State& state)
{
    BM_Keystroke(state, TheOurs());
}
void BM_Proxy(benchmark::State& state)
{
    BM_Keystroke(state, TheReference());
}
BENCHMARK(BM_Ours)->DenseRange(0, std::size(kKeystrokes) - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Proxy)->DenseRange(0, std::size(kKeystrokes) - 1)->Unit(benchmark::kMillisecond);

// The list built from the members' cells: the picker with its match keys,
// the proxy's items. Tearing it down is not timed.
template <class Impl>
void BM_Load(benchmark::State& state)
{
    for (auto _ : state) {
        auto impl = std::make_unique<Impl>();
        benchmark::DoNotOptimize(impl->Shown());
        state.PauseTiming();
        impl.reset();
        state.ResumeTiming();
    }
}
BENCHMARK_TEMPLATE(BM_Load, Ours)->Name("BM_Ours/load")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Load, Reference)->Name("BM_Proxy/load")->Unit(benchmark::kMillisecond);

template <class Impl>
double LoadMs()
{
    QElapsedTimer timer;
    timer.start();
    auto impl = std::make_unique<Impl>();
    const double ms = timer.nsecsElapsed() / 1e6;
    benchmark::DoNotOptimize(impl->Shown());
    return ms;
}

// Both lists after the same text: true when they show the same rows in the
// same order, else what differs is printed.
bool SameRowsShown(const char* text)
{
    const std::vector<int> ours = TheOurs().ShownRows(), proxy = TheReference().ShownRows();
    if (g_tuned) {
        g_tuned->Filter(QString::fromLatin1(text));
        if (g_tuned->ShownRows() != ours) {
            std::fprintf(stderr, "bench_member_picker: after '%s' the tuned proxy shows other rows than the picker\n",
                         text);
            return false;
        }
    }
    if (ours == proxy)
        return true;
    size_t at = 0;
    while (at < ours.size() && at < proxy.size() && ours[at] == proxy[at])
        ++at;
    std::fprintf(stderr, "bench_member_picker: after '%s' the picker shows %zu rows, the proxy %zu; "
                         "first difference at position %zu:\n",
                 text, ours.size(), proxy.size(), at);
    const auto print = [at](const char* arm, const std::vector<int>& rows) {
        if (at < rows.size())
            std::fprintf(stderr, "  %-6s row %d: %s\n", arm, rows[at],
                         qPrintable(Members()[rows[at]].join(QStringLiteral(" | "))));
        else
            std::fprintf(stderr, "  %-6s no more rows\n", arm);
    };
    print("picker", ours);
    print("proxy", proxy);
    return false;
}

// Every keystroke as the timing replays it: the text before, then after.
bool CheckKeystrokes()
{
    bool same = true;
    for (const Keystroke& k : kKeystrokes)
        for (const char* text : {k.from, k.to}) {
            TheOurs().Filter(QString::fromLatin1(text));
            TheReference().Filter(QString::fromLatin1(text));
            same = SameRowsShown(text) && same;
        }
    return same;
}

template <class Impl>
double KeystrokeMs(Impl& impl, const Keystroke& k)
{
    impl.Filter(QString::fromLatin1(k.from));
    QElapsedTimer timer;
    timer.start();
    impl.Filter(QString::fromLatin1(k.to));
    return timer.nsecsElapsed() / 1e6;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    auto ours = std::make_unique<Ours>();
    auto reference = std::make_unique<Reference>();
    g_ours = ours.get();
    g_reference = reference.get();
    auto tuned = std::make_unique<Tuned>();
    g_tuned = tuned.get();
    benchmark::Initialize(&argc, argv);

    if (!CheckKeystrokes()) {
        std::fprintf(stderr, "bench_member_picker: the picker and the proxy show different rows; nothing timed\n");
        return 1;
    }
    std::printf("checked: after each of the %zu keystrokes both lists show the same rows in the same order\n",
                std::size(kKeystrokes));

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Interleaved medians, so both see the same cache and heap state.
    std::printf("\n%d members x 6 columns, one keystroke, median of 15:\n", kMembers);
    double worstOurs = 0, worstRatio = 1e9;
    bool same = true;
    for (const Keystroke& k : kKeystrokes) {
        std::vector<double> ours, proxy;
        for (int round = 0; round < 15; ++round) {
            ours.push_back(KeystrokeMs(TheOurs(), k));
            proxy.push_back(KeystrokeMs(TheReference(), k));
        }
        same = SameRowsShown(k.to) && same;
        const double o = Median(ours), p = Median(proxy);
        worstOurs = std::max(worstOurs, o);
        worstRatio = std::min(worstRatio, p / o);
        std::printf("  '%s' -> '%s': ours %.3f ms, proxy %.3f ms, ratio %.1f (shows %d)\n", k.from, k.to, o,
                    p, p / o, TheOurs().Shown());
    }
    std::printf("slowest keystroke ours %.3f ms (target < 16.7), smallest ratio %.1f (target >= 3)\n",
                worstOurs, worstRatio);

    // The honest baseline: the tuned substring proxy, interleaved with ours.
    std::printf("\nagainst the tuned substring proxy (a case-insensitive substring test per row, one rebuilt mapping\n"
                "per keystroke, in a view), median of 15; target ratio >= 10:\n");
    double tunedWorst = 1e9;
    for (const Keystroke& k : kKeystrokes) {
        std::vector<double> ours, t;
        for (int round = 0; round < 15; ++round) {
            ours.push_back(KeystrokeMs(TheOurs(), k));
            t.push_back(KeystrokeMs(*g_tuned, k));
        }
        const double o = Median(ours), p = Median(t);
        tunedWorst = std::min(tunedWorst, p / o);
        std::printf("  '%s' -> '%s': ours %.3f ms, tuned proxy %.3f ms, ratio %.1f\n", k.from, k.to, o, p, p / o);
    }
    std::printf("smallest ratio against the tuned proxy %.1f\n", tunedWorst);

    std::vector<double> oursLoad, proxyLoad;
    for (int round = 0; round < 5; ++round) {
        oursLoad.push_back(LoadMs<Ours>());
        proxyLoad.push_back(LoadMs<Reference>());
    }
    const double lo = Median(oursLoad), lp = Median(proxyLoad);
    std::printf("\nloading the list once, median of 5 (ours includes building every row's match key):\n"
                "  ours %.1f ms, proxy %.1f ms, ratio %.1f (proxy / ours, as above)\n",
                lo, lp, lp / lo);

    // The initials are part of the member's record, made when it is saved;
    // both lists get them as a ready cell.
    QElapsedTimer timer;
    timer.start();
    int letters = 0;
    for (const QStringList& cells : Members())
        letters += int(PinyinInitials(cells.at(1)).size());
    benchmark::DoNotOptimize(letters);
    std::printf("  not in either figure: the pinyin-initials column, stored with each member when it is saved and\n"
                "  read from the file; making it for all %d names takes %.1f ms\n",
                kMembers, timer.nsecsElapsed() / 1e6);

    if (!same) {
        std::fprintf(stderr, "bench_member_picker: the lists differed after timing\n");
        return 1;
    }
    return 0;
}
