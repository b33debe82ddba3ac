#pragma once
#include "Workbook.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <vector>

// Excel 97–2003 files (BIFF8 in an OLE2 compound file), written from
// nothing: no Debian library writes them. Only what the program needs:
// text and number cells in three styles, any number of sheets.
namespace Biff8 {

constexpr int MaxRows = 65536;
constexpr int MaxColumns = 256;
constexpr int MaxTextLength = 32767;  // UTF-16 units; longer text is cut
constexpr int MaxRecordData = 8224;   // bytes after a record's header

class Book {
public:
    void AddSheet(const QString& name);
    void Text(int row, int column, const QString& text, Workbook::Style style);
    void Number(int row, int column, double value, Workbook::Style style);
    // The Workbook stream; false with the reason when a cell lies beyond
    // the format's 65,536 rows × 256 columns.
    bool Build(QByteArray& stream, QString& error);

private:
    struct Cell {
        quint32 row;
        quint16 column;
        quint8 xf;       // our own cell formats, from 0
        enum Kind : quint8 { Label, Value, Blank, Nothing } kind;
        quint32 sst;     // Label: index in the shared strings
        double number;   // Value
    };
    struct SheetCells {
        QString name;
        std::vector<Cell> cells;  // in the order written; sorted at Build
    };
    bool Place(int row, int column);
    SheetCells& Current();

    QList<SheetCells> m_sheets;
    QList<QString> m_strings;
    QHash<QString, quint32> m_stringIndex;
    QString m_outOfRange;  // the first cell beyond the limits, for the message
};

// The stream wrapped as "Workbook" in a compound file (version 3, 512-byte
// sectors; a stream under 4096 bytes goes into the mini stream).
QByteArray CompoundFile(const QByteArray& workbookStream);

} // namespace Biff8
