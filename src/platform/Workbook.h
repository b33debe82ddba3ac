#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

// Spreadsheets in the two formats the hall's files come in, .xls and .xlsx.
// The readers take what office suites and libraries write; a writer writes
// the format its file's extension names. Nothing here knows what a sheet
// means to the program.
namespace Workbook {

enum class Format { Unknown, Xls, Xlsx };
// By the text after the last ".", lowered: "xls" or "xlsx"; anything else Unknown.
Format FormatOf(const QString& path);

struct Cell {
    enum class Type { Empty, Number, Text, Boolean, Error };
    Type type = Type::Empty;
    double number = 0;  // Number; Boolean as 0 or 1
    // Text. A number whose format is a date arrives as Text: "yyyy-MM-dd",
    // or "yyyy-MM-dd HH:mm:ss" when it has a time of day (the program keeps
    // dates as text). A formula arrives as its cached value.
    QString text;
};

struct Sheet {
    QString name;
    // [row][column] from 0; a row may be shorter than columnCount, and
    // rows or cells with nothing in them may be missing at the end.
    QList<QList<Cell>> rows;
    int rowCount = 0;     // one past the last row in use
    int columnCount = 0;  // one past the last column in use

    // An empty cell outside what is stored.
    const Cell& At(int row, int column) const;
};

// Reads a workbook, its format by the file's extension. `allSheets` false:
// the first sheet only (the one the workbook lists first). False with a
// message for the operator for a file that cannot be read: missing,
// another format, truncated, malformed. A bad file never crashes a reader.
bool Read(const QString& path, QList<Sheet>& sheets, QString& error, bool allSheets = false);
bool ReadXlsx(const QString& path, QList<Sheet>& sheets, QString& error, bool allSheets = false);
// The same from the file's bytes (for tests and fuzzing).
bool ReadXlsxBytes(const QByteArray& bytes, QList<Sheet>& sheets, QString& error, bool allSheets = false);
bool ReadXls(const QString& path, QList<Sheet>& sheets, QString& error, bool allSheets = false);

enum class Style {
    Plain,
    Header,  // bold, on a solid grey-25% fill
    Mark,    // red and bold: an import's result marks
};

// A workbook written cell by cell, sheet after sheet, rows in any order.
class Writer {
public:
    virtual ~Writer() = default;
    // A new sheet; the cells after it go into it.
    virtual void AddSheet(const QString& name) = 0;
    virtual void Text(int row, int column, const QString& text, Style style = Style::Plain) = 0;
    virtual void Number(int row, int column, double value, Style style = Style::Plain) = 0;
    // Writes the file (replacing one of that name); false with the reason
    // for the operator (the folder read-only, the file open elsewhere).
    // Called once.
    virtual bool Save(QString& error) = 0;
};
// By the path's extension; null when it names neither format.
std::unique_ptr<Writer> NewWriter(const QString& path);
std::unique_ptr<Writer> NewXlsxWriter(const QString& path);
std::unique_ptr<Writer> NewXlsWriter(const QString& path);

// An import's results written back into its file: column `column` of the
// first sheet receives marks[r] in row r (an empty mark writes nothing),
// each as text in red bold.
//  .xlsx: only the first sheet's part (found through workbook.xml and its
//  relations) and styles.xml change (exactly one font and one cell format
//  added); every other part of the package stays byte for byte.
//  .xls: the original is kept beside it as "<name>.orig.xls" (numbered
//  "<name>.orig2.xls" … , never overwriting one), then the workbook is
//  written anew with every sheet's values and the marks.
struct WriteBack {
    bool ok = false;
    QString error;         // why the file could not be written
    QString keptOriginal;  // .xls: where the original was kept
};
WriteBack AddColumn(const QString& path, int column, const QStringList& marks);
WriteBack AddColumnXlsx(const QString& path, int column, const QStringList& marks);
WriteBack AddColumnXls(const QString& path, int column, const QStringList& marks);

} // namespace Workbook
