/*
 * Builds an .xls workbook in memory and wraps it in the compound file that Excel opens. Book
 * gathers cells for the sheet added last and keeps each distinct text once in a shared table.
 * Build then sorts the cells, drops overwritten ones and writes the workbook globals followed by
 * the sheets, filling in the sheet positions as they become known. CompoundFile takes that
 * finished stream and lays it out in sectors. A cell outside the format's limits is remembered
 * when it is written and makes Build fail later.
 */
#include "Biff8Writer.h"

#include <QSet>
#include <algorithm>
#include <cmath>
#include <cstring>

// Record layouts follow the published BIFF8 and compound-file descriptions
// ([MS-XLS], [MS-CFB]); every number below is little-endian.

namespace {

void U8(QByteArray& b, quint8 v) { b.append(char(v)); }
void U16(QByteArray& b, quint16 v)
{
    b.append(char(v & 0xFF));
    b.append(char(v >> 8));
}
void U32(QByteArray& b, quint32 v)
{
    U16(b, quint16(v & 0xFFFF));
    U16(b, quint16(v >> 16));
}
// memcpy reads the bit pattern without breaking the aliasing rules; the low half goes out first,
// as in the integer writers.
void F64(QByteArray& b, double v)
{
    quint64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    U32(b, quint32(bits & 0xFFFFFFFFu));
    U32(b, quint32(bits >> 32));
}
// Overwrites four bytes already in the array, so the place must have been reserved earlier. Build
// uses it for sheet positions it cannot know when it writes the sheet list.
void PutU32(QByteArray& b, qsizetype at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

// The length field counts the body alone, without these four header bytes, which is why stream
// positions computed in Build add 4. A long body is not split here: the caller must keep it within
// the record limit, as LayOutSst does.
void Record(QByteArray& out, quint16 type, const QByteArray& body)
{
    U16(out, type);
    U16(out, quint16(body.size()));
    out.append(body);
}

enum : quint16 {
    RecBof = 0x0809,
    RecEof = 0x000A,
    RecCodepage = 0x0042,
    RecWindow1 = 0x003D,
    RecDateMode = 0x0022,
    RecFont = 0x0031,
    RecXf = 0x00E0,
    RecStyle = 0x0293,
    RecBoundSheet = 0x0085,
    RecSst = 0x00FC,
    RecContinue = 0x003C,
    RecExtSst = 0x00FF,
    RecDimensions = 0x0200,
    RecRow = 0x0208,
    RecLabelSst = 0x00FD,
    RecNumber = 0x0203,
    RecBlank = 0x0201,
    RecWindow2 = 0x023E,
};

// Latin-1 text goes one byte a character ("compressed"), anything else UTF-16.
bool Compressible(const QString& s)
{
    for (const QChar c : s)
        if (c.unicode() > 0xFF)
            return false;
    return true;
}

// With `compressed` the high byte of a character is dropped, so the flag must come from
// Compressible on the whole string.
void AppendChars(QByteArray& b, const QString& s, qsizetype from, qsizetype count, bool compressed)
{
    for (qsizetype i = from; i < from + count; ++i) {
        if (compressed)
            U8(b, quint8(s.at(i).unicode()));
        else
            U16(b, s.at(i).unicode());
    }
}

// ShortXLUnicodeString: a count byte, the flag, the characters.
void ShortString(QByteArray& b, const QString& s)
{
    const bool compressed = Compressible(s);
    // The count is a single byte of UTF-16 units, so the text may hold at most 255; sheet names
    // reach this point already cut to 31.
    U8(b, quint8(s.size()));
    U8(b, compressed ? 0x00 : 0x01);
    AppendChars(b, s, 0, s.size(), compressed);
}

// `max` counts UTF-16 units and must be at least 1. The result can be one unit shorter than `max`
// when the cut would fall inside a surrogate pair.
QString Cut(const QString& s, int max)
{
    if (s.size() <= max)
        return s;
    int n = max;
    if (s.at(n - 1).isHighSurrogate())  // never leave half a pair
        --n;
    return s.left(n);
}

QByteArray Bof(quint16 kind)
{
    QByteArray b;
    U16(b, 0x0600);  // BIFF8
    U16(b, kind);    // 0x0005 workbook globals, 0x0010 worksheet
    U16(b, 0x0DBB);  // build and year as Excel 97 writes them
    U16(b, 0x07CC);
    U32(b, 0x00000041);
    U32(b, 0x00000006);
    return b;
}

QByteArray Font(bool bold, quint16 colour)
{
    QByteArray b;
    U16(b, 200);                  // 10 pt in twips
    U16(b, bold ? 0x0001 : 0);    // some readers look at this bit, not the weight
    U16(b, colour);
    U16(b, bold ? 700 : 400);
    U16(b, 0);                    // no super/subscript
    U8(b, 0);                     // no underline
    U8(b, 0);                     // family
    U8(b, 0);                     // character set
    U8(b, 0);
    ShortString(b, QStringLiteral("Arial"));
    return b;
}

constexpr quint16 AutoColour = 0x7FFF;
constexpr quint16 Red = 10;       // default palette
constexpr quint16 Grey25 = 22;    // default palette: 0xC0C0C0

QByteArray Xf(quint16 font, quint16 format, bool styleXf, quint8 used, bool filled)
{
    QByteArray b;
    U16(b, font);
    U16(b, format);
    U16(b, styleXf ? 0xFFF5 : 0x0001);  // style: locked, parent none; cell: locked, parent Normal
    U8(b, 0x20);                         // general alignment, bottom
    U8(b, 0);
    U8(b, 0);
    U8(b, used);
    U32(b, 0);                           // no borders
    U32(b, filled ? (1u << 26) : 0);     // fill pattern 1 = solid
    // Two colour indexes share the field, the pattern colour in the low seven bits and the
    // background above them. A solid fill is painted in the pattern colour, so the grey goes
    // there: 22 | (64 << 7) = 8214. Unfilled cells carry the automatic colours 64 and 65.
    U16(b, filled ? quint16(Grey25 | (64 << 7)) : quint16(64 | (65 << 7)));
    return b;
}

// Fonts: the four every file carries (index 4 does not exist), then ours.
constexpr quint16 FontBold = 5;
constexpr quint16 FontRedBold = 6;
constexpr quint16 FirstOwnXf = 16;  // 15 style formats + the default cell format

// 13-digit ISBNs and the like as whole numbers: "General" would show 9.78711E+12.
bool WideWhole(double v)
{
    // The lower bound leaves numbers of up to 11 digits in "General": 12345678901 keeps it, while
    // 100000000000 and a 13-digit ISBN take the "0" format. Fractions fail the floor test.
    return std::isfinite(v) && v == std::floor(v) && std::fabs(v) >= 1e11 && std::fabs(v) < 1e16;
}

// The even slot of a style is "General" and the odd one "0", in the order in which Build writes
// its cell formats. Style value 1 with a wide number gives slot 3, which becomes format 19 once
// FirstOwnXf is added.
quint8 OwnXf(Workbook::Style style, bool wide)
{
    return quint8(int(style) * 2 + (wide ? 1 : 0));
}

// Names Excel accepts: 1–31 characters, none of []:*?/\, no leading or
// trailing apostrophe, unique without regard to case.
QStringList SheetNames(const QStringList& wanted)
{
    QStringList names;
    QSet<QString> taken;
    for (int i = 0; i < wanted.size(); ++i) {
        QString n = wanted.at(i);
        for (QChar& c : n)
            if (QStringLiteral("[]:*?/\\").contains(c) || c.unicode() < 0x20)
                c = u'_';
        while (n.startsWith(u'\''))
            n.remove(0, 1);
        // The cut comes between the two apostrophe loops because shortening can leave an
        // apostrophe as the new last character.
        n = Cut(n, 31);
        while (n.endsWith(u'\''))
            n.chop(1);
        if (n.isEmpty())
            n = QStringLiteral("sheet%1").arg(i + 1);
        // The suffix is put on the original name again at each try, so suffixes do not pile up.
        // "Data" and "data" become "Data" and "data(2)"; a repeated 31-character name keeps 28
        // characters before "(2)".
        QString unique = n;
        for (int k = 2; taken.contains(unique.toLower()); ++k) {
            const QString suffix = QStringLiteral("(%1)").arg(k);
            unique = Cut(n, 31 - int(suffix.size())) + suffix;
        }
        taken.insert(unique.toLower());
        names << unique;
    }
    return names;
}

// The shared strings as SST + CONTINUE records. A string's count and flag
// stay in one record with at least its first character; a string split
// across records repeats its flag byte at the start of the CONTINUE, and a
// surrogate pair is never split.
struct SstLayout {
    QList<QByteArray> records;             // bodies; the first is the SST
    QList<QPair<int, int>> bucketStarts;   // (record, offset in its body)
    quint16 perBucket = 8;
};

SstLayout LayOutSst(const QList<QString>& strings, quint32 references)
{
    SstLayout sst;
    // Rounding up keeps the index to at most 128 buckets: 2000 strings give (2000 + 127) / 128 =
    // 16 per bucket, hence 125 buckets. Small tables use 8 per bucket.
    sst.perBucket = quint16(std::max<qsizetype>(8, (strings.size() + 127) / 128));
    QByteArray cur;
    U32(cur, references);
    U32(cur, quint32(strings.size()));
    auto flush = [&] {
        sst.records << cur;
        cur.clear();
    };
    for (qsizetype i = 0; i < strings.size(); ++i) {
        const QString& s = strings.at(i);
        const bool compressed = Compressible(s);
        const int unit = compressed ? 1 : 2;
        // Bytes the first character needs: none for an empty string, two units for a surrogate
        // pair, otherwise one. With 4 bytes left in the record a one-byte string can still start
        // (3 + 1), but a UTF-16 string needs 5 and moves to a new record.
        const int first = s.isEmpty() ? 0 : (s.at(0).isHighSurrogate() && s.size() > 1 ? 2 : 1) * unit;
        if (cur.size() + 3 + first > Biff8::MaxRecordData)
            flush();
        // Noted after the possible flush, so it names the record the string really starts in.
        // `cur` is not in the list yet, so the list's size is its index.
        if (i % sst.perBucket == 0)
            sst.bucketStarts << qMakePair(int(sst.records.size()), int(cur.size()));
        U16(cur, quint16(s.size()));
        U8(cur, compressed ? 0x00 : 0x01);
        qsizetype done = 0;
        while (done < s.size()) {
            // The division rounds down, so a single byte left over at the end of a record stays
            // unused by UTF-16 text.
            qsizetype fit = (Biff8::MaxRecordData - cur.size()) / unit;
            fit = std::min(fit, s.size() - done);
            // Steps back one unit when the record would end between the halves of a pair; the
            // whole pair then opens the next record.
            if (fit > 0 && done + fit < s.size() && s.at(done + fit - 1).isHighSurrogate())
                --fit;
            AppendChars(cur, s, done, fit, compressed);
            done += fit;
            if (done < s.size()) {
                flush();
                U8(cur, compressed ? 0x00 : 0x01);
            }
        }
    }
    // Runs even without strings, so there is always an SST record, holding at least its two
    // counts.
    flush();
    return sst;
}

// The two option values differ by 0x0600, the bits for selected and shown. Build passes true for
// the first sheet only, matching the active sheet 0 in WINDOW1.
QByteArray Window2(bool selected)
{
    QByteArray b;
    // gridlines, headers, zeros, default header colour, outline symbols;
    // the first sheet selected and shown
    U16(b, selected ? 0x06B6 : 0x00B6);
    U16(b, 0);
    U16(b, 0);
    U16(b, 64);
    U16(b, 0);
    U16(b, 0);
    U16(b, 0);
    U32(b, 0);
    return b;
}

} // namespace

namespace Biff8 {

// Cells may be written before any AddSheet, as the first use creates a sheet. The returned
// reference lasts only until another sheet is appended.
Book::SheetCells& Book::Current()
{
    if (m_sheets.isEmpty())
        AddSheet(QStringLiteral("sheet1"));
    return m_sheets.last();
}

void Book::AddSheet(const QString& name)
{
    m_sheets.append(SheetCells{name, {}});
}

bool Book::Place(int row, int column)
{
    if (row >= 0 && row < MaxRows && column >= 0 && column < MaxColumns)
        return true;
    // Only the first offending cell is kept for the message, which counts from 1. Widening before
    // the addition keeps the largest int from overflowing.
    if (m_outOfRange.isEmpty())
        m_outOfRange = QStringLiteral("工作表[%1]的第%2行第%3列超出了.xls文件的范围（最多%4行、%5列）")
                           .arg(Current().name)
                           .arg(qint64(row) + 1)
                           .arg(qint64(column) + 1)
                           .arg(MaxRows)
                           .arg(MaxColumns);
    return false;
}

void Book::Text(int row, int column, const QString& text, Workbook::Style style)
{
    SheetCells& sheet = Current();
    if (!Place(row, column))
        return;
    Cell c{quint32(row), quint16(column), OwnXf(style, false), Cell::Label, 0, 0};
    const QString s = Cut(text, MaxTextLength);
    // The entry is recorded even when there is nothing to show, because it must replace an earlier
    // value: writing "a" and then "" to a plain cell leaves that cell out of the file.
    if (s.isEmpty()) {
        // nothing to show: a plain cell is left empty, a styled one blank
        c.kind = style == Workbook::Style::Plain ? Cell::Nothing : Cell::Blank;
    } else {
        // The lookup uses the text after cutting, and an index is the string's position in
        // m_strings. That list must therefore keep its order, since cells hold the index and not
        // the text.
        auto it = m_stringIndex.constFind(s);
        if (it == m_stringIndex.constEnd()) {
            it = m_stringIndex.insert(s, quint32(m_strings.size()));
            m_strings.append(s);
        }
        c.sst = it.value();
    }
    sheet.cells.push_back(c);
}

void Book::Number(int row, int column, double value, Workbook::Style style)
{
    SheetCells& sheet = Current();
    if (!Place(row, column))
        return;
    sheet.cells.push_back(Cell{quint32(row), quint16(column), OwnXf(style, WideWhole(value)), Cell::Value, 0, value});
}

bool Book::Build(QByteArray& stream, QString& error)
{
    stream.clear();
    // A cell out of range fails the whole build, with the stream left empty, rather than producing
    // a file that lacks data.
    if (!m_outOfRange.isEmpty()) {
        error = m_outOfRange;
        return false;
    }
    if (m_sheets.isEmpty())
        AddSheet(QStringLiteral("sheet1"));

    // The last value written to a cell wins; then row by row, column by column.
    quint32 references = 0;
    for (SheetCells& sheet : m_sheets) {
        auto& cells = sheet.cells;
        // The sort must be stable: entries for the same cell stay in writing order, so the last of
        // such a run is the newest.
        std::stable_sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) {
            return a.row != b.row ? a.row < b.row : a.column < b.column;
        });
        std::vector<Cell> kept;
        kept.reserve(cells.size());
        for (size_t i = 0; i < cells.size(); ++i) {
            if (i + 1 < cells.size() && cells[i + 1].row == cells[i].row && cells[i + 1].column == cells[i].column)
                continue;
            const Cell& c = cells[i];
            // Tested after the duplicates, so that an empty text first displaces the older value
            // and then disappears itself.
            if (c.kind == Cell::Nothing)
                continue;
            // Counted from the surviving cells, so the total in the SST equals the number of
            // LABELSST records written below. A text whose cells were all overwritten still stays
            // in the string table.
            if (c.kind == Cell::Label)
                ++references;
            kept.push_back(c);
        }
        cells.swap(kept);
    }

    QStringList wanted;
    for (const SheetCells& sheet : m_sheets)
        wanted << sheet.name;
    const QStringList names = SheetNames(wanted);

    // Workbook globals
    QByteArray g;
    Record(g, RecBof, Bof(0x0005));
    {
        QByteArray b;
        U16(b, 0x04B0);  // UTF-16
        Record(g, RecCodepage, b);
    }
    {
        QByteArray b;
        U16(b, 0);
        U16(b, 0);
        U16(b, 0x3000);
        U16(b, 0x1E00);
        U16(b, 0x0038);  // horizontal and vertical scroll bars, sheet tabs
        U16(b, 0);
        U16(b, 0);
        U16(b, 1);
        U16(b, 0x0258);
        Record(g, RecWindow1, b);
    }
    {
        QByteArray b;
        U16(b, 0);  // dates from 1900
        Record(g, RecDateMode, b);
    }
    for (int i = 0; i < 4; ++i)
        Record(g, RecFont, Font(false, AutoColour));
    Record(g, RecFont, Font(true, AutoColour));  // 5: header
    Record(g, RecFont, Font(true, Red));         // 6: marks
    // Cells refer to formats by position: 0 to 14 are these style formats and 15 the default cell
    // format. A record added or removed here would shift the others away from FirstOwnXf.
    for (int i = 0; i < 15; ++i) {
        const quint16 font = (i == 1 || i == 2) ? 1 : (i == 3 || i == 4) ? 2 : 0;
        Record(g, RecXf, Xf(font, 0, true, i == 0 ? 0x00 : 0xF4, false));
    }
    Record(g, RecXf, Xf(0, 0, false, 0x00, false));
    for (const Workbook::Style style : {Workbook::Style::Plain, Workbook::Style::Header, Workbook::Style::Mark}) {
        const quint16 font = style == Workbook::Style::Header ? FontBold
                             : style == Workbook::Style::Mark ? FontRedBold
                                                              : 0;
        const bool filled = style == Workbook::Style::Header;
        // The order of styles and number formats must agree with OwnXf, or cells would pick up
        // another style's look.
        for (const quint16 format : {quint16(0), quint16(1)})  // General, "0"
            Record(g, RecXf, Xf(font, format, false, 0xFC, filled));
    }
    {
        QByteArray b;
        U16(b, 0x8000);  // built-in style on XF 0
        U8(b, 0);        // Normal
        U8(b, 0xFF);
        Record(g, RecStyle, b);
    }
    QList<qsizetype> sheetOffsetAt;
    for (const QString& name : names) {
        QByteArray b;
        U32(b, 0);  // patched below
        U8(b, 0);   // visible
        U8(b, 0);   // worksheet
        ShortString(b, name);
        // Taken before the record is appended: the position field opens the body, just past the
        // 4-byte record header.
        sheetOffsetAt << g.size() + 4;
        Record(g, RecBoundSheet, b);
    }
    const SstLayout sst = LayOutSst(m_strings, references);
    QList<qsizetype> recordAt;
    for (int i = 0; i < sst.records.size(); ++i) {
        recordAt << g.size();
        Record(g, i == 0 ? RecSst : RecContinue, sst.records.at(i));
    }
    {
        QByteArray b;
        U16(b, sst.perBucket);
        for (const auto& [record, offset] : sst.bucketStarts) {
            // The globals open the stream, so positions in `g` are stream positions already. The
            // first string sits 8 bytes into the SST body; if that record starts at 1500, its
            // bucket gets 1512 as the position and 12 as the offset within the record.
            U32(b, quint32(recordAt.at(record) + 4 + offset));
            U16(b, quint16(4 + offset));
            U16(b, 0);
        }
        Record(g, RecExtSst, b);
    }
    Record(g, RecEof, {});

    stream = g;
    for (int s = 0; s < m_sheets.size(); ++s) {
        // The stream's length before the sheet is appended is where that sheet's BOF will stand.
        PutU32(stream, sheetOffsetAt.at(s), quint32(stream.size()));
        const auto& cells = m_sheets.at(s).cells;
        QByteArray w;
        Record(w, RecBof, Bof(0x0010));
        {
            quint32 lastRow = 0;
            quint16 firstCol = 0, lastCol = 0;
            // Rows come from the first and last cell because the cells are sorted by row, but
            // columns need a full scan. The upper bounds are one past the end: a lone cell at row
            // 4, column 2 gives 4, 5, 2, 3. An empty sheet gives zeros.
            if (!cells.empty()) {
                firstCol = 0xFFFF;
                for (const Cell& c : cells) {
                    firstCol = std::min(firstCol, c.column);
                    lastCol = std::max<quint16>(lastCol, c.column + 1);
                }
                lastRow = cells.back().row + 1;
            }
            QByteArray b;
            U32(b, cells.empty() ? 0 : cells.front().row);
            U32(b, lastRow);
            U16(b, firstCol);
            U16(b, lastCol);
            U16(b, 0);
            Record(w, RecDimensions, b);
        }
        // Blocks of 32 rows: their ROW records, then their cells, as Excel lays them out.
        size_t i = 0;
        while (i < cells.size()) {
            // Blocks follow row numbers, not the count of rows in use: cells in rows 31 and 32
            // fall into different blocks even when they are neighbours in the list.
            const quint32 block = cells[i].row / 32;
            size_t end = i;
            while (end < cells.size() && cells[end].row / 32 == block)
                ++end;
            // The inner loop moves `r` past the row, so each row with cells gets one ROW record.
            // Its last column is that of the final cell, thanks to the sort.
            for (size_t r = i; r < end;) {
                const quint32 row = cells[r].row;
                const quint16 first = cells[r].column;
                quint16 last = first;
                while (r < end && cells[r].row == row)
                    last = cells[r++].column;
                QByteArray b;
                U16(b, quint16(row));
                U16(b, first);
                U16(b, quint16(last + 1));
                U16(b, 0x00FF);       // default height
                U16(b, 0);
                U16(b, 0);
                U32(b, 0x000F0100);   // default cell format 15
                Record(w, RecRow, b);
            }
            for (size_t c = i; c < end; ++c) {
                const Cell& cell = cells[c];
                QByteArray b;
                U16(b, quint16(cell.row));
                U16(b, cell.column);
                U16(b, quint16(FirstOwnXf + cell.xf));
                if (cell.kind == Cell::Blank) {
                    Record(w, RecBlank, b);
                } else if (cell.kind == Cell::Label) {
                    U32(b, cell.sst);
                    Record(w, RecLabelSst, b);
                } else {
                    F64(b, cell.number);
                    Record(w, RecNumber, b);
                }
            }
            i = end;
        }
        Record(w, RecWindow2, Window2(s == 0));
        Record(w, RecEof, {});
        stream.append(w);
    }
    return true;
}

// ---- compound file ----

namespace {

constexpr quint32 FreeSect = 0xFFFFFFFF;
constexpr quint32 EndOfChain = 0xFFFFFFFE;
constexpr quint32 FatSect = 0xFFFFFFFD;
constexpr quint32 DifSect = 0xFFFFFFFC;
constexpr quint32 NoStream = 0xFFFFFFFF;
constexpr int SectorSize = 512;
constexpr int MiniSectorSize = 64;
constexpr int MiniCutoff = 4096;

qsizetype Sectors(qsizetype bytes, int size) { return (bytes + size - 1) / size; }

// An entry is 128 bytes, so four fill a sector. The name field holds 64 bytes with its terminator,
// which limits a name to 31 units, and the length counts bytes including the terminator: 18 for
// "Workbook". An empty name makes an unused entry.
QByteArray DirEntry(const QString& name, quint8 type, quint32 child, quint32 start, quint32 size)
{
    QByteArray b;
    if (!name.isEmpty()) {
        for (const QChar c : name)
            U16(b, c.unicode());
        U16(b, 0);
    }
    b.append(QByteArray(64 - b.size(), '\0'));
    U16(b, name.isEmpty() ? 0 : quint16((name.size() + 1) * 2));
    U8(b, type);
    U8(b, name.isEmpty() ? 0 : 1);  // black
    U32(b, NoStream);                // left
    U32(b, NoStream);                // right
    U32(b, child);
    b.append(QByteArray(16 + 4 + 8 + 8, '\0'));  // class id, state, times
    U32(b, start);
    U32(b, size);
    U32(b, 0);
    return b;
}

} // namespace

QByteArray CompoundFile(const QByteArray& workbook)
{
    // The format keeps streams under 4096 bytes in 64-byte mini sectors. A 3000-byte workbook
    // takes 47 of them, 3008 bytes in 6 ordinary sectors, plus 1 sector for the mini FAT, so 7
    // content sectors.
    const bool mini = workbook.size() < MiniCutoff;
    // Content sectors first: the Workbook stream itself, or the mini stream
    // holding it and the mini FAT; then the directory, the FAT, the DIFAT.
    qsizetype contentSectors = 0;
    qsizetype miniSectors = 0, miniStreamSectors = 0, miniFatSectors = 0;
    if (mini) {
        miniSectors = Sectors(workbook.size(), MiniSectorSize);
        miniStreamSectors = Sectors(miniSectors * MiniSectorSize, SectorSize);
        miniFatSectors = Sectors(miniSectors * 4, SectorSize);
        contentSectors = miniStreamSectors + miniFatSectors;
    } else {
        contentSectors = Sectors(workbook.size(), SectorSize);
    }
    const qsizetype dirSector = contentSectors;
    const qsizetype beforeFat = contentSectors + 1;
    qsizetype fat = 1, difat = 0;
    // The FAT also has to describe its own sectors and those of the DIFAT, so the sizes are
    // recomputed until they settle. With 128 sectors before it, one FAT sector would need 129
    // entries but holds 128; the next round finds 2 enough for 130. The header lists 109 FAT
    // sectors, and each DIFAT sector 127 more.
    for (;;) {
        const qsizetype needFat = Sectors(beforeFat + fat + difat, SectorSize / 4);
        const qsizetype needDifat = needFat > 109 ? Sectors(needFat - 109, 127) : 0;
        if (needFat == fat && needDifat == difat)
            break;
        fat = needFat;
        difat = needDifat;
    }
    const qsizetype fatStart = beforeFat;
    const qsizetype difatStart = fatStart + fat;
    const qsizetype total = difatStart + difat;

    // The table is made of whole sectors; entries beyond the last used sector keep the free mark.
    std::vector<quint32> table(size_t(fat * (SectorSize / 4)), FreeSect);
    // Each entry names the sector that follows it and the last one ends the chain; a count of 0
    // writes nothing.
    auto chain = [&](qsizetype first, qsizetype count) {
        for (qsizetype i = 0; i < count; ++i)
            table[size_t(first + i)] = i + 1 < count ? quint32(first + i + 1) : EndOfChain;
    };
    if (mini) {
        chain(0, miniStreamSectors);
        chain(miniStreamSectors, miniFatSectors);
    } else {
        chain(0, contentSectors);
    }
    chain(dirSector, 1);
    for (qsizetype i = 0; i < fat; ++i)
        table[size_t(fatStart + i)] = FatSect;
    for (qsizetype i = 0; i < difat; ++i)
        table[size_t(difatStart + i)] = DifSect;

    QByteArray out;
    out.reserve((total + 1) * SectorSize);
    // header
    out.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    out.append(QByteArray(16, '\0'));
    U16(out, 0x003E);
    U16(out, 0x0003);
    U16(out, 0xFFFE);
    U16(out, 9);  // 512-byte sectors
    U16(out, 6);  // 64-byte mini sectors
    out.append(QByteArray(6, '\0'));
    U32(out, 0);  // directory sectors: not counted in version 3
    U32(out, quint32(fat));
    U32(out, quint32(dirSector));
    U32(out, 0);
    U32(out, MiniCutoff);
    U32(out, mini ? quint32(miniStreamSectors) : EndOfChain);
    U32(out, quint32(miniFatSectors));
    U32(out, difat ? quint32(difatStart) : EndOfChain);
    U32(out, quint32(difat));
    // These 109 places bring the header to exactly 512 bytes, so sector 0 starts at offset 512.
    for (qsizetype i = 0; i < 109; ++i)
        U32(out, i < fat ? quint32(fatStart + i) : FreeSect);

    auto pad = [&out] {
        const qsizetype rest = (out.size() - SectorSize) % SectorSize;
        if (rest)
            out.append(QByteArray(SectorSize - rest, '\0'));
    };
    // From here the parts must follow in the order of the sector numbers worked out above, because
    // the tables refer to them by position alone.
    out.append(workbook);
    if (mini) {
        out.append(QByteArray(miniSectors * MiniSectorSize - workbook.size(), '\0'));
        pad();
        QByteArray miniFat;
        for (qsizetype i = 0; i < miniSectors; ++i)
            U32(miniFat, i + 1 < miniSectors ? quint32(i + 1) : EndOfChain);
        while (miniFat.size() < miniFatSectors * SectorSize)
            U32(miniFat, FreeSect);
        out.append(miniFat);
    } else {
        pad();
    }
    // The root entry owns the mini stream, so it carries that stream's start and its size in whole
    // mini sectors (3008 in the example), while the Workbook entry keeps the true 3000. Child 1 is
    // the index of the Workbook entry.
    out.append(DirEntry(QStringLiteral("Root Entry"), 5, 1, mini ? 0 : EndOfChain,
                        mini ? quint32(miniSectors * MiniSectorSize) : 0));
    // Start 0 serves both cases: it is the first mini sector for a small workbook and the first
    // ordinary sector otherwise.
    out.append(DirEntry(QStringLiteral("Workbook"), 2, NoStream, 0, quint32(workbook.size())));
    // Two unused entries complete the directory's single sector.
    out.append(DirEntry(QString(), 0, NoStream, 0, 0));
    out.append(DirEntry(QString(), 0, NoStream, 0, 0));
    for (const quint32 v : table)
        U32(out, v);
    for (qsizetype d = 0; d < difat; ++d) {
        for (qsizetype i = 0; i < 127; ++i) {
            // Numbering continues after the 109 FAT sectors named in the header: the first place
            // in the first DIFAT sector is FAT sector 109, and the second DIFAT sector starts at
            // 236. The sector's last four bytes link to the next one.
            const qsizetype f = 109 + d * 127 + i;
            U32(out, f < fat ? quint32(fatStart + f) : FreeSect);
        }
        U32(out, d + 1 < difat ? quint32(difatStart + d + 1) : EndOfChain);
    }
    return out;
}

} // namespace Biff8
