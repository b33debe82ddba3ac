#pragma once
// Realistic data for the benchmarks, written through the stores the program
// uses, so a benchmark file looks like one a busy hall has built up.
// Deterministic: the same options give the same file.
#include "db/DbStatus.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>

class CDBLocal;

namespace BenchData {

// A small deterministic generator (splitmix64): the same numbers on every
// compiler and library, unlike the standard distributions.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t Next();
    int Below(int n);                 // 0 … n-1
    int Between(int lo, int hi);      // lo … hi
    bool Chance(int percent);
    // Low indexes more often (a few popular entries, a long tail).
    int Skewed(int n);
    QChar PickChar(const QString& from);
    const QString& Pick(const QStringList& from);

private:
    std::uint64_t m_state;
};

// Chinese names and words the generators share.
QString PersonName(Rng& rng);          // "王建国", "[美] 约翰·史密斯"
QString ChineseName(Rng& rng);         // "王建国", "李娜": surname and one or two given
QString BookTitle(Rng& rng);
QStringList PublisherNames();          // fixed list, about 150
// A word that about 1% of the generated titles contain, and no other
// searched column (author, publisher, category, ...).
QString OnePercentKeyword();
// An ISBN-13 with a valid check digit.
QString Isbn13(Rng& rng);

// A new SYS.mdb as start-up creates it (schema, seed), left open on `db`.
DbStatus CreateDatabase(CDBLocal& db, const QString& path);

struct CatalogueOptions {
    int titles = 200000;
    std::uint64_t seed = 20261213;
};

struct CatalogueInfo {
    QString path;
    int titles = 0;
    int categories = 0;  // categories added to the seed tree
    int shelves = 0;     // shelves added
    int publishers = 0;  // publishers in the file
    double seconds = 0;  // time to generate (0 when taken from the cache)
    bool fromCache = false;
};

// Adds categories, shelves, publishers and the titles to an open database,
// all in one transaction (registration dates spread over the last years).
DbStatus FillCatalogue(CDBLocal& db, const CatalogueOptions& options, CatalogueInfo* info = nullptr);

// Where generated files are kept between runs: $QUILLORY_BENCH_CACHE, else
// <temp>/quillory-bench. Made when missing.
QString CacheFolder();

// The path of a catalogue file for these options, generated on first use and
// then taken from the cache. Callers only read it (copy it to write).
QString CachedCatalogue(const CatalogueOptions& options, CatalogueInfo* info = nullptr);

struct MemberOptions {
    CatalogueOptions catalogue;  // the books the loans are made on
    int members = 20000;
    int loans = 300000;
    std::uint64_t seed = 20261214;
};

struct MemberDataInfo {
    QString path;
    int types = 0;
    int members = 0;
    int loans = 0;
    double seconds = 0;  // time to add members and loans (0 when taken from the cache)
    bool fromCache = false;
};

// The moment the generated file was "last used": registrations, expiries and
// loans are laid out up to it. Pin the clock to it to see the same expired
// members on every run.
QDateTime MemberDataNow();

// Adds membership types (monthly and count cards), the members on them and
// their loans to an open database holding a catalogue, in one transaction.
// Members are registered in id order over the last six years; some let their
// membership run out, some are lost, stopped or cancelled. Most loans are
// returned, the recent ones partly still out.
DbStatus FillMembers(CDBLocal& db, const MemberOptions& options, MemberDataInfo* info = nullptr);

// A catalogue file (taken from the cache) with members and loans added,
// generated on first use and then taken from the cache. Callers only read it.
QString CachedMembers(const MemberOptions& options, MemberDataInfo* info = nullptr);

} // namespace BenchData
