#pragma once
#include "platform/Workbook.h"

#include <QHash>
#include <QVariant>
#include <atomic>
#include <functional>

class CDBLocal;

// What every spreadsheet import shares: the header row, a row as a map from
// column title to text, the rows stored on a connection of the import's own
// (it runs on a worker), and the result marks written back into the file.
namespace SpreadsheetImport {

using RowMap = QHash<QString, QString>;

inline constexpr const char* kResultTitle = "导入结果";
inline constexpr const char* kStored = "成功";
inline constexpr const char* kDuplicate = "重复";
inline constexpr const char* kFailed = "失败";

// Row 0's texts, by column.
QStringList Titles(const Workbook::Sheet& sheet);
// A cell as the imports read it: a number in the "定价" column with two
// decimals, any other number as a whole number (an ISBN typed as a number
// keeps its thirteen digits); a text as it is; anything else empty.
QString CellText(const Workbook::Cell& cell, const QString& title);
// A data row by column title; of two columns with one title the later wins.
RowMap MapRow(const Workbook::Sheet& sheet, int row, const QStringList& titles);

// One row into the database: its mark, and what was stored for the screen
// to show (invalid when nothing was).
struct RowResult {
    QString mark;
    QVariant stored;
};
using StoreRow = std::function<RowResult(CDBLocal& db, const RowMap& row)>;

struct Callbacks {
    std::function<void(int position)> progress;      // rows done, the header counting as one
    std::function<void(const QVariant& record)> stored;
};

struct Summary {
    int rows = 0;  // data rows read
    int stored = 0;
    bool stopped = false;
    QString databaseError;  // the connection could not be opened: nothing stored
    Workbook::WriteBack writeBack;
};

// Stores rows 1 … of `sheet` from the file at `path` until the last or until
// `stop` is raised (the rows stored so far stay), each in a savepoint of its
// own (a row that fails leaves nothing behind), committed in batches; then
// writes the marks into the column after the last one in use. Runs on the
// calling thread; the callbacks are called there too.
Summary Run(const QString& path, const Workbook::Sheet& sheet, const QString& databasePath, const StoreRow& store,
            const std::atomic<bool>& stop, const Callbacks& callbacks = {});

// The closing message: the marks' column, or why they could not be written.
QString FinalMessage(const Summary& summary);

// After an import, on the interface's connection: the lookups it keeps of
// the tables the import's own connection wrote are read anew.
void AfterImport(CDBLocal& db);

} // namespace SpreadsheetImport
