// The member pickers' load: every member not cancelled, with his type, as
// MemberStore::LoadActiveMembers reads it for the program's member cache
// (each type read once and shared, in id order, which is the view's own
// order), against the view's statement run through the raw SQLite API on its
// own connection to the same file, building the same carts: texts as QStrings,
// numbers read as numbers, the same "past his expiry" rule against the same
// today. Both arms must give equal carts before anything is timed.
//
// After the pair it splits the work: stepping the statement, turning every
// cell into text and into a QString (what the database object's result table
// holds), reading the reals through their text, reading each type once, and
// the result table itself, which the store no longer builds for this load.
#include "BenchData.h"

#include "common/Clock.h"
#include "common/TextRules.h"
#include "db/DBLocal.h"
#include "membership/MemberStore.h"

#include <QElapsedTimer>
#include <QHash>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <ctime>
#include <tuple>
#include <vector>

namespace {

const char* const kActiveCarts = "SELECT * from fullMemView where mem_zhuangtai<9; ";
constexpr int kMemberColumns = 24;

void Die(const char* what, const QString& why = QString())
{
    std::fprintf(stderr, "bench_members: %s %s\n", what, qPrintable(why));
    std::exit(1);
}

struct Env {
    BenchData::MemberDataInfo info;
    CDBLocal db;
    std::unique_ptr<MemberStore> store;
    sqlite3* raw = nullptr;
};

Env& E()
{
    static Env env;
    return env;
}

// What the program's member cache reads: every type once, shared.
std::vector<std::unique_ptr<ListedMember>> OursListed()
{
    std::vector<std::unique_ptr<ListedMember>> out;
    if (const DbStatus st = E().store->LoadActiveMembers(out); !st)
        Die("load", st.reason);
    return out;
}

// The same as whole carts, for the comparison with the raw arm.
QList<MemberAndType> Ours()
{
    QList<MemberAndType> out;
    for (const auto& listed : OursListed())
        out.append(listed->Copy());
    return out;
}

sqlite3_stmt* Prepare(const char* sql)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(E().raw, sql, -1, &stmt, nullptr) != SQLITE_OK)
        Die("raw prepare", QString::fromUtf8(sqlite3_errmsg(E().raw)));
    return stmt;
}

QString Text(sqlite3_stmt* stmt, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(stmt, column)) : QString();
}

int Int(sqlite3_stmt* stmt, int column) { return sqlite3_column_int(stmt, column); }
Money Amount(sqlite3_stmt* stmt, int column) { return Money::FromStored(sqlite3_column_double(stmt, column)); }
Rate Ratio(sqlite3_stmt* stmt, int column) { return Rate::FromStored(sqlite3_column_double(stmt, column)); }

// The day part of an expiry as the store compares it with today.
QString ExpiryDay(const QString& expiry)
{
    const auto digit = [&](int i) { return expiry.at(i).isDigit(); };
    if (expiry.size() >= 10 && expiry.at(4) == QLatin1Char('-') && expiry.at(7) == QLatin1Char('-') && digit(0) &&
        digit(1) && digit(2) && digit(3) && digit(5) && digit(6) && digit(8) && digit(9) &&
        (expiry.size() == 10 || expiry.at(10) == QLatin1Char(' ')))
        return expiry.left(10);
    return DateText(ParseDateText(expiry));
}

// An empty expiry worked out and stored, as the store does (the bench file has none).
QString BackFillExpiry(int memberId, const QString& regDate, int months)
{
    sqlite3_stmt* date = Prepare("select date(?,?)");
    const QByteArray from = (regDate.isEmpty() ? TodayText() : regDate).toUtf8();
    const QByteArray shift = QStringLiteral("+%1 month").arg(months).toUtf8();
    sqlite3_bind_text(date, 1, from.constData(), static_cast<int>(from.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(date, 2, shift.constData(), static_cast<int>(shift.size()), SQLITE_TRANSIENT);
    const QString expiry = sqlite3_step(date) == SQLITE_ROW ? Text(date, 0) : QString();
    sqlite3_finalize(date);
    sqlite3_stmt* update = Prepare("update member set mem_dgqsj=? where mem_id = ?;");
    const QByteArray text = expiry.toUtf8();
    sqlite3_bind_text(update, 1, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(update, 2, memberId);
    sqlite3_step(update);
    sqlite3_finalize(update);
    return expiry;
}

// A real as its text reads: what a reader that keeps the result table's
// conversion would pay for (the engine formats the number first).
Money AmountViaText(sqlite3_stmt* stmt, int column) { return Money::FromText(Text(stmt, column)); }

// The type from a result table of this one row, read as the store reads it.
MemTypeInfo TypeFromTable(sqlite3_stmt* stmt)
{
    const int columns = sqlite3_column_count(stmt);
    std::vector<QString> cells;
    cells.reserve(static_cast<size_t>(columns) * 2);
    for (int c = 0; c < columns; ++c)
        cells.push_back(QString::fromUtf8(sqlite3_column_name(stmt, c)));
    for (int c = 0; c < columns; ++c)
        cells.push_back(Text(stmt, c));
    const dbResult table(columns, std::move(cells));
    return MemTypeStore::ReadType(*table.Row(1), kMemberColumns);
}

struct RawWay {
    bool realsViaText = false;  // member reals through their text
    bool typeOncePerType = false;  // the type's columns read once per type id
};

QList<MemberAndType> Raw(RawWay way = {})
{
    sqlite3_stmt* stmt = Prepare(kActiveCarts);
    const QString today = TodayText();
    QList<MemberAndType> out;
    QHash<qint64, MemTypeInfo> typesSeen;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        MemberAndType cart;
        MemberInfo& m = cart.member;
        m.id = Int(stmt, 0);
        m.cardNo = Text(stmt, 1);
        m.name = Text(stmt, 2);
        m.pinyin = Text(stmt, 3);
        m.birth = Text(stmt, 4);
        m.sex = Text(stmt, 5);
        m.idCard = Text(stmt, 6);
        m.phone = Text(stmt, 7);
        m.qq = Text(stmt, 8);
        m.typeId = Int(stmt, 9);
        m.regDate = Text(stmt, 10);
        m.expiry = Text(stmt, 11);
        m.loanCount = Int(stmt, 12);
        m.status = Int(stmt, 13);
        m.balance = way.realsViaText ? AmountViaText(stmt, 14) : Amount(stmt, 14);
        m.balance2 = way.realsViaText ? AmountViaText(stmt, 15) : Amount(stmt, 15);
        m.deposit = Money::FromYuan(Int(stmt, 16));
        m.fee = Money::FromYuan(Int(stmt, 17));
        m.leftTimes = Int(stmt, 18);
        m.operId = Int(stmt, 19);
        m.remark = Text(stmt, 20);
        m.password = Text(stmt, 21);
        m.uploadMark = Int(stmt, 22);
        m.operDate = Text(stmt, 23);
        MemTypeInfo& t = cart.type;
        const int f = kMemberColumns;
        if (way.typeOncePerType) {
            // the type's own id: a member without a type has every type column NULL
            const qint64 key = sqlite3_column_type(stmt, f) == SQLITE_NULL ? -1 : sqlite3_column_int64(stmt, f);
            auto seen = typesSeen.constFind(key);
            if (seen == typesSeen.constEnd())
                seen = typesSeen.insert(key, TypeFromTable(stmt));
            t = *seen;
        } else {
            t.id = Int(stmt, f + 0);
            t.name = Text(stmt, f + 1);
            t.validMonths = Int(stmt, f + 2);
            t.deposit = Money::FromYuan(Int(stmt, f + 3));
            t.fee = Money::FromYuan(Int(stmt, f + 4));
            t.xianzhi = Text(stmt, f + 5);
            t.feeMode = Int(stmt, f + 6);
            t.loanFee = Ratio(stmt, f + 7);
            t.totalCount = Int(stmt, f + 8);
            t.overdueFee = Ratio(stmt, f + 9);
            t.limitMode = Int(stmt, f + 10);
            t.bookLimit = Int(stmt, f + 11);
            t.renewals = Int(stmt, f + 12);
            t.loanDays = Int(stmt, f + 13);
            t.fineMultiplier = Ratio(stmt, f + 14);
            t.discount = Ratio(stmt, f + 15);
            t.holiday = Int(stmt, f + 16);
        }
        if (m.expiry.isEmpty())
            m.expiry = BackFillExpiry(m.id, m.regDate, t.validMonths);
        if (m.status == MemberStatus::kNormal && today > ExpiryDay(m.expiry))
            m.status = MemberStatus::kExpired;
        out.append(std::move(cart));
    }
    if (rc != SQLITE_DONE)
        Die("raw step", QString::fromUtf8(sqlite3_errmsg(E().raw)));
    sqlite3_finalize(stmt);
    return out;
}

auto Fields(const MemberAndType& c)
{
    const MemberInfo& m = c.member;
    const MemTypeInfo& t = c.type;
    return std::tuple(m.id, m.cardNo, m.name, m.pinyin, m.birth, m.sex, m.idCard, m.phone, m.qq, m.typeId, m.regDate,
                      m.expiry, m.loanCount, m.status, m.balance, m.balance2, m.deposit, m.fee, m.leftTimes, m.operId,
                      m.remark, m.password, m.uploadMark, m.operDate, t.id, t.name, t.validMonths, t.deposit, t.fee,
                      t.xianzhi, t.feeMode, t.loanFee, t.totalCount, t.overdueFee, t.limitMode, t.bookLimit,
                      t.renewals, t.loanDays, t.fineMultiplier, t.discount, t.holiday);
}

// Both arms must build the same carts, or the comparison means nothing.
void CheckSameCarts()
{
    const QList<MemberAndType> ours = Ours();
    for (const RawWay way : {RawWay{false, false}, RawWay{true, false}, RawWay{true, true}}) {
        const QList<MemberAndType> raw = Raw(way);
        if (ours.size() != raw.size())
            Die("the arms load different numbers of members",
                QStringLiteral("%1 / %2").arg(ours.size()).arg(raw.size()));
        for (qsizetype i = 0; i < ours.size(); ++i)
            if (Fields(ours.at(i)) != Fields(raw.at(i)))
                Die("the arms differ at member", QString::number(ours.at(i).member.id));
    }
    int expired = 0, lost = 0, stopped = 0;
    for (const MemberAndType& c : ours) {
        expired += c.member.status == MemberStatus::kExpired;
        lost += c.member.status == MemberStatus::kLost;
        stopped += c.member.status == MemberStatus::kStopped;
    }
    std::printf("%lld members loaded (cancelled left out), equal in both arms: %d read as expired (5), %d lost, "
                "%d stopped\n",
                static_cast<long long>(ours.size()), expired, lost, stopped);
}

// Processor time of this thread: the machine is shared with builds, and
// time spent waiting for a core is no part of a load's cost.
double Ms(const std::function<void()>& f)
{
    timespec a{}, b{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
    f();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
    return (b.tv_sec - a.tv_sec) * 1e3 + (b.tv_nsec - a.tv_nsec) / 1e6;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

const auto kOurs = [] { benchmark::DoNotOptimize(OursListed().size()); };
const auto kRaw = [] { benchmark::DoNotOptimize(Raw().size()); };

// Interleaved runs, the order swapped every round so neither arm always
// finds the cache warmed by the other; the medians of each arm.
void Compare()
{
    const double once = Ms(kOurs) + Ms(kRaw);
    const int rounds = std::clamp(static_cast<int>(6000.0 / std::max(once, 0.01)), 15, 201);
    std::vector<double> ours, raw;
    for (int r = 0; r < rounds; ++r) {
        if (r % 2) {
            raw.push_back(Ms(kRaw));
            ours.push_back(Ms(kOurs));
        } else {
            ours.push_back(Ms(kOurs));
            raw.push_back(Ms(kRaw));
        }
    }
    const double o = Median(ours), w = Median(raw);
    const double ob = *std::min_element(ours.begin(), ours.end()), wb = *std::min_element(raw.begin(), raw.end());
    std::printf("  active member carts, %d rounds each (thread processor time):\n", rounds);
    std::printf("    median   ours %8.2f ms   raw %8.2f ms   ratio %.2f\n", o, w, o / w);
    std::printf("    best     ours %8.2f ms   raw %8.2f ms   ratio %.2f\n", ob, wb, ob / wb);
}

// Stepping alone, then every cell as text, then every cell as a QString (what
// the database object's result table holds), then that table itself.
void Analyse()
{
    const auto step = [](bool texts, bool strings) {
        return [texts, strings] {
            sqlite3_stmt* stmt = Prepare(kActiveCarts);
            const int columns = sqlite3_column_count(stmt);
            std::vector<QString> cells;
            size_t bytes = 0;
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                if (!texts)
                    continue;
                for (int c = 0; c < columns; ++c) {
                    if (strings)
                        cells.push_back(Text(stmt, c));
                    else
                        bytes += sqlite3_column_text(stmt, c) ? static_cast<size_t>(sqlite3_column_bytes(stmt, c)) : 0;
                }
            }
            sqlite3_finalize(stmt);
            benchmark::DoNotOptimize(bytes);
            benchmark::DoNotOptimize(cells.data());
        };
    };
    struct Probe { const char* what; std::function<void()> f; };
    const Probe probes[] = {
        {"raw: step through the rows, read nothing", step(false, false)},
        {"raw: every cell as UTF-8 text, no QString", step(true, false)},
        {"raw: every cell as a QString", step(true, true)},
        {"raw: carts (the raw arm)", kRaw},
        {"raw: carts, member reals via their text", [] { benchmark::DoNotOptimize(Raw({true, false}).size()); }},
        {"raw: carts, that and the type once per type", [] { benchmark::DoNotOptimize(Raw({true, true}).size()); }},
        {"CDBLocal::Query alone (the result table)",
         [] {
             const auto r = E().db.Query(QString::fromUtf8(kActiveCarts));
             if (!r)
                 Die("query", E().db.LastError());
             benchmark::DoNotOptimize(r->Rows());
         }},
        {"MemberStore::LoadActiveMembers", kOurs},
    };
    // round by round, so a busy moment of the machine falls on all of them
    constexpr int kRounds = 15;
    std::vector<std::vector<double>> times(std::size(probes));
    for (int r = 0; r < kRounds; ++r)
        for (size_t i = 0; i < std::size(probes); ++i)
            times[i].push_back(Ms(probes[i].f));
    std::printf("\nWhere a load spends its time (%d interleaved rounds, thread processor time):\n", kRounds);
    for (size_t i = 0; i < std::size(probes); ++i)
        std::printf("    %-48s median %8.2f ms   best %8.2f ms\n", probes[i].what, Median(times[i]),
                    *std::min_element(times[i].begin(), times[i].end()));
}

void Setup()
{
    Env& e = E();
    BenchData::MemberOptions options;
    if (const QByteArray n = qgetenv("QUILLORY_BENCH_MEMBERS"); !n.isEmpty())
        options.members = n.toInt();
    QElapsedTimer t;
    t.start();
    const QString path = BenchData::CachedMembers(options, &e.info);
    if (path.isEmpty())
        Die("no member file");
    if (e.info.fromCache)
        std::printf("members: %s (cached)\n", qPrintable(path));
    else
        std::printf("members: %s generated in %.1f s (members and loans %.1f s): %d types, %d members, %d loans\n",
                    qPrintable(path), t.elapsed() / 1000.0, e.info.seconds, e.info.types, e.info.members,
                    e.info.loans);
    // today as the file sees it, so the same members read as expired on every run
    Clock::SetNow(BenchData::MemberDataNow());
    e.db.SetConnection(path);
    if (e.db.Open() != 0)
        Die("open", e.db.LastError());
    e.store = std::make_unique<MemberStore>(e.db);
    if (sqlite3_open_v2(path.toUtf8().constData(), &e.raw, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        Die("raw open");
    sqlite3_busy_timeout(e.raw, CDBLocal::kBusyTimeoutMs);
    CheckSameCarts();
}

} // namespace

int main(int argc, char** argv)
{
    Setup();
    benchmark::RegisterBenchmark("active member carts/ours", [](benchmark::State& s) { for (auto _ : s) kOurs(); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("active member carts/raw_sqlite", [](benchmark::State& s) { for (auto _ : s) kRaw(); })
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\nMemberStore against raw SQLite, same statement, same file (target ratio <= 1.3):\n");
    Compare();
    Analyse();
    sqlite3_close(E().raw);
    E().store.reset();
    E().db.Close();
    Clock::Reset();
    return 0;
}
