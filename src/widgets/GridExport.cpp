/*
 * Leads a list from the grid to a spreadsheet on disk and then to the program that opens it.
 * Export runs the steps in order: ChooseFile asks for a path, the caller's write function fills
 * the file, and the result is opened or the failure shown. WriteGrid is the write function used
 * for grids, so other lists can pass their own and keep the same dialog and error handling. The
 * folder last used and the replaceable opener are shared by all exports while the program runs.
 */
#include "GridExport.h"

#include "CFilterBarGridCtrl.h"
#include "platform/Prompt.h"
#include "platform/Workbook.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace {

const QString kXlsFilter = QStringLiteral("XLS Files(*.xls)");
const QString kXlsxFilter = QStringLiteral("XLSX Files(*.xlsx)");

std::function<void(const QString&)>& Opener()
{
    // Starts empty, and Export reads empty as "use the desktop's program".
    static std::function<void(const QString&)> opener;
    return opener;
}

QString& LastFolder()
{
    static QString folder;
    return folder;
}

} // namespace

void GridExport::SetFileOpener(std::function<void(const QString&)> opener) { Opener() = std::move(opener); }

QString GridExport::ChooseFile(QWidget* parent, const QString& suggestedName)
{
    // Only the first export falls back to the documents folder; after an accepted dialog the
    // folder is set.
    if (LastFolder().isEmpty())
        LastFolder() = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QFileDialog chooser(parent, QStringLiteral("导出为excel文档"), LastFolder());
    chooser.setObjectName(QStringLiteral("exportChooser"));
    chooser.setAcceptMode(QFileDialog::AcceptSave);
    chooser.setFileMode(QFileDialog::AnyFile);
    chooser.setNameFilters({kXlsFilter, kXlsxFilter});
    chooser.setDefaultSuffix(QStringLiteral("xls"));
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    // a name without an extension gets the type chosen in the dialog
    QObject::connect(&chooser, &QFileDialog::filterSelected, &chooser, [&chooser](const QString& filter) {
        chooser.setDefaultSuffix(filter == kXlsxFilter ? QStringLiteral("xlsx") : QStringLiteral("xls"));
    });
    // A suggested name of any other format, or without an extension, starts with the .xls filter.
    const bool xlsx = Workbook::FormatOf(suggestedName) == Workbook::Format::Xlsx;
    chooser.selectNameFilter(xlsx ? kXlsxFilter : kXlsFilter);
    chooser.selectFile(suggestedName);
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return QString();
    QString path = chooser.selectedFiles().first();
    // a typed extension of neither kind still gets a spreadsheet's
    if (Workbook::FormatOf(path) == Workbook::Format::Unknown)
        path += chooser.selectedNameFilter() == kXlsxFilter ? QStringLiteral(".xlsx") : QStringLiteral(".xls");
    // Reached only after a file was accepted, so a cancelled dialog leaves the remembered folder
    // alone.
    LastFolder() = QFileInfo(path).absolutePath();
    return path;
}

bool GridExport::WriteGrid(const CFilterBarGridCtrl& grid, const QString& path, const QString& sheetName, QString& error)
{
    auto writer = Workbook::NewWriter(path);
    // A null writer means that the path names a format that cannot be written; the error is set
    // here because there is no writer to give one.
    if (!writer) {
        error = QStringLiteral("不支持的文件类型：%1").arg(QDir::toNativeSeparators(path));
        return false;
    }
    writer->AddSheet(sheetName);
    // the texts as shown: an apostrophe is one apostrophe
    grid.ForEachShownCell([&writer](int row, int column, const QString& text) {
        writer->Text(row, column, text, row == 0 ? Workbook::Style::Header : Workbook::Style::Plain);
    });
    return writer->Save(error);
}

bool GridExport::Export(QWidget* parent, const QString& suggestedName,
                        const std::function<bool(const QString&, QString&)>& write)
{
    const QString path = ChooseFile(parent, suggestedName);
    // Cancelling is no failure: it returns false without a message.
    if (path.isEmpty())
        return false;
    QString error;
    if (!write(path, error)) {
        Prompt::Error(QStringLiteral("导出失败：%1").arg(error));
        return false;
    }
    if (Opener())
        Opener()(path);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    return true;
}

bool ExportGridToSpreadsheet(CFilterBarGridCtrl* grid, const QString& suggestedName, const QString& sheetName)
{
    // Capturing sheetName by reference is enough because Export calls the function before it
    // returns.
    return GridExport::Export(grid, suggestedName, [grid, &sheetName](const QString& path, QString& error) {
        return GridExport::WriteGrid(*grid, path, sheetName, error);
    });
}
