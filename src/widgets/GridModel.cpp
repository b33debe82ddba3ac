/*
 * Holds the grid's cells column by column, with a record pointer, two colours and a number value
 * for each row in parallel vectors. Every change has to keep these vectors the same length and lie
 * between the matching begin and end calls, because attached proxies and views update from those
 * signals. For filtering, a lower-case copy of a column is kept as one run of characters with a
 * span per row. It is built only when Folded() is asked for it, and covers the first m_foldedRows
 * rows of its column.
 */
#include "widgets/GridModel.h"

#include "common/GridFilter.h"

#include <algorithm>


// Cells lie one after another without separators; the span alone marks where a cell begins and
// ends.
void FoldedColumn::Append(QStringView lower)
{
    Span span;
    span.start = quint32(m_chars.size());
    span.length = quint32(lower.size());
    m_chars.insert(m_chars.end(), lower.utf16(), lower.utf16() + lower.size());
    m_spans.push_back(span);
}

// Replaces a cell without moving the others. A text that fits is written over the old one, and a
// longer one goes to the end of the buffer, leaving its old place unused. Replacing 6 characters
// with 4 adds 2 to m_garbage; replacing them with 9 adds 6.
void FoldedColumn::Set(int row, QStringView lower)
{
    Span& span = m_spans[row];
    if (lower.size() <= qsizetype(span.length)) {
        std::copy(lower.utf16(), lower.utf16() + lower.size(), m_chars.begin() + span.start);
        m_garbage += span.length - lower.size();
        span.length = quint32(lower.size());
    } else {
        m_garbage += span.length;
        span.start = quint32(m_chars.size());
        span.length = quint32(lower.size());
        m_chars.insert(m_chars.end(), lower.utf16(), lower.utf16() + lower.size());
    }
    // Both limits have to be passed: small columns are not worth compacting, and waiting until
    // over half is unused keeps large ones from being copied too often. With 10000 characters,
    // 5000 unused ones do not trigger it, but 5001 do.
    if (m_garbage > 4096 && m_garbage > m_chars.size() / 2)
        Compact();
}

void FoldedColumn::Erase(int first, int count)
{
    // Only the spans go; the characters stay behind as garbage. Their lengths have to be added up
    // before the spans are erased.
    for (int row = first; row < first + count; ++row)
        m_garbage += m_spans[row].length;
    m_spans.erase(m_spans.begin() + first, m_spans.begin() + first + count);
    if (m_garbage > 4096 && m_garbage > m_chars.size() / 2)
        Compact();
}

void FoldedColumn::Clear()
{
    m_chars.clear();
    m_spans.clear();
    m_garbage = 0;
}

// Copies the live cells in row order into a new buffer, which also brings cells that Set moved to
// the end back into sequence. Spans (0, 3) and (7, 2) in a buffer of 9 with 4 unused become (0, 3)
// and (3, 2) in one of 5.
void FoldedColumn::Compact()
{
    std::vector<char16_t> chars;
    chars.reserve(m_chars.size() - m_garbage);
    for (Span& span : m_spans) {
        // The old position has to be taken before start is overwritten with the new one.
        const auto from = m_chars.begin() + span.start;
        span.start = quint32(chars.size());
        chars.insert(chars.end(), from, from + span.length);
    }
    m_chars = std::move(chars);
    m_garbage = 0;
}

GridModel::GridModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

int GridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : RowCount();
}

int GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount();
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !ValidCell(index.row(), index.column()))
        return {};
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return m_text[index.column()][row];
    case Qt::ForegroundRole:
        // An invalid colour means none was set; the empty value lets the view use its own.
        return m_textColors[row].isValid() ? QVariant(m_textColors[row]) : QVariant();
    case Qt::BackgroundRole:
        return m_backColors[row].isValid() ? QVariant(m_backColors[row]) : QVariant();
    case Qt::TextAlignmentRole:
        return m_centred[index.column()] ? QVariant(int(Qt::AlignCenter))
                                         : QVariant(int(Qt::AlignLeft | Qt::AlignVCenter));
    default:
        return {};
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section < 0 || section >= ColumnCount())
        return {};
    if (role == Qt::DisplayRole)
        return m_titles[section];
    if (role == Qt::TextAlignmentRole)
        return m_centred[section] ? QVariant(int(Qt::AlignCenter))
                                  : QVariant(int(Qt::AlignLeft | Qt::AlignVCenter));
    return {};
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

int GridModel::InsertColumn(int pos, const QString& title, bool centred)
{
    // Any position out of range, such as -1, appends the column; the position really used is
    // returned.
    if (pos < 0 || pos > ColumnCount())
        pos = ColumnCount();
    beginInsertColumns(QModelIndex(), pos, pos);
    m_titles.insert(pos, title);
    m_centred.insert(m_centred.begin() + pos, centred);
    // Existing rows get an empty cell each, so the new column is as long as the others.
    m_text.insert(m_text.begin() + pos, std::vector<QString>(m_records.size()));
    m_folded.insert(m_folded.begin() + pos, FoldedColumn());
    // Zero rows folded: the lower-case copy is made when the column is first filtered.
    m_foldedRows.insert(m_foldedRows.begin() + pos, 0);
    // The number column's values follow whatever column now sits at its index.
    if (pos <= GridFilter::kNumberColumn) {
        // A column inserted at or before the number column's index shifts another one into that
        // index, so all values are read again. They are 0 while the table has too few columns.
        for (int row = 0; row < RowCount(); ++row)
            m_numbers[row] = GridFilter::kNumberColumn < ColumnCount()
                                 ? GridFilter::CellNumber(m_text[GridFilter::kNumberColumn][row])
                                 : 0;
    }
    endInsertColumns();
    return pos;
}

void GridModel::SetColumnCentred(int column, bool centred)
{
    // An unchanged setting returns early and spares the views a repaint.
    if (column < 0 || column >= ColumnCount() || m_centred[column] == centred)
        return;
    m_centred[column] = centred;
    emit headerDataChanged(Qt::Horizontal, column, column);
    if (RowCount() > 0)
        emit dataChanged(index(0, column), index(RowCount() - 1, column), {Qt::TextAlignmentRole});
}

bool GridModel::ColumnCentred(int column) const
{
    return column >= 0 && column < ColumnCount() && m_centred[column];
}

QString GridModel::ColumnTitle(int column) const
{
    return column >= 0 && column < ColumnCount() ? m_titles[column] : QString();
}

// Writes the text and brings its derived values along. It neither checks the cell nor sends a
// signal; both are left to the caller.
void GridModel::StoreText(int row, int column, const QString& text)
{
    m_text[column][row] = text;
    // Rows not folded yet need nothing here, as Folded() will read the new text. With 100 of 150
    // rows folded, a change in row 120 is only stored.
    if (row < m_foldedRows[column])
        m_folded[column].Set(row, text.toLower());
    if (column == GridFilter::kNumberColumn)
        m_numbers[row] = GridFilter::CellNumber(text);
}

// Brings the lower-case copy up to date and returns it. It continues where the last call stopped,
// so after 10 rows are added to 5000 folded ones only those 10 are converted. Callers that need
// current cells have to come through here, since added rows are not folded by themselves.
const FoldedColumn& GridModel::Folded(int column) const
{
    FoldedColumn& folded = m_folded[column];
    int& done = m_foldedRows[column];
    if (done < RowCount()) {
        const std::vector<QString>& texts = m_text[column];
        for (; done < RowCount(); ++done)
            folded.Append(texts[size_t(done)].toLower());
    }
    return folded;
}

// Adds one entry to each of the row vectors. The caller opens and closes the insertion, which lets
// AddRows announce many rows at once.
void GridModel::AppendRowData(const QStringList& texts, void* record)
{
    const int row = RowCount();
    m_records.push_back(record);
    m_numbers.push_back(0);
    m_textColors.emplace_back();
    m_backColors.emplace_back();
    for (int column = 0; column < ColumnCount(); ++column) {
        // A short list leaves the remaining cells empty; texts beyond the last column are ignored.
        if (column < texts.size())
            m_text[column].push_back(texts[column]);
        else
            m_text[column].emplace_back();
    }
    // The index has to exist in both the table and the given texts; otherwise the value stays at
    // the 0 pushed above.
    if (GridFilter::kNumberColumn < std::min<qsizetype>(ColumnCount(), texts.size()))
        m_numbers[row] = GridFilter::CellNumber(texts[GridFilter::kNumberColumn]);
}

int GridModel::AddRow(const QStringList& texts, void* record)
{
    const int row = RowCount();
    beginInsertRows(QModelIndex(), row, row);
    AppendRowData(texts, record);
    endInsertRows();
    return row;
}

void GridModel::AddRows(const QList<QStringList>& texts, const QList<void*>& records,
                        const QList<QColor>& textColors)
{
    if (texts.isEmpty())
        return;
    const int first = RowCount();
    // room for all of them at once: a list of thousands of rows is not
    // copied over and over as it grows
    const size_t rows = size_t(first) + size_t(texts.size());
    m_records.reserve(rows);
    m_numbers.reserve(rows);
    m_textColors.reserve(rows);
    m_backColors.reserve(rows);
    for (int column = 0; column < ColumnCount(); ++column)
        m_text[column].reserve(rows);
    // One notice for the whole batch, so an attached proxy handles it as a single insertion.
    beginInsertRows(QModelIndex(), first, first + int(texts.size()) - 1);
    for (qsizetype i = 0; i < texts.size(); ++i) {
        // Records and colours may be shorter than the texts: rows without one get a null record or
        // no colour of their own.
        AppendRowData(texts[i], i < records.size() ? records[i] : nullptr);
        if (i < textColors.size())
            m_textColors[first + int(i)] = textColors[i];
    }
    endInsertRows();
}

void GridModel::SetText(int row, int column, const QString& text)
{
    if (!ValidCell(row, column))
        return;
    StoreText(row, column, text);
    const QModelIndex cell = index(row, column);
    emit dataChanged(cell, cell, {Qt::DisplayRole, Qt::ToolTipRole});
}

QString GridModel::Text(int row, int column) const
{
    return ValidCell(row, column) ? m_text[column][row] : QString();
}

void GridModel::RemoveRows(int row, int count)
{
    if (!ValidRow(row) || count <= 0)
        return;
    // Cut to the rows that exist: asking for 5 rows from row 8 of 10 removes 2.
    count = std::min(count, RowCount() - row);
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    const auto erase = [row, count](auto& v) { v.erase(v.begin() + row, v.begin() + row + count); };
    for (auto& column : m_text)
        erase(column);
    for (size_t column = 0; column < m_folded.size(); ++column) {
        // Only the folded rows among the removed ones have spans. With 10 rows folded, removing 4
        // from row 8 erases 2 spans and leaves 8 folded; removing from row 12 gives a negative
        // number, raised to 0.
        const int folded = std::max(0, std::min(count, m_foldedRows[column] - row));
        if (folded > 0) {
            m_folded[column].Erase(row, folded);
            m_foldedRows[column] -= folded;
        }
    }
    erase(m_numbers);
    erase(m_records);
    erase(m_textColors);
    erase(m_backColors);
    endRemoveRows();
}

void GridModel::Clear()
{
    beginResetModel();
    // The columns and their titles stay; only the rows go. The records are not deleted, just their
    // pointers dropped.
    for (auto& column : m_text)
        column.clear();
    for (FoldedColumn& column : m_folded)
        column.Clear();
    // Has to go back to 0 along with the cleared copies, or Folded() would skip the first new
    // rows.
    std::fill(m_foldedRows.begin(), m_foldedRows.end(), 0);
    m_numbers.clear();
    m_records.clear();
    m_textColors.clear();
    m_backColors.clear();
    endResetModel();
}

void* GridModel::Record(int row) const
{
    return ValidRow(row) ? m_records[row] : nullptr;
}

void GridModel::SetRecord(int row, void* record)
{
    // No signal is sent, because data() returns nothing that depends on the record.
    if (ValidRow(row))
        m_records[row] = record;
}

void GridModel::SetTextColor(int row, const QColor& color)
{
    // Without columns there is no cell that dataChanged could name.
    if (!ValidRow(row) || ColumnCount() == 0)
        return;
    m_textColors[row] = color;
    emit dataChanged(index(row, 0), index(row, ColumnCount() - 1), {Qt::ForegroundRole});
}

void GridModel::SetBackColor(int row, const QColor& color)
{
    if (!ValidRow(row) || ColumnCount() == 0)
        return;
    // An invalid colour takes the row back to the view's own background.
    m_backColors[row] = color;
    emit dataChanged(index(row, 0), index(row, ColumnCount() - 1), {Qt::BackgroundRole});
}

QColor GridModel::TextColor(int row) const
{
    return ValidRow(row) ? m_textColors[row] : QColor();
}

QColor GridModel::BackColor(int row) const
{
    return ValidRow(row) ? m_backColors[row] : QColor();
}
