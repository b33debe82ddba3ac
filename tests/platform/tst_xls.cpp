/*
 * Checks the .xls writer and reader from three sides: our writer read by our reader, our writer
 * read by xlrd, and files made by xlwt read by our reader. The outside library matters because a
 * mistake made alike in our writer and reader would cancel out. Further tests feed in damaged and
 * protected files and an unwritable folder, and expect an error that names the file while the data
 * on disk stays as it was. The helpers turn a missing or wrongly typed cell into a value that the
 * tests do not expect, so a comparison fails instead of reading out of range. The Python parts
 * need /usr/bin/python3 with both packages.
 */
#include "TestSupport.h"
#include "platform/Biff8Writer.h"
#include "platform/Workbook.h"
#include "platform/WorkbookXlsInProcess.h"
#include "xls_scripts.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

using Workbook::Cell;
using Workbook::Sheet;
using Workbook::Style;

namespace {

// In a QString this is two UTF-16 units, a surrogate pair, so it tests places where text is cut or
// split by units.
const QString Emoji = QString::fromUtf8("\xF0\x9F\x93\x9A");  // U+1F4DA, outside the BMP

// Debian's Python with xlrd/xlwt; the pyenv one on PATH has neither.
QByteArray Python(const QString& script, const QStringList& args, bool& ok)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
    // False if the process did not start, ran past two minutes, crashed or returned a nonzero
    // code. A script that raises an exception therefore fails the caller's check of ok, and its
    // traceback goes to the test log.
    ok = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!ok)
        qWarning().noquote() << p.readAllStandardError();
    return p.readAllStandardOutput();
}

// Rows may be shorter than the sheet's columnCount, even empty, so both indexes are checked
// against what is really there. The fallback is static because a reference is returned; otherwise
// the result points into the sheet and lasts only as long as its cells.
const Cell& At(const Sheet& sheet, int row, int column)
{
    static const Cell empty;
    if (row < 0 || row >= sheet.rows.size() || column < 0 || column >= sheet.rows.at(row).size())
        return empty;
    return sheet.rows.at(row).at(column);
}

// The placeholder differs from an empty string, so a number or an empty cell cannot pass for empty
// text.
QString TextAt(const Sheet& sheet, int row, int column)
{
    const Cell& c = At(sheet, row, column);
    return c.type == Cell::Type::Text ? c.text : QStringLiteral("<not text>");
}

// The odd fallback value keeps a text or empty cell from passing for 0.
double NumberAt(const Sheet& sheet, int row, int column)
{
    const Cell& c = At(sheet, row, column);
    return c.type == Cell::Type::Number ? c.number : -12345.678;
}

// Sheets as lines of text, for comparing two reads of one file.
QStringList Dump(const QList<Sheet>& sheets)
{
    QStringList out;
    for (const Sheet& sheet : sheets) {
        out << QStringLiteral("%1 %2x%3").arg(sheet.name).arg(sheet.rowCount).arg(sheet.columnCount);
        for (int r = 0; r < sheet.rows.size(); ++r)
            for (int c = 0; c < sheet.rows.at(r).size(); ++c) {
                const Cell& cell = sheet.rows.at(r).at(c);
                // Seventeen significant digits tell any two different doubles apart. The text is
                // filled in last, so a sequence like %1 inside a cell is not taken for a place
                // still to be filled.
                out << QStringLiteral("%1,%2 %3 %4 %5").arg(r).arg(c).arg(int(cell.type))
                           .arg(cell.number, 0, 'g', 17).arg(cell.text);
            }
    }
    return out;
}

// A file that cannot be opened gives the same empty array as an empty file, so compare against
// contents known not to be empty or check existence as well.
QByteArray Bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // The count is compared so that a short write does not pass; the file is closed when f goes
    // out of scope.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

class TestXls : public QObject {
    Q_OBJECT
private slots:
    // A new directory for each test function and data row; the previous one is deleted with its
    // files when the pointer is replaced.
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }
    void roundTripThroughOurReader();
    void sharedStringsAcrossContinueRecords();
    void limitsOfTheFormat();
    void largeFileNeedsDifat();
    void xlrdReadsValuesAndStyles();
    void readsWhatXlwtWrites();
    void addColumnKeepsSheetsAndOriginals();
    void brokenFilesAreRefused_data();
    void brokenFilesAreRefused();
    void passwordProtectedFileIsRefused();
    void readOnlyFolderIsReportedAndNothingChanges();

private:
    QString Path(const QString& name) const { return m_dir->filePath(name); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestXls::roundTripThroughOurReader()
{
    const QString path = Path(QStringLiteral("books.xls"));
    auto w = Workbook::NewXlsWriter(path);
    QVERIFY(w);
    // Cells go to the sheet added last, so the order of these calls decides where the following
    // Text and Number calls land.
    w->AddSheet(QStringLiteral("图书"));
    // rows out of order; a cell written twice keeps its last value
    w->Text(2, 0, QStringLiteral("O'Reilly 的书") + Emoji);
    // Thirteen digits do not fit in 32 bits but lie below 2^53, so a double holds the number
    // exactly and the check further down can ask for equality.
    w->Number(2, 1, 9787111213826.0);
    w->Number(2, 2, 12.34);
    w->Text(0, 0, QStringLiteral("书名"), Style::Header);
    w->Text(0, 1, QStringLiteral("ISBN"), Style::Header);
    w->Text(0, 2, QStringLiteral("价格"), Style::Header);
    w->Text(1, 0, QStringLiteral("旧值"));
    w->Text(1, 0, QStringLiteral("红楼梦"));
    w->Number(1, 1, 9787020002207.0);
    w->Number(1, 2, 0.5);
    // Column 3 of this row stays unwritten. The sheet must still report five columns, and the gap
    // must read as an empty cell.
    w->Text(1, 4, QStringLiteral("已导入"), Style::Mark);
    w->AddSheet(QStringLiteral("Members"));
    w->Number(0, 0, -3);
    w->Text(0, 1, QStringLiteral("plain ascii"));
    w->AddSheet(QStringLiteral("空"));
    QString error;
    QVERIFY2(w->Save(error), qPrintable(error));

    QList<Sheet> sheets;
    // With true as the last argument all sheets are read; the call with false further down returns
    // just the first.
    QVERIFY2(Workbook::ReadXls(path, sheets, error, true), qPrintable(error));
    QCOMPARE(sheets.size(), 3);
    QCOMPARE(sheets[0].name, QStringLiteral("图书"));
    QCOMPARE(sheets[1].name, QStringLiteral("Members"));
    QCOMPARE(sheets[2].name, QStringLiteral("空"));
    const Sheet& books = sheets[0];
    // The counts are the highest used index plus one: rows 0 to 2 give 3, columns 0 to 4 give 5.
    QCOMPARE(books.rowCount, 3);
    QCOMPARE(books.columnCount, 5);
    QCOMPARE(TextAt(books, 0, 0), QStringLiteral("书名"));
    QCOMPARE(TextAt(books, 0, 2), QStringLiteral("价格"));
    QCOMPARE(TextAt(books, 1, 0), QStringLiteral("红楼梦"));
    QCOMPARE(NumberAt(books, 1, 1), 9787020002207.0);  // all 13 digits
    QCOMPARE(NumberAt(books, 1, 2), 0.5);
    QCOMPARE(At(books, 1, 3).type, Cell::Type::Empty);
    QCOMPARE(TextAt(books, 1, 4), QStringLiteral("已导入"));
    QCOMPARE(TextAt(books, 2, 0), QStringLiteral("O'Reilly 的书") + Emoji);
    QCOMPARE(NumberAt(books, 2, 1), 9787111213826.0);
    QCOMPARE(NumberAt(books, 2, 2), 12.34);
    QCOMPARE(NumberAt(sheets[1], 0, 0), -3.0);
    QCOMPARE(TextAt(sheets[1], 0, 1), QStringLiteral("plain ascii"));
    QCOMPARE(sheets[1].rowCount, 1);
    QCOMPARE(sheets[1].columnCount, 2);
    QCOMPARE(sheets[2].rowCount, 0);
    QCOMPARE(sheets[2].columnCount, 0);

    // the fuzzers' reading, without the child process, reads the same
    QList<Sheet> direct;
    QVERIFY2(Workbook::ReadXlsInProcess(path, direct, error, true), qPrintable(error));
    // Compares names, sizes, cell types and values in one go, and a failure shows the first line
    // that differs.
    QCOMPARE(Dump(direct), Dump(sheets));

    // The list still holds three sheets here, so a size of 1 also shows that a read replaces the
    // contents instead of adding to them. The reference books points into the old contents and
    // must not be used from here on.
    QVERIFY(Workbook::ReadXls(path, sheets, error, false));
    QCOMPARE(sheets.size(), 1);
    QCOMPARE(sheets[0].name, QStringLiteral("图书"));

    // no sheet named: one called sheet1; nothing left beside the file
    const QString bare = Path(QStringLiteral("bare.xls"));
    auto b = Workbook::NewXlsWriter(bare);
    b->Number(0, 0, 1);
    QVERIFY2(b->Save(error), qPrintable(error));
    QVERIFY(Workbook::ReadXls(bare, sheets, error));
    QCOMPARE(sheets[0].name, QStringLiteral("sheet1"));
    // entryList sorts by name, hence bare before books. A leftover temporary file would show up as
    // an extra entry.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files),
             (QStringList{QStringLiteral("bare.xls"), QStringLiteral("books.xls")}));
}

// When a string runs over into a CONTINUE record, its characters go on after a new flag byte that
// says whether they take one or two bytes. A writer or reader that gets this wrong garbles that
// string and those after it, which is why every row is compared and not just a sample.
void TestXls::sharedStringsAcrossContinueRecords()
{
    // 5,000 distinct strings, Latin-1 and UTF-16 mixed, so that records
    // break at every kind of place, plus strings longer than a record.
    const QString path = Path(QStringLiteral("many.xls"));
    auto w = Workbook::NewXlsWriter(path);
    QStringList expected;
    for (int i = 0; i < 5000; ++i) {
        // The kinds take turns: two-byte text, text that fits in Latin-1 including the é, and text
        // with a surrogate pair. Both %1 get the same number, so i = 3 gives 书目3：《第3册》.
        QString s = i % 3 == 0   ? QStringLiteral("书目%1：《第%1册》").arg(i)
                    : i % 3 == 1 ? QStringLiteral("title number %1, café").arg(i)
                                 : QStringLiteral("%1").arg(i) + Emoji + QStringLiteral("尾");
        expected << s;
        w->Text(i, 0, s);
        // The same text in a second cell: 10,000 cells refer to 5,000 different strings, and both
        // columns must resolve to the right one.
        w->Text(i, 1, s);  // shared
    }
    const QString longLatin = QString(6000, u'x') + QStringLiteral("END");
    // 1,500 single characters and 1,500 surrogate pairs make 4,500 UTF-16 units or 9,000 bytes,
    // more than the 8,224 bytes of data a BIFF8 record can hold, so this string has to be split
    // wherever it starts.
    QString longWide;
    for (int i = 0; i < 3000; ++i)
        longWide += i % 2 ? Emoji : QStringLiteral("长");
    w->Text(5000, 0, longLatin);
    w->Text(5001, 0, longWide);
    QString error;
    QVERIFY2(w->Save(error), qPrintable(error));

    QList<Sheet> sheets;
    QVERIFY2(Workbook::ReadXls(path, sheets, error), qPrintable(error));
    const Sheet& s = sheets.at(0);
    QCOMPARE(s.rowCount, 5002);
    for (int i = 0; i < 5000; ++i) {
        QCOMPARE(TextAt(s, i, 0), expected.at(i));
        QCOMPARE(TextAt(s, i, 1), expected.at(i));
    }
    QCOMPARE(TextAt(s, 5000, 0), longLatin);
    QCOMPARE(TextAt(s, 5001, 0), longWide);

    bool ok = false;
    const QByteArray out = Python(XlsScripts::ManyStrings(), {path}, ok);
    QVERIFY(ok);
    // Output that is not valid JSON becomes an empty array, whose at() yields undefined values, so
    // the comparisons below fail without a separate check for parse errors.
    const QJsonArray a = QJsonDocument::fromJson(out).array();
    QCOMPARE(a.at(0).toInt(), 5002);
    QCOMPARE(a.at(1).toString(), expected.at(0));
    QCOMPARE(a.at(2).toString(), expected.at(4999));
    QCOMPARE(a.at(3).toString(), longLatin);
    QCOMPARE(a.at(4).toString(), longWide);
}

void TestXls::limitsOfTheFormat()
{
    const QString path = Path(QStringLiteral("corner.xls"));
    auto w = Workbook::NewXlsWriter(path);
    // Indexes count from zero, so this is the last cell of the format's 65,536 rows and 256
    // columns. With one other cell at the opposite corner, the sizes must come out at their
    // maximum.
    w->Number(65535, 255, 7);
    w->Text(0, 0, QStringLiteral("角"));
    QString error;
    QVERIFY2(w->Save(error), qPrintable(error));
    QList<Sheet> sheets;
    QVERIFY2(Workbook::ReadXls(path, sheets, error), qPrintable(error));
    QCOMPARE(sheets[0].rowCount, 65536);
    QCOMPARE(sheets[0].columnCount, 256);
    QCOMPARE(NumberAt(sheets[0], 65535, 255), 7.0);
    QCOMPARE(TextAt(sheets[0], 0, 0), QStringLiteral("角"));

    // Text is cut at 32,767 characters, never inside a surrogate pair. FreeXL
    // gives up on a string spread over more than two records, so xlrd checks.
    const QString longPath = Path(QStringLiteral("long.xls"));
    auto l = Workbook::NewXlsWriter(longPath);
    l->Text(0, 0, QString(40000, u'a'));
    // 32,766 letters and a surrogate pair are 32,768 units. A cut at 32,767 would keep half of the
    // pair, so the whole pair has to go and 32,766 letters remain.
    l->Text(1, 0, QString(32766, u'b') + Emoji);
    QVERIFY2(l->Save(error), qPrintable(error));
    bool ok = false;
    const QByteArray out = Python(XlsScripts::LongTexts(), {longPath}, ok);
    QVERIFY(ok);
    QCOMPARE(QDir::fromNativeSeparators(QString::fromUtf8(out).trimmed()), QStringLiteral("32767 a 32766 b"));

    struct Beyond { int row, column; };
    // One row too far, one column too far, and a negative row.
    for (const Beyond b : {Beyond{65536, 0}, Beyond{0, 256}, Beyond{-1, 0}}) {
        const QString bad = Path(QStringLiteral("bad.xls"));
        auto x = Workbook::NewXlsWriter(bad);
        x->Text(0, 0, QStringLiteral("ok"));
        // Number returns nothing, so a cell outside the limits can only be reported by Save. The
        // valid cell before it must not lead to a partial file: either the whole book is written
        // or none of it.
        x->Number(b.row, b.column, 1);
        QVERIFY(!x->Save(error));
        QVERIFY2(error.contains(QStringLiteral("bad.xls")) && error.contains(QStringLiteral("65536")), qPrintable(error));
        QVERIFY(!QFile::exists(bad));
    }
}

void TestXls::largeFileNeedsDifat()
{
    // More than 109 FAT sectors (about 7 MB): the FAT's list continues in DIFAT sectors.
    const QString path = Path(QStringLiteral("big.xls"));
    // Each cell gets its own value, row times 8 plus column, so a sector read out of order shows
    // up as a wrong number: row 40000, column 3 must give 320003.
    auto w = Workbook::NewXlsWriter(path);
    for (int r = 0; r < 65536; ++r)
        for (int c = 0; c < 8; ++c)
            w->Number(r, c, r * 8.0 + c);
    QString error;
    QVERIFY2(w->Save(error), qPrintable(error));
    // Guards the purpose of the test. The header lists 109 FAT sectors, each covering 128 sectors
    // of 512 bytes, which makes 7,143,424 bytes; a file below that would pass without touching
    // DIFAT at all.
    QVERIFY(QFileInfo(path).size() > 8 * 1024 * 1024);
    QList<Sheet> sheets;
    QVERIFY2(Workbook::ReadXls(path, sheets, error), qPrintable(error));
    QCOMPARE(sheets[0].rowCount, 65536);
    QCOMPARE(sheets[0].columnCount, 8);
    QCOMPARE(NumberAt(sheets[0], 0, 0), 0.0);
    QCOMPARE(NumberAt(sheets[0], 40000, 3), 320003.0);
    QCOMPARE(NumberAt(sheets[0], 65535, 7), 524287.0);
}

// Our reader returns values but no formatting in these tests, so fonts and fills are checked
// through xlrd.
void TestXls::xlrdReadsValuesAndStyles()
{
    const QString path = Path(QStringLiteral("styled.xls"));
    auto w = Workbook::NewXlsWriter(path);
    w->AddSheet(QStringLiteral("导入结果"));
    w->Text(0, 0, QStringLiteral("书名"), Style::Header);
    w->Text(0, 1, QStringLiteral("结果"), Style::Header);
    w->Text(1, 0, QStringLiteral("It's 三国演义") + Emoji);
    w->Text(1, 1, QStringLiteral("失败：重复"), Style::Mark);
    w->Number(2, 0, 9787020002207.0);
    w->Number(2, 1, 34.5);
    w->AddSheet(QStringLiteral("second"));
    w->Text(0, 0, QStringLiteral("x"));
    QString error;
    QVERIFY2(w->Save(error), qPrintable(error));

    bool ok = false;
    const QByteArray out = Python(XlsScripts::StyledValues(), {path}, ok);
    QVERIFY(ok);
    const QJsonObject o = QJsonDocument::fromJson(out).object();
    QCOMPARE(o["names"].toArray(), (QJsonArray{QStringLiteral("导入结果"), QStringLiteral("second")}));
    const QJsonArray values = o["values"].toArray();
    QCOMPARE(values.at(0).toArray(), (QJsonArray{QStringLiteral("书名"), QStringLiteral("结果")}));
    QCOMPARE(values.at(1).toArray(), (QJsonArray{QStringLiteral("It's 三国演义") + Emoji, QStringLiteral("失败：重复")}));
    QCOMPARE(values.at(2).toArray().at(0).toDouble(), 9787020002207.0);
    QCOMPARE(values.at(2).toArray().at(1).toDouble(), 34.5);
    // The ISBN has to arrive as a number and not as text that looks like one.
    QCOMPARE(o["isbnType"].toInt(), 2);  // XL_CELL_NUMBER

    const QJsonObject header = o["header"].toObject();
    QCOMPARE(header["bold"].toInt(), 1);
    QCOMPARE(header["weight"].toInt(), 700);
    QCOMPARE(header["pattern"].toInt(), 1);  // solid
    // The fill is an index into the palette, so the colour behind index 22 is checked separately
    // below: 192, 192, 192 is light grey.
    QCOMPARE(header["fill"].toInt(), 22);
    QCOMPARE(o["fill22"].toArray(), (QJsonArray{192, 192, 192}));
    const QJsonObject mark = o["mark"].toObject();
    QCOMPARE(mark["bold"].toInt(), 1);
    QCOMPARE(mark["colour"].toInt(), 10);  // red in the default palette
    QCOMPARE(mark["pattern"].toInt(), 0);
    // A cell written without a style must show neither the bold of the other two nor the header's
    // fill.
    const QJsonObject plain = o["plain"].toObject();
    QCOMPARE(plain["bold"].toInt(), 0);
    QCOMPARE(plain["pattern"].toInt(), 0);
}

void TestXls::readsWhatXlwtWrites()
{
    const QString path = Path(QStringLiteral("从别处来的.xls"));
    bool ok = false;
    // The printed output is not needed here; the script's result is the file at path, whose
    // Chinese name also has to survive the command line.
    Python(XlsScripts::XlwtBooks(), {path}, ok);
    QVERIFY(ok);

    QList<Sheet> sheets;
    QString error;
    QVERIFY2(Workbook::ReadXls(path, sheets, error, true), qPrintable(error));
    QCOMPARE(sheets.size(), 2);
    QCOMPARE(sheets[0].name, QStringLiteral("书目"));
    QCOMPARE(sheets[1].name, QStringLiteral("second"));
    const Sheet& s = sheets[0];
    QCOMPARE(s.rowCount, 5);
    QCOMPARE(s.columnCount, 6);
    QCOMPARE(TextAt(s, 0, 0), QStringLiteral("书名"));
    QCOMPARE(TextAt(s, 1, 0), QStringLiteral("西游记"));
    QCOMPARE(NumberAt(s, 1, 1), 0.5);
    // Dates are expected as text, here without a time and in the next row with one. A reader that
    // returned a bare serial number would fail in TextAt.
    QCOMPARE(TextAt(s, 1, 2), QStringLiteral("2023-03-09"));
    QCOMPARE(NumberAt(s, 1, 3), 9787020002207.0);
    QCOMPARE(TextAt(s, 2, 0), QStringLiteral("It's"));
    QCOMPARE(NumberAt(s, 2, 1), 12.34);
    QCOMPARE(TextAt(s, 2, 2), QStringLiteral("2024-12-31 08:05:07"));
    QCOMPARE(NumberAt(s, 2, 3), 42.0);
    // The empty row still has its place in rows, so an index into rows remains the row number in
    // the sheet; the value in row 4 below depends on that.
    QCOMPARE(s.rows.at(3).size(), 0);  // an empty row inside the data
    QCOMPARE(NumberAt(s, 4, 5), -7.0);
    QCOMPARE(TextAt(sheets[1], 0, 0), QStringLiteral("x"));
}

void TestXls::addColumnKeepsSheetsAndOriginals()
{
    const QString path = Path(QStringLiteral("导入.xls"));
    bool ok = false;
    Python(XlsScripts::XlwtMembers(), {path}, ok);
    QVERIFY(ok);
    // Taken before the first run, since AddColumnXls rewrites the file in place and the kept copy
    // must match these bytes exactly.
    const QByteArray original = Bytes(path);

    // The position in the list is the row number, starting with the header in row 0. The empty
    // entry at index 2 has to leave that row's cell empty.
    const QStringList marks{QStringLiteral("结果"), QStringLiteral("成功"), QString(), QStringLiteral("失败：卡号为空")};
    const Workbook::WriteBack first = Workbook::AddColumnXls(path, 3, marks);
    QVERIFY2(first.ok, qPrintable(first.error));
    QCOMPARE(first.keptOriginal, Path(QStringLiteral("导入.orig.xls")));
    QCOMPARE(Bytes(first.keptOriginal), original);

    QList<Sheet> sheets;
    QString error;
    QVERIFY2(Workbook::ReadXls(path, sheets, error, true), qPrintable(error));
    QCOMPARE(sheets.size(), 2);
    QCOMPARE(sheets[0].name, QStringLiteral("会员"));
    QCOMPARE(sheets[1].name, QStringLiteral("备注"));
    const Sheet& s = sheets[0];
    QCOMPARE(TextAt(s, 0, 0), QStringLiteral("姓名"));
    QCOMPARE(TextAt(s, 1, 0), QStringLiteral("张三"));
    QCOMPARE(NumberAt(s, 1, 1), 10001.0);
    QCOMPARE(TextAt(s, 1, 2), QStringLiteral("2022-01-05"));
    QCOMPARE(NumberAt(s, 2, 1), 10002.5);
    QCOMPARE(TextAt(s, 0, 3), QStringLiteral("结果"));
    QCOMPARE(TextAt(s, 1, 3), QStringLiteral("成功"));
    QCOMPARE(At(s, 2, 3).type, Cell::Type::Empty);
    QCOMPARE(TextAt(s, 3, 3), QStringLiteral("失败：卡号为空"));  // the mark replaces what was there
    // The column goes into the first sheet, but the whole book is written again, so the second
    // sheet has to come through with its contents.
    QCOMPARE(TextAt(sheets[1], 0, 0), QStringLiteral("保留"));
    QCOMPARE(NumberAt(sheets[1], 2, 1), 3.25);

    const QByteArray out = Python(XlsScripts::MarkFont(), {path}, ok);
    QVERIFY(ok);
    // The same numbers that the style test expects for Style::Mark: bold 1 and colour index 10.
    QCOMPARE(QJsonDocument::fromJson(out).array(), (QJsonArray{1, 10}));

    // a second run keeps the first result under the next number, the first copy untouched
    const QByteArray afterFirst = Bytes(path);
    // The list is shorter than the sheet, which is allowed: just row 0 gets a mark in column 4,
    // and the results in column 3 stay.
    const Workbook::WriteBack second = Workbook::AddColumnXls(path, 4, {QStringLiteral("再次")});
    QVERIFY2(second.ok, qPrintable(second.error));
    QCOMPARE(second.keptOriginal, Path(QStringLiteral("导入.orig2.xls")));
    QCOMPARE(Bytes(second.keptOriginal), afterFirst);
    QCOMPARE(Bytes(first.keptOriginal), original);
    QVERIFY(Workbook::ReadXls(path, sheets, error, true));
    QCOMPARE(TextAt(sheets[0], 0, 4), QStringLiteral("再次"));
    QCOMPARE(TextAt(sheets[0], 1, 3), QStringLiteral("成功"));

    // a column the format cannot hold: refused, nothing changed
    const QByteArray afterSecond = Bytes(path);
    // Columns end at 255, so 256 is the first that does not fit. The refusal has to come before a
    // copy is kept; otherwise orig3 would appear beside the file.
    const Workbook::WriteBack wide = Workbook::AddColumnXls(path, 256, {QStringLiteral("x")});
    QVERIFY(!wide.ok);
    QVERIFY(!wide.error.isEmpty());
    QCOMPARE(Bytes(path), afterSecond);
    QVERIFY(!QFile::exists(Path(QStringLiteral("导入.orig3.xls"))));
}

// Most rows are cut or altered from one valid workbook, built in memory, so that the reader gets
// past the first checks and meets the damage deeper in the file.
void TestXls::brokenFilesAreRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QByteArray good;
    {
        Biff8::Book book;
        // Enough distinct text to give the file real content behind its 512-byte header, so that
        // cutting it in half loses data.
        for (int i = 0; i < 400; ++i)
            book.Text(i, 0, QStringLiteral("第%1行的内容").arg(i), Style::Plain);
        QByteArray stream;
        QString error;
        book.Build(stream, error);
        good = Biff8::CompoundFile(stream);
    }
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("text") << QByteArray("书名,ISBN\n红楼梦,9787020002207\n");
    // The length is given because the literal contains zero bytes, at the first of which a plain C
    // string would end.
    QTest::newRow("zip") << QByteArray("PK\x03\x04\x14\x00\x00\x00", 8) + QByteArray(600, 'z');
    QTest::newRow("header only") << good.left(512);
    QTest::newRow("truncated") << good.left(good.size() / 2);
    QTest::newRow("garbage after header") << good.left(512) + QByteArray(4096, '\xA5');
    QByteArray badFat = good;
    // In a compound file header the list of FAT sectors starts at byte 76, four bytes per entry.
    // The value 0x7F7F7F7F is far beyond the end of this file.
    for (int i = 76; i < 80; ++i)  // the first FAT sector pointing nowhere
        badFat[i] = '\x7F';
    QTest::newRow("bad FAT") << badFat;
}

void TestXls::brokenFilesAreRefused()
{
    QFETCH(QByteArray, bytes);
    const QString path = Path(QStringLiteral("坏文件.xls"));
    QVERIFY(WriteBytes(path, bytes));
    // The list starts with one sheet, so finding it empty afterwards proves that a failed read
    // clears it and leaves no old data for the caller.
    QList<Sheet> sheets{Sheet{}};
    QString error;
    QVERIFY(!Workbook::ReadXls(path, sheets, error, true));
    QVERIFY2(error.contains(QStringLiteral("坏文件.xls")), qPrintable(error));
    QVERIFY(sheets.isEmpty());
    QList<Sheet> direct{Sheet{}};
    QString directError;
    QVERIFY(!Workbook::ReadXlsInProcess(path, direct, directError, true));
    // Both ways of reading must give the same message, so the detour through a child process may
    // not change or hide the reason.
    QCOMPARE(directError, error);
    QVERIFY(direct.isEmpty());

    // A file that cannot be read must not be rewritten either: its bytes stay the same and no
    // .orig copy is made.
    const Workbook::WriteBack back = Workbook::AddColumnXls(path, 1, {QStringLiteral("x")});
    QVERIFY(!back.ok);
    QCOMPARE(Bytes(path), bytes);
    QVERIFY(!QFile::exists(Path(QStringLiteral("坏文件.orig.xls"))));
}

void TestXls::passwordProtectedFileIsRefused()
{
    // A FILEPASS record after the globals' BOF, as Excel writes for a protected book.
    Biff8::Book book;
    book.Text(0, 0, QStringLiteral("secret"), Style::Plain);
    QByteArray stream;
    QString error;
    QVERIFY(book.Build(stream, error));
    // Four bytes of record header, type 0x002F and length 6, and six bytes of data make ten. The
    // explicit length is needed because of the zero bytes.
    const QByteArray filePass("\x2F\x00\x06\x00\x00\x00\x34\x12\x78\x56", 10);  // XOR obfuscation
    // A BIFF8 BOF record is 4 bytes of header and 16 of data, so offset 20 is directly behind it.
    stream.insert(20, filePass);
    // the sheet offsets move with it
    for (qsizetype at = 20 + filePass.size(); at + 4 <= stream.size();) {
        const quint16 type = quint8(stream[at]) | quint8(stream[at + 1]) << 8;
        const quint16 size = quint8(stream[at + 2]) | quint8(stream[at + 3]) << 8;
        // BOUNDSHEET starts with the position of its sheet in the stream, counted from the
        // beginning. The insertion moved the sheets back by 10 bytes, so an offset of 1000 has to
        // become 1010; left alone, the book would be broken as well as protected.
        if (type == 0x0085) {
            quint32 offset = 0;
            for (int i = 0; i < 4; ++i)
                offset |= quint32(quint8(stream[at + 4 + i])) << (8 * i);
            offset += quint32(filePass.size());
            for (int i = 0; i < 4; ++i)
                stream[at + 4 + i] = char((offset >> (8 * i)) & 0xFF);
        }
        // EOF ends the globals. The sheet's own records follow and hold no BOUNDSHEET entries to
        // adjust.
        if (type == 0x000A)
            break;
        at += 4 + size;
    }
    const QString path = Path(QStringLiteral("locked.xls"));
    QVERIFY(WriteBytes(path, Biff8::CompoundFile(stream)));
    QList<Sheet> sheets;
    QVERIFY(!Workbook::ReadXls(path, sheets, error));
    // The message must mention the password (密码), so that a refusal as a merely damaged file does
    // not pass.
    QVERIFY2(error.contains(QStringLiteral("密码")) && error.contains(QStringLiteral("locked.xls")), qPrintable(error));
}

void TestXls::readOnlyFolderIsReportedAndNothingChanges()
{
    const QString folder = Path(QStringLiteral("只读"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/名单.xls");
    auto w = Workbook::NewXlsWriter(path);
    w->Text(0, 0, QStringLiteral("原来的"));
    QString error;
    QVERIFY2(w->Save(error), qPrintable(error));
    const QByteArray before = Bytes(path);
    const auto readOnly = QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                          | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    // QTemporaryDir gives access to its owner alone. Other users need read and execute here to
    // reach the folder inside, or the attempts below would fail for the wrong reason.
    QVERIFY(QFile::setPermissions(m_dir->path(), readOnly | QFileDevice::WriteOwner));
    QVERIFY(QFile::setPermissions(folder, readOnly));
    {
        // Root is not held back by permission bits, so the attempts are made within this object's
        // scope. The block ends it before the permissions are restored and the results compared.
        AsOrdinaryUser user;
        auto again = Workbook::NewXlsWriter(path);
        again->Text(0, 0, QStringLiteral("新的"));
        QVERIFY(!again->Save(error));
        QVERIFY2(error.contains(QStringLiteral("名单.xls")) && error.contains(QStringLiteral("只读")), qPrintable(error));

        const Workbook::WriteBack back = Workbook::AddColumnXls(path, 1, {QStringLiteral("成功")});
        QVERIFY(!back.ok);
        QVERIFY2(back.error.contains(QStringLiteral("只读")), qPrintable(back.error));
    }
    // Without write permission on the folder the temporary directory could not be deleted later,
    // as removing a file needs write access to the folder that holds it.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(Bytes(path), before);
    // The old file is the sole entry: neither attempt may leave a temporary file or an .orig copy
    // behind.
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("名单.xls")});
}

// Runs without a display, but the read-only test needs a file system that honours Unix
// permissions.
QTEST_GUILESS_MAIN(TestXls)
#include "tst_xls.moc"
