/*
 * Chooses the .xls or .xlsx code by the file's extension and forwards the call to it. Read,
 * NewWriter and AddColumn share FormatOf, so a path is treated alike by all three; the file's
 * content is not looked at here. An unknown extension gives an error text, or a null writer from
 * NewWriter.
 */
#include "Workbook.h"

#include <QFileInfo>

Workbook::Format Workbook::FormatOf(const QString& path)
{
    // Taking the file name first keeps dots in folder names out of it: "v1.2/List.XLSX" gives
    // "xlsx", "list.xls.bak" gives "bak" and so Unknown.
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf(u'.');
    const QString ext = dot < 0 ? QString() : name.mid(dot + 1).toLower();
    if (ext == u"xls")
        return Format::Xls;
    if (ext == u"xlsx")
        return Format::Xlsx;
    return Format::Unknown;
}

const Workbook::Cell& Workbook::Sheet::At(int row, int column) const
{
    // Static, so the returned reference stays valid after the call.
    static const Cell empty;
    if (row < 0 || row >= rows.size() || column < 0 || column >= rows.at(row).size())
        return empty;
    return rows.at(row).at(column);
}

namespace {

QString UnknownFormat(const QString& path)
{
    return QStringLiteral("不支持的文件类型：%1（只能使用 .xls 或 .xlsx 文件）").arg(QFileInfo(path).fileName());
}

} // namespace

bool Workbook::Read(const QString& path, QList<Sheet>& sheets, QString& error, bool allSheets)
{
    switch (FormatOf(path)) {
    case Format::Xls: return ReadXls(path, sheets, error, allSheets);
    case Format::Xlsx: return ReadXlsx(path, sheets, error, allSheets);
    case Format::Unknown: break;
    }
    sheets.clear();
    error = UnknownFormat(path);
    return false;
}

std::unique_ptr<Workbook::Writer> Workbook::NewWriter(const QString& path)
{
    switch (FormatOf(path)) {
    case Format::Xls: return NewXlsWriter(path);
    case Format::Xlsx: return NewXlsxWriter(path);
    case Format::Unknown: break;
    }
    return nullptr;
}

Workbook::WriteBack Workbook::AddColumn(const QString& path, int column, const QStringList& marks)
{
    switch (FormatOf(path)) {
    case Format::Xls: return AddColumnXls(path, column, marks);
    case Format::Xlsx: return AddColumnXlsx(path, column, marks);
    case Format::Unknown: break;
    }
    WriteBack out;
    out.error = UnknownFormat(path);
    return out;
}
