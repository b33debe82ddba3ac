/*
 * Checks the .xlsx side of Workbook in both directions: workbooks written here are read back by
 * ReadXlsx and by openpyxl, and packages made by openpyxl or assembled from raw XML are read by
 * ReadXlsx. The XML helpers feed Package, whose parts WriteZip turns into a file; Dump then
 * flattens a sheet read from it into lines that can be compared with a list. AddColumnXlsx is
 * tested on what it adds and on what it must leave as it was, by comparing package entries or file
 * bytes before and after. The tests work in a temporary directory that is replaced before each
 * test function and data row, so no file carries over between them. Where Python has no openpyxl,
 * the tests built on it are skipped and the rest still run.
 */
#include "platform/Workbook.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <zip.h>

using Workbook::Cell;
using Workbook::Sheet;

namespace {

// An absolute path, so the probe in HaveOpenpyxl and the scripts run by Python use the same
// interpreter whatever PATH holds.
const QString kPython = QStringLiteral("/usr/bin/python3");

bool HaveOpenpyxl()
{
    // The lambda runs once per process and its answer is kept, so Python is started for the probe
    // a single time. An interpreter that cannot be started makes waitForFinished return false,
    // which counts as having no openpyxl.
    static const bool have = [] {
        QProcess p;
        p.start(kPython, {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
        return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }();
    return have;
}

// This has to be a macro: QSKIP returns from the function it stands in, so inside a helper
// function it would leave only the helper and the test would go on. The do/while makes it one
// statement that takes a semicolon.
#define REQUIRE_OPENPYXL()                                          \
    do {                                                            \
        if (!HaveOpenpyxl())                                        \
            QSKIP("/usr/bin/python3 has no openpyxl");              \
    } while (false)

// Runs a Python script with arguments; its standard output, or a failed check.
bool Python(const char* script, const QStringList& args, QByteArray& out)
{
    QProcess p;
    // With -c, sys.argv[0] is "-c" itself, so the first entry of args reaches the script as
    // sys.argv[1].
    p.start(kPython, QStringList{QStringLiteral("-c"), QString::fromUtf8(script)} + args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        // The Python traceback goes to the test log, as the caller sees no more than false. The
        // out argument keeps its former value in that case.
        qWarning().noquote() << p.readAllStandardError();
        return false;
    }
    out = p.readAllStandardOutput();
    return true;
}

using Parts = QList<std::pair<QString, QByteArray>>;

bool WriteZip(const QString& path, const Parts& parts)
{
    // Starts from no file at all, so entries of an earlier archive under the same name cannot end
    // up in the new one.
    QFile::remove(path);
    int code = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!z)
        return false;
    for (const auto& [name, bytes] : parts) {
        // The last argument 0 means libzip neither copies nor frees the buffer. It reads the bytes
        // only in zip_close, so parts must stay alive and unchanged until then, which the
        // reference held by the caller ensures.
        zip_source_t* s = zip_source_buffer(z, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        if (!s || zip_file_add(z, name.toUtf8().constData(), s, ZIP_FL_ENC_UTF_8) < 0) {
            // zip_file_add takes over the source only when it succeeds; after a failure it still
            // belongs to this function. The discard then drops the archive without writing
            // anything.
            zip_source_free(s);
            zip_discard(z);
            return false;
        }
    }
    // The data is compressed and written here and not in the loop, so this result decides whether
    // the file exists.
    return zip_close(z) == 0;
}

// Every entry of a package, uncompressed.
QMap<QString, QByteArray> Entries(const QString& path)
{
    // A package that cannot be opened gives an empty map, which is why a caller should check for a
    // part it expects before comparing two maps.
    QMap<QString, QByteArray> out;
    int code = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!z)
        return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(z, zip_uint64_t(i), 0, &st);
        // The buffer is sized from the uncompressed length in the entry's stat, so one read can
        // fill it. Comparing uncompressed bytes makes two packages equal even if they were
        // compressed differently.
        QByteArray bytes(qsizetype(st.size), '\0');
        zip_file_t* f = zip_fopen_index(z, zip_uint64_t(i), 0);
        if (f) {
            zip_fread(f, bytes.data(), st.size);
            zip_fclose(f);
        }
        // The name belongs to the archive and is gone after zip_discard, so it is copied into a
        // QString now. The map sorts by name, which makes keys() comparable whatever the order of
        // entries in the package.
        out.insert(QString::fromUtf8(st.name), bytes);
    }
    zip_discard(z);
    return out;
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    // A missing or unreadable file gives the same empty array as an empty one.
    // addColumnLeavesFileWhenItCannot therefore counts the files in the directory as well.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The overrides name the parts that Package puts in, with the same paths; a part renamed there has
// to be renamed here too.
const QByteArray kContentTypes = R"(<?xml version="1.0" encoding="UTF-8"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/><Override PartName="/xl/worksheets/sheet2.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/><Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/><Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/></Types>)";

const QByteArray kRootRels = R"(<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)";

// As LibreOffice Calc writes them: the workbook's relations point at the
// sheets, styles and shared strings; the first sheet listed is sheet2.xml.
QByteArray WorkbookXml(const QByteArray& workbookPr = "<workbookPr/>")
{
    // The names are tied to files through r:id: "图书" has rId3, which kWorkbookRels resolves to
    // sheet2.xml, and "Other" has rId2, which leads to sheet1.xml. A reader that went by file
    // number or by rId order would return the sheets the wrong way round. The workbookPr argument
    // lets readsDates switch on the 1904 date system or leave the element out.
    return R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
           + workbookPr
           + R"(<sheets><sheet name="图书" sheetId="1" state="visible" r:id="rId3"/><sheet name="Other" sheetId="2" state="visible" r:id="rId2"/></sheets></workbook>)";
}

// The two worksheet targets differ in form on purpose of coverage: "/xl/worksheets/sheet1.xml"
// starts at the package root, while "worksheets/sheet2.xml" is relative to the folder of
// workbook.xml. Both have to resolve to a part of the package.
const QByteArray kWorkbookRels = R"(<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="/xl/worksheets/sheet1.xml"/><Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet2.xml"/><Relationship Id="rId4" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/></Relationships>)";

// The cellXfs list already holds one General format at index 0, so the first xf passed in is what
// a cell selects with s="1", the second with s="2" and so on. The numFmts argument is either a
// whole numFmts element or empty.
QByteArray StylesXml(const QByteArray& numFmts, const QByteArray& xfs)
{
    return R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
           + numFmts
           + R"(<fonts count="1"><font><sz val="10"/><name val="宋体"/><family val="2"/></font></fonts><fills count="1"><fill><patternFill patternType="none"/></fill></fills><borders count="1"><border/></borders><cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs><cellXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>)"
           + xfs + R"(</cellXfs><cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles></styleSheet>)";
}

// The sheetData argument is pasted in unchecked, which lets the refusal tests pass broken XML, and
// passing {} leaves the sheet without any sheetData element.
QByteArray SheetXml(const QByteArray& sheetData, const QByteArray& before = {})
{
    return R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
           + before + sheetData + R"(<pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3"/></worksheet>)";
}

// The content of sheet1.xml, the sheet listed second. A1 takes shared string 0, "书号", and B1 is a
// formula with its result 3 stored beside it, so every package from Package needs a shared string
// table with at least one entry.
const QByteArray kOtherSheet = SheetXml(R"(<sheetData><row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1"><f>SUM(1,2)</f><v>3</v></c></row></sheetData>)");

// The sheet under test goes into sheet2.xml because the workbook lists that one first, so a test
// finds it as sheets[0].
Parts Package(const QByteArray& firstSheet, const QByteArray& styles, const QByteArray& sharedStrings,
              const QByteArray& workbook = WorkbookXml())
{
    return {{QStringLiteral("[Content_Types].xml"), kContentTypes},
            {QStringLiteral("_rels/.rels"), kRootRels},
            {QStringLiteral("xl/workbook.xml"), workbook},
            {QStringLiteral("xl/_rels/workbook.xml.rels"), kWorkbookRels},
            {QStringLiteral("xl/styles.xml"), styles},
            {QStringLiteral("xl/sharedStrings.xml"), sharedStrings},
            {QStringLiteral("xl/worksheets/sheet1.xml"), kOtherSheet},
            {QStringLiteral("xl/worksheets/sheet2.xml"), firstSheet}};
}

// Four entries, so valid indexes are 0 to 3. Entry 1 is split into two formatted runs that must be
// joined to "红楼梦 " with its trailing space kept, entry 2 has leading zeros that a conversion to a
// number would lose, and entry 3 carries a phonetic reading that must not be added to "漢字".
const QByteArray kStrings = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="4" uniqueCount="4"><si><t>书号</t></si><si><r><rPr><b/></rPr><t>红楼</t></r><r><t xml:space="preserve">梦 </t></r></si><si><t>00123</t></si><si><t>漢字</t><rPh sb="0" eb="2"><t>かんじ</t></rPh></si></sst>)";

// Sheet::At lives with the dispatch, which links in the .xls side as well.
const Cell& At(const Sheet& sheet, int row, int column)
{
    // Rows may differ in length, so the column is checked against its own row. Anything outside
    // shares this one empty cell, which lives for the whole run; a reference to a real cell is
    // valid only as long as the sheet is.
    static const Cell empty;
    if (row < 0 || row >= sheet.rows.size() || column < 0 || column >= sheet.rows.at(row).size())
        return empty;
    return sheet.rows.at(row).at(column);
}

// The cells of a sheet as "A1=text" / "B2#3.5" lines, for comparisons.
QStringList Dump(const Sheet& sheet)
{
    // Walks row by row and then column by column, so expected lists must be in that order. Empty
    // cells give no line, and the character after the address tells the types apart: text "3" is
    // "A1=3" but the number is "A1#3".
    QStringList out;
    for (int r = 0; r < sheet.rows.size(); ++r) {
        for (int c = 0; c < sheet.rows.at(r).size(); ++c) {
            const Cell& cell = sheet.rows.at(r).at(c);
            // The column is a single letter counted from A, so Dump suits sheets that end at
            // column Z or before; indexes are zero-based, so row 3 and column 3 become "D4".
            const QString at = QStringLiteral("%1%2").arg(QChar(u'A' + c)).arg(r + 1);
            switch (cell.type) {
            case Cell::Type::Empty: break;
            case Cell::Type::Text: out << at + u'=' + cell.text; break;
            // With 17 significant digits a double shows its rounding, 0.1 as 0.10000000000000001,
            // so the expected lists hold values that are exact in binary, such as 2.5. A 13-digit
            // number still prints without an exponent.
            case Cell::Type::Number: out << at + u'#' + QString::number(cell.number, 'g', 17); break;
            case Cell::Type::Boolean: out << at + u'?' + QString::number(cell.number); break;
            case Cell::Type::Error: out << at + u'!' + cell.text; break;
            }
        }
    }
    return out;
}

} // namespace

// The fixture for all tests. Qt Test calls a slot named like a test plus _data to fill its table,
// then runs the test once per row, with init() before each run.
class TestXlsx : public QObject {
    Q_OBJECT
private slots:
    // Assigning the new directory destroys the old one, and QTemporaryDir removes its files when
    // destroyed.
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }

    void writerRoundTrip();
    void openpyxlReadsOurFile();
    void readsOfficeSuitePackage();
    void readsDates_data();
    void readsDates();
    void readsOpenpyxlFile();
    void refusesBadFiles_data();
    void refusesBadFiles();
    void writerSaveFailures_data();
    void writerSaveFailures();
    void emptyWorkbookGetsASheet();
    void addColumnKeepsEveryOtherPart();
    void addColumnIntoUnusualSheets_data();
    void addColumnIntoUnusualSheets();
    void addColumnLeavesFileWhenItCannot_data();
    void addColumnLeavesFileWhenItCannot();

private:
    QString Path(const QString& name) const { return m_dir->filePath(name); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {

// A leading or paired apostrophe is easily doubled by quoting code; the text has to come back with
// exactly these.
const QString kApostrophe = QStringLiteral("O'Brien's '书'");
// Without xml:space="preserve" or an equal measure, spaces at the ends of a text may be lost on
// the way through XML.
const QString kSpaces = QStringLiteral("  前后空格 ");
// Combines the characters XML must escape with a line break and "_x0041_", which in this format is
// also the escape for the letter A. The writer has to escape it so that it returns as seven
// characters and not as "A".
const QString kSpecial = QStringLiteral("a&b <c> \"d\" _x0041_\n第二行");

// The same workbook for the round trip and for openpyxl.
bool WriteSample(const QString& path, QString& error)
{
    // Text and Number take zero-based rows and columns and write to the sheet added last, so the
    // order of the calls decides which sheet a cell lands on. Neither call is checked here;
    // failures come out of Save.
    auto w = Workbook::NewXlsxWriter(path);
    w->AddSheet(QStringLiteral("借阅记录"));
    w->Text(0, 0, QStringLiteral("书号"), Workbook::Style::Header);
    w->Text(0, 1, QStringLiteral("书名"), Workbook::Style::Header);
    w->Text(0, 2, QStringLiteral("价格"), Workbook::Style::Header);
    w->Number(1, 0, 9787111111111.0);
    w->Text(1, 1, QStringLiteral("红楼梦（上）"));
    w->Number(1, 2, 12.34);
    w->Text(2, 1, kApostrophe, Workbook::Style::Mark);
    w->Number(2, 2, -0.000125);
    w->Text(4, 0, kSpaces);
    w->Text(3, 3, kSpecial);  // rows in any order
    w->AddSheet(QStringLiteral("a/b:c*?[x]")); // not a valid Excel name as it stands
    w->Text(0, 0, QStringLiteral("第二页"));
    w->AddSheet(QStringLiteral("借阅记录"));  // the same name again
    w->Number(2, 1, 7);
    return w->Save(error);
}

} // namespace

void TestXlsx::writerRoundTrip()
{
    const QString path = Path(QStringLiteral("导出.xlsx"));
    QString error;
    QVERIFY2(WriteSample(path, error), qPrintable(error));
    // Hidden files are listed too, so a temporary file left behind by Save would fail this.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("导出.xlsx")});

    QList<Sheet> sheets;
    // The last argument asks for all sheets; without it just the first listed one is returned.
    QVERIFY2(Workbook::ReadXlsx(path, sheets, error, true), qPrintable(error));
    QCOMPARE(sheets.size(), 3);
    QCOMPARE(sheets[0].name, QStringLiteral("借阅记录"));
    // Each of the six characters / : * ? [ ] is replaced by an underscore, so the name keeps its
    // length of ten.
    QCOMPARE(sheets[1].name, QStringLiteral("a_b_c___x_"));
    // Two sheets may not share a name, so the second one has to be renamed; the test leaves open
    // how.
    QVERIFY(sheets[2].name != sheets[0].name);
    const Sheet& s = sheets[0];
    // The counts reach to the last cell used: row index 4 gives 5 rows and column index 3 gives 4
    // columns.
    QCOMPARE(s.rowCount, 5);
    QCOMPARE(s.columnCount, 4);
    QCOMPARE(At(s, 0, 0).text, QStringLiteral("书号"));
    QCOMPARE(At(s, 1, 0).type, Cell::Type::Number);
    QCOMPARE(QString::number(At(s, 1, 0).number, 'f', 0), QStringLiteral("9787111111111"));
    QCOMPARE(At(s, 1, 1).text, QStringLiteral("红楼梦（上）"));
    QCOMPARE(At(s, 1, 2).number, 12.34);
    QCOMPARE(At(s, 2, 1).text, kApostrophe);  // written once, read once
    QCOMPARE(At(s, 2, 2).number, -0.000125);
    QCOMPARE(At(s, 3, 3).text, kSpecial);
    QCOMPARE(At(s, 4, 0).text, kSpaces);
    // The first of these lies inside the used range but was not written, the second far outside
    // it; both must read as Empty.
    QCOMPARE(At(s, 3, 0).type, Cell::Type::Empty);
    QCOMPARE(At(s, 99, 99).type, Cell::Type::Empty);
    QCOMPARE(At(sheets[1], 0, 0).text, QStringLiteral("第二页"));
    QCOMPARE(At(sheets[2], 2, 1).number, 7.0);

    // only the first sheet unless asked for all
    QVERIFY(Workbook::ReadXlsx(path, sheets, error));
    // The list held three sheets from the call before, so one sheet now also shows that the reader
    // replaces the list and does not append to it.
    QCOMPARE(sheets.size(), 1);
    QVERIFY(Workbook::ReadXlsxBytes(ReadAll(path), sheets, error));
    QCOMPARE(At(sheets[0], 2, 1).text, kApostrophe);
}

void TestXlsx::openpyxlReadsOurFile()
{
    REQUIRE_OPENPYXL();
    const QString path = Path(QStringLiteral("out.xlsx"));
    QString error;
    QVERIFY2(WriteSample(path, error), qPrintable(error));
    QByteArray out;
    // openpyxl is an independent reader, which catches errors that the writer and reader here
    // might share. The rgb helper gives None for a colour that has no ARGB string, as json.dumps
    // could not write out such an object.
    QVERIFY(Python(R"py(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
def rgb(color):
    return color.rgb if color is not None and isinstance(color.rgb, str) else None
def style(c):
    return {"v": c.value, "b": bool(c.font.b), "color": rgb(c.font.color), "fill": c.fill.fill_type,
            "fg": rgb(c.fill.fgColor)}
print(json.dumps({"names": wb.sheetnames, "A1": style(ws["A1"]), "C1": style(ws["C1"]), "A2": ws["A2"].value,
                  "B3": style(ws["B3"]), "B2": style(ws["B2"]), "D4": ws["D4"].value, "A5": ws["A5"].value}))
)py", {path}, out));
    const QJsonObject o = QJsonDocument::fromJson(out).object();
    QCOMPARE(o["names"].toArray().first().toString(), QStringLiteral("借阅记录"));
    for (const char* header : {"A1", "C1"}) {
        const QJsonObject h = o[QLatin1String(header)].toObject();
        QVERIFY(h["b"].toBool());
        QCOMPARE(h["fill"].toString(), QStringLiteral("solid"));
        // openpyxl gives colours as alpha, red, green, blue, so this is opaque grey; the mark
        // below is opaque red in the same order.
        QCOMPARE(h["fg"].toString(), QStringLiteral("FFC0C0C0"));
    }
    QCOMPARE(o["A1"].toObject()["v"].toString(), QStringLiteral("书号"));
    QCOMPARE(QString::number(o["A2"].toDouble(), 'f', 0), QStringLiteral("9787111111111"));
    const QJsonObject mark = o["B3"].toObject();
    QCOMPARE(mark["v"].toString(), kApostrophe);
    QVERIFY(mark["b"].toBool());
    QCOMPARE(mark["color"].toString(), QStringLiteral("FFFF0000"));
    const QJsonObject plain = o["B2"].toObject();
    QVERIFY(!plain["b"].toBool());
    // A cell without a fill has None there, which JSON carries as null. A key missing from the
    // output would be undefined instead and fail this check.
    QVERIFY(plain["fill"].isNull());
    QCOMPARE(o["D4"].toString(), kSpecial);
    QCOMPARE(o["A5"].toString(), kSpaces);
}

void TestXlsx::readsOfficeSuitePackage()
{
    // number formats: 1 date, 2 custom date-time, 3 text "@", 4 a unit in
    // quotes, 5 a colour in brackets
    const QByteArray styles = StylesXml(
        R"(<numFmts count="3"><numFmt numFmtId="164" formatCode="yyyy\-mm\-dd\ hh:mm:ss"/><numFmt numFmtId="165" formatCode="0.00&quot;m&quot;"/><numFmt numFmtId="166" formatCode="[Red]0.00"/></numFmts>)",
        R"(<xf numFmtId="14" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/><xf numFmtId="164" fontId="0" fillId="0" borderId="0" xfId="0"/><xf numFmtId="49" fontId="0" fillId="0" borderId="0" xfId="0"/><xf numFmtId="165" fontId="0" fillId="0" borderId="0" xfId="0"/><xf numFmtId="166" fontId="0" fillId="0" borderId="0" xfId="0"/>)");
    // no <row> for the empty third row; D4 and E4 say nowhere where they are
    const QByteArray sheet = SheetXml(R"(<sheetData>
<row r="1" spans="1:6"><c r="A1" t="s"><v>0</v></c><c r="F1" t="s"><v>3</v></c></row>
<row r="2"><c r="A2"><v>9787111111111</v></c><c r="B2" t="s"><v>1</v></c><c r="C2" s="1"><v>45292</v></c><c r="D2" s="2"><v>45292.5</v></c><c r="E2"><f>1+2</f><v>3</v></c><c r="F2" s="3" t="s"><v>2</v></c></row>
<row r="4"><c r="A4" t="str"><f>"合"&amp;"计"</f><v>合计</v></c><c r="B4" t="b"><v>1</v></c><c r="C4" t="e"><f>1/0</f><v>#DIV/0!</v></c><c t="inlineStr"><is><t>O'Neil &amp; Co</t></is></c><c s="4"><v>7</v></c><c r="F4" s="5"><v>2.5</v></c><c r="G4" s="1"/><c r="H4"><f>A1</f></c></row>
</sheetData>)");
    const QString path = Path(QStringLiteral("calc.xlsx"));
    QVERIFY(WriteZip(path, Package(sheet, styles, kStrings)));

    QList<Sheet> sheets;
    QString error;
    QVERIFY2(Workbook::ReadXlsx(path, sheets, error, true), qPrintable(error));
    QCOMPARE(sheets.size(), 2);
    QCOMPARE(sheets[0].name, QStringLiteral("图书"));
    // The cell after C4 has no reference and so is D4, the next one E4, until F4 states its own
    // place. The quoted "m" of style 4 is no month or minute and the "d" in [Red] is no day, so E4
    // and F4 stay numbers, while 45292.5 in D2 gives noon. G4 has a style but no value and H4 a
    // formula without a stored result, so neither gives a line.
    QCOMPARE(Dump(sheets[0]), (QStringList{
        QStringLiteral("A1=书号"), QStringLiteral("F1=漢字"),
        QStringLiteral("A2#9787111111111"), QStringLiteral("B2=红楼梦 "), QStringLiteral("C2=2024-01-01"),
        QStringLiteral("D2=2024-01-01 12:00:00"), QStringLiteral("E2#3"), QStringLiteral("F2=00123"),
        QStringLiteral("A4=合计"), QStringLiteral("B4?1"), QStringLiteral("C4!#DIV/0!"),
        QStringLiteral("D4=O'Neil & Co"), QStringLiteral("E4#7"), QStringLiteral("F4#2.5")}));
    // Row 3 has no element but still counts, as the last row used is number 4.
    QCOMPARE(sheets[0].rowCount, 4);
    QCOMPARE(sheets[0].columnCount, 6);  // G4 and H4 hold nothing
    QCOMPARE(sheets[1].name, QStringLiteral("Other"));
    QCOMPARE(Dump(sheets[1]), (QStringList{QStringLiteral("A1=书号"), QStringLiteral("B1#3")}));
}

void TestXlsx::readsDates_data()
{
    QTest::addColumn<bool>("date1904");
    QTest::addColumn<QString>("format");  // a built-in id, or a format code
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("expected");  // "#…" a number

    QTest::newRow("date") << false << "14" << "45292" << "2024-01-01";
    QTest::newRow("date and time") << false << "22" << "45292.75" << "2024-01-01 18:00:00";
    // The serial is about 86 microseconds short of midnight. Rounded to a whole second it becomes
    // midnight of the next day, and the expected text then shows no time although the format has
    // one.
    QTest::newRow("a second before midnight rounds up") << false << "22" << "45292.999999999" << "2024-01-02";
    QTest::newRow("1900-01-01") << false << "14" << "1" << "1900-01-01";
    QTest::newRow("before the false leap day") << false << "14" << "59" << "1900-02-28";
    // Excel counts a 29 February 1900 that did not exist. Serials up to 59 therefore count from
    // 1899-12-31, those from 61 on count from 1899-12-30, and 60 belongs to no real date, so it
    // cannot come from ordinary date arithmetic.
    QTest::newRow("the false leap day") << false << "14" << "60" << "1900-02-29";
    QTest::newRow("after it") << false << "14" << "61" << "1900-03-01";
    // The 1904 system starts 1462 days later: 43830 + 1462 = 45292, the serial of the same day in
    // the first row. It has no false leap day, and its serial 0 is a valid date.
    QTest::newRow("1904 system") << true << "14" << "43830" << "2024-01-01";
    QTest::newRow("1904 system start") << true << "14" << "0" << "1904-01-01";
    // Built-in ids have no format code in the styles part, so the reader has to know by itself
    // that 31 is a date. 45352 is 60 days after 45292, past the real leap day of 2024.
    QTest::newRow("chinese built-in") << false << "31" << "45352" << "2024-03-01";
    // The quotes are written as &quot; because the format is pasted as it is into an XML
    // attribute.
    QTest::newRow("chinese custom") << false << "yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;" << "45352" << "2024-03-01";
    QTest::newRow("locale in brackets") << false << "[$-804]yyyy/m/d\\ h:mm" << "45352.25" << "2024-03-01 06:00:00";
    QTest::newRow("general") << false << "0" << "45292" << "#45292";
    QTest::newRow("text format") << false << "49" << "45292" << "#45292";
    // From here on the formats contain a date letter that is quoted, escaped with a backslash, or
    // part of a colour name, and none of these may turn the number into a date.
    QTest::newRow("unit in quotes") << false << "0.0&quot; d&quot;" << "3.5" << "#3.5";
    QTest::newRow("escaped letter") << false << "0\\h" << "3" << "#3";
    QTest::newRow("colour") << false << "[Red]#,##0" << "12" << "#12";
    // The last date Excel knows, 9999-12-31, is serial 2958465, so 3000000 is kept as a number and
    // not refused.
    QTest::newRow("beyond year 9999 stays a number") << false << "14" << "3000000" << "#3000000";
}

void TestXlsx::readsDates()
{
    QFETCH(bool, date1904);
    QFETCH(QString, format);
    QFETCH(QString, serial);
    QFETCH(QString, expected);
    bool builtin = false;
    // A format that is an integer as a whole is a built-in id; anything else, "0\\h" included,
    // fails the conversion and is declared as custom format 170.
    const int id = format.toInt(&builtin);
    const QByteArray numFmts = builtin ? QByteArray()
                                       : R"(<numFmts count="1"><numFmt numFmtId="170" formatCode=")" + format.toUtf8() + R"("/></numFmts>)";
    const QByteArray styles = StylesXml(numFmts, R"(<xf numFmtId=")" + QByteArray::number(builtin ? id : 170)
                                                     + R"(" fontId="0" fillId="0" borderId="0" xfId="0"/>)");
    // The cell uses s="1", the format just added, since index 0 is the General one of StylesXml.
    // It sits in B1, hence column 1 in the lookup below.
    const QByteArray sheet = SheetXml(R"(<sheetData><row r="1"><c r="B1" s="1"><v>)" + serial.toUtf8() + "</v></c></row></sheetData>");
    // Without the 1904 system the workbookPr element is left out completely, so the 1900 system
    // has to be the default.
    const Parts parts = Package(sheet, styles, kStrings, WorkbookXml(date1904 ? R"(<workbookPr date1904="true"/>)" : ""));
    const QString path = Path(QStringLiteral("d.xlsx"));
    QVERIFY(WriteZip(path, parts));
    QList<Sheet> sheets;
    QString error;
    QVERIFY2(Workbook::ReadXlsx(path, sheets, error), qPrintable(error));
    const Cell& cell = At(sheets[0], 0, 1);
    if (expected.startsWith(u'#')) {
        QCOMPARE(cell.type, Cell::Type::Number);
        QCOMPARE(cell.number, expected.mid(1).toDouble());
    } else {
        QCOMPARE(cell.type, Cell::Type::Text);
        QCOMPARE(cell.text, expected);
    }
}

void TestXlsx::readsOpenpyxlFile()
{
    REQUIRE_OPENPYXL();
    const QString path = Path(QStringLiteral("openpyxl.xlsx"));
    QByteArray out;
    QVERIFY(Python(R"py(
import datetime, sys, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "会员"
ws.append(["编号", "姓名", "生日", "登记", "余额", "停用"])
ws.append(["00123", "张三", datetime.date(1990, 5, 17), datetime.datetime(2024, 3, 5, 14, 30, 15), 12.5, False])
ws["A2"].number_format = "@"
ws.append([9787111111111, "李四 & 王五", None, None, -3, True])
ws.cell(row=6, column=8, value="远处")
other = wb.create_sheet("第二页")
other["B2"] = 1
wb.move_sheet(other, offset=-1)  # now listed first
wb.active = 1
wb.save(sys.argv[1])
)py", {path}, out));
    QList<Sheet> sheets;
    QString error;
    QVERIFY2(Workbook::ReadXlsx(path, sheets, error, true), qPrintable(error));
    QCOMPARE(sheets.size(), 2);
    QCOMPARE(sheets[0].name, QStringLiteral("第二页"));  // the first listed, not the active one
    QCOMPARE(Dump(sheets[0]), QStringList{QStringLiteral("B2#1")});
    // C3 and D3 were None and give no line. The false in F2 does, as "?0", because an empty cell
    // and a false one are different things. D2 keeps its seconds although they are stored as a
    // fraction of a day.
    QCOMPARE(Dump(sheets[1]), (QStringList{
        QStringLiteral("A1=编号"), QStringLiteral("B1=姓名"), QStringLiteral("C1=生日"), QStringLiteral("D1=登记"),
        QStringLiteral("E1=余额"), QStringLiteral("F1=停用"),
        QStringLiteral("A2=00123"), QStringLiteral("B2=张三"), QStringLiteral("C2=1990-05-17"),
        QStringLiteral("D2=2024-03-05 14:30:15"), QStringLiteral("E2#12.5"), QStringLiteral("F2?0"),
        QStringLiteral("A3#9787111111111"), QStringLiteral("B3=李四 & 王五"), QStringLiteral("E3#-3"),
        QStringLiteral("F3?1"), QStringLiteral("H6=远处")}));
    // Rows 4 and 5 are empty; the counts come from the distant cell H6.
    QCOMPARE(sheets[1].rowCount, 6);
    QCOMPARE(sheets[1].columnCount, 8);
}

void TestXlsx::refusesBadFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray styles = StylesXml({}, {});
    // Gives the bytes and not the path, because init() replaces the directory before the row is
    // used.
    const auto zipped = [this](const Parts& parts) {
        const QString path = Path(QStringLiteral("src.zip"));
        if (!WriteZip(path, parts))
            return QByteArray();
        return ReadAll(path);
    };
    const auto withSheet = [&](const QByteArray& sheetData) {
        return zipped(Package(SheetXml(sheetData), styles, kStrings));
    };
    // The one valid workbook here, needed whole so that the truncated rows fail because of the cut
    // and nothing else.
    const QByteArray good = withSheet(R"(<sheetData><row r="1"><c r="A1"><v>1</v></c></row></sheetData>)");

    QTest::newRow("empty") << QByteArray();
    // Begins with the signature of a zip entry, so looking at the first bytes alone would accept
    // it. The space after \x04 also ends the hex escape in the literal.
    QTest::newRow("garbage") << QByteArray("PK\x03\x04 this is not really a zip file at all");
    QTest::newRow("a text file") << QByteArray("书号,书名\n9787111111111,红楼梦\n");
    QTest::newRow("truncated") << good.left(good.size() / 2);
    // A zip is read from the record at its end, so even one missing byte makes the directory of
    // entries unusable.
    QTest::newRow("last byte missing") << good.left(good.size() - 1);
    QTest::newRow("zip without workbook") << zipped({{QStringLiteral("readme.txt"), "hello"}});
    QTest::newRow("workbook not xml") << zipped(Package(SheetXml({}), styles, kStrings, "<workbook><sheets>"));
    QTest::newRow("no sheets") << zipped(Package(SheetXml({}), styles, kStrings, "<workbook/>"));
    // The relations end at rId4, so rId9 leads nowhere.
    QTest::newRow("sheet without relation")
        << zipped(Package(SheetXml({}), styles, kStrings,
                          R"(<workbook xmlns:r="r"><sheets><sheet name="x" sheetId="1" r:id="rId9"/></sheets></workbook>)"));
    // A sheet has 1048576 rows, numbered from 1, so this is the first number too large, and row 0
    // below is the first too small.
    QTest::newRow("row past the last") << withSheet(R"(<sheetData><row r="1048577"><c><v>1</v></c></row></sheetData>)");
    QTest::newRow("row zero") << withSheet(R"(<sheetData><row r="0"><c><v>1</v></c></row></sheetData>)");
    // XFE is column 24 * 676 + 6 * 26 + 5 = 16385, one past the last column XFD.
    QTest::newRow("column past the last") << withSheet(R"(<sheetData><row r="1"><c r="XFE1"><v>1</v></c></row></sheetData>)");
    // The digits overflow a signed 64-bit integer, so the row must be caught while it is parsed;
    // checking the range afterwards could see a wrapped value.
    QTest::newRow("huge reference") << withSheet(R"(<sheetData><row r="1"><c r="A99999999999999999999"><v>1</v></c></row></sheetData>)");
    QTest::newRow("reference without row") << withSheet(R"(<sheetData><row r="1"><c r="AB"><v>1</v></c></row></sheetData>)");
    // kStrings ends at index 3, so 4 is the first index out of range.
    QTest::newRow("shared text that is not there") << withSheet(R"(<sheetData><row r="1"><c r="A1" t="s"><v>4</v></c></row></sheetData>)");
    QTest::newRow("negative shared text") << withSheet(R"(<sheetData><row r="1"><c r="A1" t="s"><v>-1</v></c></row></sheetData>)");
    QTest::newRow("not a number") << withSheet(R"(<sheetData><row r="1"><c r="A1"><v>abc</v></c></row></sheetData>)");
    QTest::newRow("sheet xml broken") << withSheet(R"(<sheetData><row r="1"><c r="A1"><v>1</c></row></sheetData>)");
    // The entities expand to 10 * 10 * 10 = 1000 characters, too few to be refused for their size.
    // The part is passed without SheetXml because a DOCTYPE must come before the root element.
    QTest::newRow("entity expansion") << zipped(Package(
        R"(<?xml version="1.0"?><!DOCTYPE w [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;"><!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;">]><worksheet><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>&c;</t></is></c></row></sheetData></worksheet>)",
        styles, kStrings));
    QByteArray deep = "<worksheet><sheetData>";
    // The rows are opened inside each other and not closed. A parser that recursed for each level
    // could run out of stack, so the file has to be refused before that.
    deep += QByteArray("<row>").repeated(100000);
    QTest::newRow("deep nesting") << withSheet(deep);
    // a cell in the last column of every row would need terabytes as a grid
    QByteArray wide = "<sheetData>";
    // Just 5000 cells are stored, but filling each row up to XFD would take 5000 * 16384 =
    // 81,920,000 grid cells. The limit therefore has to count the grid and not the cells in the
    // file.
    for (int r = 1; r <= 5000; ++r)
        wide += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"XFD" + QByteArray::number(r) + "\"><v>1</v></c></row>";
    QTest::newRow("too many cells") << withSheet(wide + "</sheetData>");
    // 300 MB of blanks inflate from a few hundred kilobytes
    QByteArray bomb = SheetXml("<sheetData/>");
    // 300 << 20 is 314,572,800 bytes. White space is legal between elements, so the XML stays well
    // formed and its size is what is wrong with it.
    bomb.insert(bomb.indexOf("<sheetData"), QByteArray(300 << 20, ' '));
    QTest::newRow("part too large") << zipped(Package(bomb, styles, kStrings));
}

void TestXlsx::refusesBadFiles()
{
    QFETCH(QByteArray, bytes);
    // Starts with one sheet in the list, so the check for an empty list proves that a failed read
    // clears it.
    QList<Sheet> sheets{Sheet{}};
    QString error;
    QVERIFY(!Workbook::ReadXlsxBytes(bytes, sheets, error));
    QVERIFY(sheets.isEmpty());
    QVERIFY(error.startsWith(QStringLiteral("数据不是有效的Excel文件：")));

    const QString path = Path(QStringLiteral("坏文件.xlsx"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    QVERIFY(!Workbook::ReadXlsx(path, sheets, error));
    // The same refusal read from a file names the file without its folder; the bytes above have no
    // name, so their message starts differently.
    QVERIFY2(error.startsWith(QStringLiteral("文件[坏文件.xlsx]不是有效的Excel文件：")), qPrintable(error));
    // Something must follow the fixed beginning, so the user also learns what is wrong.
    QVERIFY(error.size() > QStringLiteral("文件[坏文件.xlsx]不是有效的Excel文件：").size());
}

void TestXlsx::writerSaveFailures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("says");
    QTest::newRow("path is a folder") << "folder.xlsx" << 0 << "文件夹";
    QTest::newRow("folder missing") << "missing/out.xlsx" << 0 << "文件夹不存在";
    // Rows are zero-based here, so 1048576 is the row Excel would number 1048577, the first one
    // outside the sheet.
    QTest::newRow("row past the last") << "out.xlsx" << 1048576 << "超出了Excel表格的范围";
    QTest::newRow("negative row") << "out.xlsx" << -1 << "超出了Excel表格的范围";
}

void TestXlsx::writerSaveFailures()
{
    QFETCH(QString, name);
    QFETCH(int, row);
    QFETCH(QString, says);
    // Made for every row but in the way only of the one that saves to this name. It is a folder,
    // so the listing of files at the end does not include it.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder.xlsx")));
    const QString path = Path(name);
    auto w = Workbook::NewXlsxWriter(path);
    w->AddSheet(QStringLiteral("s"));
    // A row out of range is reported by Save and not at this call, so code that fills a workbook
    // has a single place to check.
    w->Text(row, 0, QStringLiteral("x"));
    QString error;
    QVERIFY(!w->Save(error));
    QVERIFY2(error.contains(path) && error.contains(says), qPrintable(error));
    // Neither a partial workbook nor a hidden temporary file may remain after a failed save.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestXlsx::emptyWorkbookGetsASheet()
{
    const QString path = Path(QStringLiteral("empty.xlsx"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    // Content that is not a workbook, so the read below succeeds only if Save replaced the file as
    // a whole.
    old.write("an older file of that name");
    old.close();
    QString error;
    QVERIFY2(Workbook::NewXlsxWriter(path)->Save(error), qPrintable(error));
    QList<Sheet> sheets;
    QVERIFY2(Workbook::ReadXlsx(path, sheets, error, true), qPrintable(error));
    QCOMPARE(sheets.size(), 1);
    // A workbook needs at least one sheet, so Save adds one with this name when AddSheet was not
    // called.
    QCOMPARE(sheets[0].name, QStringLiteral("sheet1"));
    QCOMPARE(sheets[0].rowCount, 0);
}

namespace {

// Fonts, and cell formats inside <cellXfs>, in a styles part.
std::pair<int, int> StyleCounts(const QByteArray& styles)
{
    // The character after the name keeps the enclosing fonts element from being counted as a font.
    static const QRegularExpression font(QStringLiteral("<font[ >]"));
    static const QRegularExpression xf(QStringLiteral("<xf[ />]"));
    const QString s = QString::fromUtf8(styles);
    const qsizetype from = s.indexOf(QStringLiteral("<cellXfs"));
    const qsizetype to = s.indexOf(QStringLiteral("</cellXfs>"));
    // Formats are counted between the cellXfs tags alone, because cellStyleXfs holds xf elements
    // too, and those are not what a cell's s attribute points at.
    return {int(s.count(font)), int(s.mid(from, to - from).count(xf))};
}

} // namespace

void TestXlsx::addColumnKeepsEveryOtherPart()
{
    REQUIRE_OPENPYXL();
    const QString path = Path(QStringLiteral("导入.xlsx"));
    QByteArray out;
    QVERIFY(Python(R"py(
import datetime, sys, openpyxl
from openpyxl.styles import Font
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "导入"
ws.append(["书号", "书名", "数量"])
ws.append([9787111111111, "红楼梦", 2])
ws["A1"].font = Font(bold=True, size=12)
ws["A4"] = "=SUM(C2:C3)"
ws["B4"] = datetime.date(2024, 1, 1)
ws["C4"] = 5
ws.merge_cells("A6:B6")
ws["A6"] = "合并"
other = wb.create_sheet("其它")
other["A1"] = "保持不变"
other["B1"] = "=A1"
wb.save(sys.argv[1])
)py", {path}, out));
    const QMap<QString, QByteArray> before = Entries(path);
    // Entries gives an empty map when it fails, and comparing two empty maps would prove nothing.
    QVERIFY(before.contains(QStringLiteral("xl/worksheets/sheet1.xml")));

    const QString tricky = QStringLiteral(" 失败 & <重复> \"'");
    // The index is the zero-based row and an empty entry leaves its row alone. With column 3 the
    // marks go to D1, D2, D3, D4, D6 and D8: D3 needs a new row between existing ones, D6 stands
    // beside the merged cells, and D8 lies past the last row.
    QStringList marks{QStringLiteral("结果"), QStringLiteral("成功"), QStringLiteral("新行"), tricky, {},
                      QStringLiteral("合并行"), {}, QStringLiteral("末尾")};
    Workbook::WriteBack result = Workbook::AddColumnXlsx(path, 3, marks);
    QVERIFY2(result.ok, qPrintable(result.error));

    const QMap<QString, QByteArray> after = Entries(path);
    QCOMPARE(after.keys(), before.keys());
    // The shared strings are not in this list, so they must stay byte for byte the same and the
    // marks cannot be stored there.
    const QStringList changed{QStringLiteral("xl/worksheets/sheet1.xml"), QStringLiteral("xl/styles.xml")};
    for (auto it = before.constBegin(); it != before.constEnd(); ++it) {
        if (!changed.contains(it.key()))
            QVERIFY2(after.value(it.key()) == it.value(), qPrintable(it.key()));
    }
    const auto [fonts, xfs] = StyleCounts(before.value(QStringLiteral("xl/styles.xml")));
    // One font and one cell format serve all six marks; adding them per mark would let the styles
    // part grow with the number of rows.
    QCOMPARE(StyleCounts(after.value(QStringLiteral("xl/styles.xml"))), std::make_pair(fonts + 1, xfs + 1));

    QList<Sheet> sheets;
    QString error;
    QVERIFY2(Workbook::ReadXlsx(path, sheets, error, true), qPrintable(error));
    // A4 gives no line because openpyxl saves a formula without its result. That the formula
    // itself is still there is checked through openpyxl further down.
    QCOMPARE(Dump(sheets[0]), (QStringList{
        QStringLiteral("A1=书号"), QStringLiteral("B1=书名"), QStringLiteral("C1=数量"), QStringLiteral("D1=结果"),
        QStringLiteral("A2#9787111111111"), QStringLiteral("B2=红楼梦"), QStringLiteral("C2#2"), QStringLiteral("D2=成功"),
        QStringLiteral("D3=新行"), QStringLiteral("B4=2024-01-01"), QStringLiteral("C4#5"), QStringLiteral("D4=") + tricky,
        QStringLiteral("A6=合并"), QStringLiteral("D6=合并行"), QStringLiteral("D8=末尾")}));
    QCOMPARE(Dump(sheets[1]), QStringList{QStringLiteral("A1=保持不变")});  // B1's formula has no cached value

    // importing again adds a column beside the first
    result = Workbook::AddColumnXlsx(path, 4, {QStringLiteral("第二次"), {}, QStringLiteral("再来")});
    QVERIFY2(result.ok, qPrintable(result.error));
    // The second import adds its own font and format again and does not reuse the first pair,
    // hence two more than at the start.
    QCOMPARE(StyleCounts(Entries(path).value(QStringLiteral("xl/styles.xml"))), std::make_pair(fonts + 2, xfs + 2));
    QVERIFY(Workbook::ReadXlsx(path, sheets, error));
    QCOMPARE(At(sheets[0], 0, 3).text, QStringLiteral("结果"));
    QCOMPARE(At(sheets[0], 0, 4).text, QStringLiteral("第二次"));
    QCOMPARE(At(sheets[0], 2, 4).text, QStringLiteral("再来"));

    // Looks at what ReadXlsx does not return: fonts, formulas, merged ranges and the used range.
    QVERIFY(Python(R"py(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
cells = {}
for ref in ["D1", "D2", "D3", "D4", "D6", "D8", "E1", "E3", "A1", "B2"]:
    c = ws[ref]
    cells[ref] = {"v": c.value, "b": bool(c.font.b), "red": c.font.color is not None and c.font.color.rgb == "FFFF0000",
                  "size": c.font.sz}
print(json.dumps({"cells": cells, "A4": ws["A4"].value, "merged": [str(m) for m in ws.merged_cells.ranges],
                  "dim": ws.dimensions, "other": wb["其它"]["B1"].value}))
)py", {path}, out));
    const QJsonObject o = QJsonDocument::fromJson(out).object();
    const QJsonObject cells = o["cells"].toObject();
    for (const char* ref : {"D1", "D2", "D3", "D4", "D6", "D8", "E1", "E3"}) {
        const QJsonObject c = cells[QLatin1String(ref)].toObject();
        QVERIFY2(c["b"].toBool() && c["red"].toBool(), ref);
        QCOMPARE(c["size"].toDouble(), 11.0);  // the sheet's own font size
    }
    QCOMPARE(cells["D4"].toObject()["v"].toString(), tricky);
    // A1 was bold before the import, so it must still be bold but not red; B2 shows that the mark
    // style did not spread to a plain cell.
    QVERIFY(cells["A1"].toObject()["b"].toBool() && !cells["A1"].toObject()["red"].toBool());
    QVERIFY(!cells["B2"].toObject()["b"].toBool());
    QCOMPARE(o["A4"].toString(), QStringLiteral("=SUM(C2:C3)"));
    QCOMPARE(o["merged"].toArray().first().toString(), QStringLiteral("A6:B6"));
    // Column E comes from the second import and row 8 from D8 of the first.
    QCOMPARE(o["dim"].toString(), QStringLiteral("A1:E8"));
    QCOMPARE(o["other"].toString(), QStringLiteral("=A1"));
}

void TestXlsx::addColumnIntoUnusualSheets_data()
{
    QTest::addColumn<QByteArray>("sheet");
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("marks");
    QTest::addColumn<QStringList>("expected");

    const QByteArray ns = R"(xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")";
    // The sheetData element closes itself, so it has to be opened before rows can go in. The
    // second mark is empty, and no cell may appear for row 2.
    QTest::newRow("empty sheet")
        << QByteArray(R"(<worksheet )" + ns + R"(><dimension ref="A1"/><sheetData/></worksheet>)")
        << 1 << QStringList{QStringLiteral("甲"), {}, QStringLiteral("乙")}
        << QStringList{QStringLiteral("B1=甲"), QStringLiteral("B3=乙")};
    // New elements need the x: prefix, or they would be outside the spreadsheet namespace and be
    // ignored. Row 2 closes itself and must be opened for C2, row 3 has no mark and stays as it
    // is, and row 4 is new. The marks also go past the spans="1:2" given by row 1.
    QTest::newRow("prefixed, self-closing row, spans")
        << QByteArray(R"(<x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><x:dimension ref="A1:B3"/><x:sheetData><x:row r="1" spans="1:2"><x:c r="A1"><x:v>1</x:v></x:c><x:c r="B1"><x:v>2</x:v></x:c></x:row><x:row r="2" ht="20" customHeight="1"/><x:row r="3"><x:c r="B3"><x:v>3</x:v></x:c></x:row></x:sheetData></x:worksheet>)")
        << 2 << QStringList{QStringLiteral("a"), QStringLiteral("b"), {}, QStringLiteral("c")}
        << QStringList{QStringLiteral("A1#1"), QStringLiteral("B1#2"), QStringLiteral("C1=a"), QStringLiteral("C2=b"),
                       QStringLiteral("B3#3"), QStringLiteral("C4=c")};
    // Positions follow from counting alone: the only cell of the second row is A2, so the mark for
    // index 1 has to come out as B2.
    QTest::newRow("rows and cells without r")
        << QByteArray(R"(<worksheet )" + ns + R"(><sheetData><row><c><v>1</v></c><c><v>2</v></c></row><row><c><v>3</v></c></row></sheetData></worksheet>)")
        << 1 << QStringList{{}, QStringLiteral("x")}
        << QStringList{QStringLiteral("A1#1"), QStringLiteral("B1#2"), QStringLiteral("A2#3"), QStringLiteral("B2=x")};
    // Cells in a row must be in column order, so C2 goes between A2 and E2 and not at the end. Row
    // 1 has to be created before row 2 for the same reason, and the last mark must keep its tab
    // and trailing space.
    QTest::newRow("between cells")
        << QByteArray(R"(<worksheet )" + ns + R"(><sheetData><row r="2"><c r="A2"><v>1</v></c><c r="E2"><v>5</v></c></row></sheetData></worksheet>)")
        << 2 << QStringList{QStringLiteral("new"), QStringLiteral("mid"), QStringLiteral("a\tb ")}
        << QStringList{QStringLiteral("C1=new"), QStringLiteral("A2#1"), QStringLiteral("C2=mid"), QStringLiteral("E2#5"),
                       QStringLiteral("C3=a\tb ")};
}

void TestXlsx::addColumnIntoUnusualSheets()
{
    QFETCH(QByteArray, sheet);
    QFETCH(int, column);
    QFETCH(QStringList, marks);
    QFETCH(QStringList, expected);
    const QString path = Path(QStringLiteral("u.xlsx"));
    QVERIFY(WriteZip(path, Package(sheet, StylesXml({}, {}), kStrings)));
    const Workbook::WriteBack result = Workbook::AddColumnXlsx(path, column, marks);
    QVERIFY2(result.ok, qPrintable(result.error));
    QList<Sheet> sheets;
    QString error;
    QVERIFY2(Workbook::ReadXlsx(path, sheets, error), qPrintable(error));
    QCOMPARE(Dump(sheets[0]), expected);
    // Returns instead of skipping, because the comparison above has already tested something and
    // should count as passed.
    if (!HaveOpenpyxl())
        return;
    QByteArray out;
    QVERIFY(Python(R"py(
import json, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
print(json.dumps([[c.coordinate, c.value, bool(c.font.b)] for row in ws.iter_rows() for c in row if c.value is not None]))
)py", {path}, out));
    // Rebuilds the lines of Dump from openpyxl's reading, which also goes row by row, so one
    // expected list serves both readers.
    QStringList seen;
    for (const QJsonValue& v : QJsonDocument::fromJson(out).array()) {
        const QJsonArray c = v.toArray();
        if (c[1].isString())
            seen << c[0].toString() + u'=' + c[1].toString();
        else
            seen << c[0].toString() + u'#' + QString::number(c[1].toDouble());
        // The sheets in the table hold only numbers, so each text found is a mark and must be in
        // the bold mark style.
        if (c[1].isString())
            QVERIFY(c[2].toBool());
    }
    QCOMPARE(seen, expected);
}

void TestXlsx::addColumnLeavesFileWhenItCannot_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("says");
    QTest::newRow("read-only file") << "readonly" << "只读";
    QTest::newRow("not a workbook") << "garbage" << "不是有效的Excel文件";
    QTest::newRow("missing") << "missing" << "不存在";
}

void TestXlsx::addColumnLeavesFileWhenItCannot()
{
    QFETCH(QString, kind);
    QFETCH(QString, says);
    const QString path = Path(QStringLiteral("结果.xlsx"));
    if (kind == u"garbage") {
        // The file is closed at the end of this block, which writes it out before its bytes are
        // read below.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("PK\x03\x04 garbage");
    } else if (kind == u"readonly") {
        // A valid workbook, so the missing write permission is what stops the import. For
        // "missing" neither branch runs and no file is made.
        QVERIFY(WriteZip(path, Package(SheetXml("<sheetData/>"), StylesXml({}, {}), kStrings)));
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    }
    const QByteArray bytes = ReadAll(path);
    const Workbook::WriteBack result = Workbook::AddColumnXlsx(path, 0, {QStringLiteral("成功")});
    QVERIFY(!result.ok);
    // The message must give both the reason and the file name, which is what a user needs to find
    // the file.
    QVERIFY2(result.error.contains(says) && result.error.contains(QStringLiteral("结果.xlsx")), qPrintable(result.error));
    QCOMPARE(ReadAll(path), bytes);
    // For a missing file both byte arrays are empty, so the count is what shows that none was
    // created. In the other cases a count of one means no temporary file was left beside the
    // original.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).size(), kind == u"missing" ? 0 : 1);
}

QTEST_GUILESS_MAIN(TestXlsx)
#include "tst_xlsx.moc"
