// The book import of a 10,000-row workbook (.xlsx) into a busy hall's file
// (200,000 titles): the program's import (read, every row stored with its
// lookups, the marks written back) against what a user would write instead,
// a /usr/bin/python3 script with openpyxl and sqlite3 doing the same rows
// (publisher looked up or added, barcode checked, book inserted, one commit,
// the result column saved into the workbook). Each run starts from a fresh
// copy of the database and of the workbook; both must store the same rows.
#include "BenchData.h"

#include "catalogue/CatalogueImports.h"
#include "db/DBLocal.h"
#include "platform/Workbook.h"
#include "session/SpreadsheetImport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>

namespace {

// Setup builds one workbook and one script and finds the cached database, leaving their paths in
// the shared Env; it must run before either benchmark. Ours and Python then loop in the same way:
// take fresh copies with the clock paused, do the import with it running, and pause again to count
// the stored books. A failure at any of these points ends the process through Die, so neither arm
// goes on with a run that stored too few rows.
constexpr int kRows = 10000;

// Exits through std::exit, which does not unwind the stack: locals of the callers are not
// destroyed, and the working copies stay in the folder.
void Die(const char* what, const QString& why = QString())
{
    std::fprintf(stderr, "bench_imports: %s %s\n", what, qPrintable(why));
    std::exit(1);
}

struct Env {
    QString catalogue;  // the cached file, read only
    QString sheet;      // the generated workbook, read only
    QString folder;
    QString script;
};

// The function-local static is built on the first call and keeps its value, so what Setup stores
// here is what the benchmark functions later read.
Env& E()
{
    static Env env;
    return env;
}

// The first row is taken off the iterator as the header and columns are found by its texts. marks
// starts with its own heading, so marks[i] belongs to sheet row i + 1, for duplicates too; with
// seven columns it lands in column 8. pubs remembers publisher ids, so each name is looked up in
// the database once. An exception before the commit stores nothing and gives a non-zero exit code.
const char* const kScript = R"PY(
import sqlite3, sys, datetime
import openpyxl
db_path, xlsx = sys.argv[1], sys.argv[2]
wb = openpyxl.load_workbook(xlsx)
ws = wb.worksheets[0]
rows = ws.iter_rows(values_only=True)
titles = [str(t) if t is not None else '' for t in next(rows)]
col = {t: i for i, t in enumerate(titles)}
con = sqlite3.connect(db_path)
cur = con.cursor()
marks = ['导入结果']
pubs = {}
for r in rows:
    def cell(name):
        i = col.get(name)
        v = r[i] if i is not None and i < len(r) else None
        if v is None: return ''
        if isinstance(v, float): return ('%.2f' % v) if name == '定价' else str(int(v))
        if isinstance(v, int): return str(v)
        return str(v)
    barcode = cell('自编条码')
    if barcode and cur.execute('select 1 from bookInfo where book_tm=?', (barcode,)).fetchone():
        marks.append('重复'); continue
    pub = cell('出版社'); pub_id = 0
    if pub:
        if pub not in pubs:
            row = cur.execute('select publish_id from publisher where publish_mc=?', (pub,)).fetchone()
            if row is None:
                cur.execute('insert into publisher(publish_mc) values(?)', (pub,))
                pubs[pub] = cur.lastrowid
            else:
                pubs[pub] = row[0]
        pub_id = pubs[pub]
    num = int(cell('总册数') or 0) or 1
    cur.execute('insert into bookInfo(book_tm,book_mc,book_isbn,book_zz,book_dj,book_cbs,book_izcs,book_ddjrq) values(?,?,?,?,?,?,?,?)',
                (barcode or None, cell('图书名称'), cell('ISBN'), cell('作者'), float(cell('定价') or 0), pub_id, num,
                 datetime.datetime.now().strftime('%Y-%m-%d %H:%M:%S')))
    marks.append('成功')
con.commit()
last = ws.max_column + 1
for i, m in enumerate(marks):
    ws.cell(row=i + 1, column=last, value=m)
wb.save(xlsx)
print(marks.count('成功'))
)PY";

// A fresh copy of the database and the workbook for one run.
void FreshCopies(const QString& db, const QString& sheet)
{
    // QFile::copy does not overwrite, so the last run's files must go first. A leftover -wal
    // beside a new database could be taken by SQLite as belonging to it. Missing files are no
    // error here.
    for (const QString& f : {db, db + QStringLiteral("-wal"), db + QStringLiteral("-shm"), sheet})
        QFile::remove(f);
    if (!QFile::copy(E().catalogue, db) || !QFile::copy(E().sheet, sheet))
        Die("copy");
}

// Counts over its own connection, so only committed rows are seen: 210000 books less 200000 before
// gives 10000. A failed query gives -1, which can't equal kRows.
int StoredBooks(const QString& db, int before)
{
    CDBLocal check;
    check.SetConnection(db);
    const auto r = check.Query(QStringLiteral("select count(*) from bookInfo"));
    return r ? r->Cell(1, 0).toInt() - before : -1;
}

void Setup()
{
    Env& e = E();
    e.catalogue = BenchData::CachedCatalogue(BenchData::CatalogueOptions{});
    if (e.catalogue.isEmpty())
        Die("no catalogue");
    e.folder = BenchData::CacheFolder() + QStringLiteral("/imports");
    QDir().mkpath(e.folder);
    e.sheet = e.folder + QStringLiteral("/books-10000.xlsx");
    auto writer = Workbook::NewWriter(e.sheet);
    writer->AddSheet(QStringLiteral("图书"));
    // The script finds its columns by these exact texts, so a title changed here must be changed
    // there as well.
    const QStringList titles{"自编条码", "图书名称", "ISBN", "作者", "定价", "出版社", "总册数"};
    for (int c = 0; c < titles.size(); ++c)
        writer->Text(0, c, titles[c]);
    // The fixed seed makes the generated values repeat from one start to the next.
    BenchData::Rng rng(20261215);
    const QStringList publishers = BenchData::PublisherNames();
    for (int r = 1; r <= kRows; ++r) {
        // Row 1 gives IMP000001 and row 10000 gives IMP010000. No barcode repeats within the
        // sheet, which matters because a duplicate is skipped and the count would miss kRows.
        writer->Text(r, 0, QStringLiteral("IMP%1").arg(r, 6, 10, QLatin1Char('0')));
        writer->Text(r, 1, BenchData::BookTitle(rng));
        // Thirteen digits stay below 2^53, so a double holds the ISBN exactly.
        writer->Number(r, 2, BenchData::Isbn13(rng).toDouble());
        writer->Text(r, 3, BenchData::PersonName(rng));
        writer->Number(r, 4, rng.Between(500, 9900) / 100.0);
        // most from known publishers, some new
        writer->Text(r, 5, rng.Chance(90) ? rng.Pick(publishers) : QStringLiteral("新出版社%1").arg(rng.Below(50)));
        writer->Number(r, 6, rng.Between(1, 5));
    }
    QString error;
    if (!writer->Save(error))
        Die("workbook", error);
    e.script = e.folder + QStringLiteral("/import_books.py");
    // Closed by its destructor when Setup returns, which flushes the text before a run starts
    // Python.
    QFile script(e.script);
    if (!script.open(QIODevice::WriteOnly) || script.write(kScript) < 0)
        Die("script");
    std::printf("workbook: %d rows, database: 200000 titles\n", kRows);
}

void Ours(benchmark::State& state)
{
    const QString db = E().folder + QStringLiteral("/ours.mdb");
    const QString sheet = E().folder + QStringLiteral("/ours.xlsx");
    for (auto _ : state) {
        state.PauseTiming();
        FreshCopies(db, sheet);
        state.ResumeTiming();
        QElapsedTimer phase;
        phase.start();
        QList<Workbook::Sheet> sheets;
        QString error;
        if (!Workbook::Read(sheet, sheets, error))
            Die("read", error);
        // restart also sets the timer back to zero, so later readings of phase count from the end
        // of reading.
        const qint64 read = phase.restart();
        const std::atomic<bool> stop{false};
        qint64 stored = 0;
        SpreadsheetImport::Callbacks callbacks;
        // Position kRows + 1 is the last sheet row with the header counted as row 1. The time up
        // to it is reported as rows and the rest as write-back; if it were not reported, stored
        // would stay 0.
        callbacks.progress = [&](int position) {
            if (position == kRows + 1)
                stored = phase.elapsed();
        };
        const auto summary = SpreadsheetImport::Run(sheet, sheets.first(), db, CatalogueImports::StoreBook, stop, callbacks);
        // where the time goes: reading, the rows, the marks written back
        std::printf("ours: read %lld ms, rows %lld ms, write-back %lld ms\n", read, stored, phase.elapsed() - stored);
        state.PauseTiming();
        // The 200000 must match the number of titles that the default CatalogueOptions give, here
        // and in Python, or the check fails on a good import.
        if (summary.stored != kRows || !summary.writeBack.ok || StoredBooks(db, 200000) != kRows)
            Die("ours stored", QString::number(summary.stored) + summary.writeBack.error);
        state.ResumeTiming();
    }
}

void Python(benchmark::State& state)
{
    const QString db = E().folder + QStringLiteral("/python.mdb");
    const QString sheet = E().folder + QStringLiteral("/python.xlsx");
    for (auto _ : state) {
        state.PauseTiming();
        FreshCopies(db, sheet);
        state.ResumeTiming();
        QProcess py;
        // The timed part includes starting the interpreter and importing openpyxl. A program that
        // can't be started, or runs beyond ten minutes, makes waitForFinished return false.
        py.start(QStringLiteral("/usr/bin/python3"), {E().script, db, sheet});
        if (!py.waitForFinished(600000) || py.exitCode() != 0)
            Die("python", QString::fromUtf8(py.readAllStandardError()));
        state.PauseTiming();
        if (StoredBooks(db, 200000) != kRows)
            Die("python stored", QString::fromUtf8(py.readAllStandardOutput()));
        state.ResumeTiming();
    }
}

} // namespace

int main(int argc, char** argv)
{
    Setup();
    // A fixed count of three keeps the library from choosing its own number of these long runs.
    benchmark::RegisterBenchmark("book import 10000 rows/ours", Ours)->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark("book import 10000 rows/python_openpyxl", Python)->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
