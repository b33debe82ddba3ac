#pragma once
#include <QString>
#include <functional>

class CFilterBarGridCtrl;
class QWidget;

// Lists leave the program as spreadsheets: the save dialog, the file in the
// format its extension names, then the desktop's program for that file.
namespace GridExport {

// The save dialog ("导出为excel文档"): .xls, or .xlsx offered beside it; a
// name without an extension gets the chosen type's. Empty when cancelled.
QString ChooseFile(QWidget* parent, const QString& suggestedName);

// The grid's titles and shown rows as a sheet of texts, the titles in the
// header style; false with the reason for the operator.
bool WriteGrid(const CFilterBarGridCtrl& grid, const QString& path, const QString& sheetName, QString& error);

// Asks for the file, writes with `write`, then opens the file; a failure
// is said. False when cancelled or failed.
bool Export(QWidget* parent, const QString& suggestedName,
            const std::function<bool(const QString& path, QString& error)>& write);

// Opens a written file with the desktop's program for it; tests put a
// recorder in its place (none: the desktop's).
void SetFileOpener(std::function<void(const QString& path)> opener);

} // namespace GridExport

// A list page's "导出".
bool ExportGridToSpreadsheet(CFilterBarGridCtrl* grid, const QString& suggestedName, const QString& sheetName);
