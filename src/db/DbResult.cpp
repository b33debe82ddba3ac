/*
 * Reads query results cell by cell, from a finished table of texts or from the current row of a
 * running SQLite statement, under one set of rules. The table's rows look their cells up in
 * dbResult and parse the text on each call. The statement's row asks for a cell's storage class
 * where numbers matter and takes a number directly if it equals what the text would give,
 * otherwise going through the text. A column out of range gives a fixed value instead of an error.
 */
#include "DbResult.h"

#include "common/TextRules.h"

#include <sqlite3.h>

dbResult::dbResult(int columns, std::vector<QString> cells)
    : m_columns(columns), m_cells(std::move(cells))
{
    // Cells lie row after row with the names first: 12 cells in 3 columns make 4 rows, so 3 of
    // data. Zero columns must not reach the division.
    m_rows = columns > 0 ? static_cast<int>(m_cells.size() / columns) - 1 : 0;
    if (m_rows < 0)
        m_rows = 0;
    for (int c = 0; c < m_columns; ++c)
        m_names.insert(m_cells[c], c);  // a repeated name maps to its last position
}

std::optional<qvSqliteRow> dbResult::Row(int row) const
{
    if (row < 1 || row > m_rows)
        return std::nullopt;
    return qvSqliteRow(*this, row);
}

qvSqliteRow::qvSqliteRow(const dbResult& result, int row) : m_result(&result), m_row(row) {}

int qvSqliteRow::Int(int column) const
{
    if (column < 0 || column >= m_result->Columns())
        return -2;
    return static_cast<int>(NumericText(m_result->Cell(m_row, column)));
}

int qvSqliteRow::Int(const QString& name) const
{
    const int column = m_result->ColumnIndex(name);
    // Cell checks no bounds, so the -1 for an unknown name has to stop here.
    if (column < 0)
        return -1;
    return static_cast<int>(NumericText(m_result->Cell(m_row, column)));
}

QString qvSqliteRow::Text(int column) const
{
    if (column < 0 || column >= m_result->Columns())
        return QString();
    return m_result->Cell(m_row, column);
}

QString qvSqliteRow::Text(const QString& name) const
{
    const int column = m_result->ColumnIndex(name);
    return column < 0 ? QString() : m_result->Cell(m_row, column);
}

float qvSqliteRow::Decimal(const QString& name) const
{
    const int column = m_result->ColumnIndex(name);
    if (column < 0)
        return 99999.0f;
    return static_cast<float>(DecimalText(m_result->Cell(m_row, column)));
}

Money qvSqliteRow::Amount(int column) const
{
    // Text supplies the range check: a bad column arrives here as empty text.
    return Money::FromText(Text(column));
}

Rate qvSqliteRow::Ratio(int column) const
{
    return Rate::FromText(Text(column));
}

qint64 qvSqliteRow::Int64(int column) const
{
    if (column < 0 || column >= m_result->Columns())
        return -2;
    return NumericText(m_result->Cell(m_row, column));
}

double qvSqliteRow::Double(int column) const
{
    if (column < 0 || column >= m_result->Columns())
        return 0.0;
    return DecimalText(m_result->Cell(m_row, column));
}

// The statement is borrowed: this class does not step, reset or finalize it.
dbStatementRow::dbStatementRow(sqlite3_stmt* stmt) : m_stmt(stmt), m_columns(sqlite3_column_count(stmt)) {}

QString dbStatementRow::ColumnName(int column) const
{
    if (column < 0 || column >= m_columns)
        return QString();
    return QString::fromUtf8(sqlite3_column_name(m_stmt, column));
}

std::string_view dbStatementRow::Utf8(int column) const
{
    if (column < 0 || column >= m_columns)
        return {};
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    if (!text)
        return {};
    // The length is asked after the text, because sqlite3_column_text may first convert the value
    // to UTF-8 and the byte count has to belong to that form.
    return {text, static_cast<size_t>(sqlite3_column_bytes(m_stmt, column))};
}

bool dbStatementRow::IsInteger(int column) const
{
    return column >= 0 && column < m_columns && sqlite3_column_type(m_stmt, column) == SQLITE_INTEGER;
}

bool dbStatementRow::IsNull(int column) const
{
    return column < 0 || column >= m_columns || sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

qint64 dbStatementRow::Int64(int column) const
{
    if (column < 0 || column >= m_columns)
        return -2;
    // the text reader stops adding digits from 2^40 on
    constexpr qint64 kExact = qint64(1) << 40;
    // The type is read before the conversion to text, after which SQLite no longer defines it.
    if (sqlite3_column_type(m_stmt, column) == SQLITE_INTEGER) {
        const qint64 v = sqlite3_column_int64(m_stmt, column);
        if (v > -kExact && v < kExact)
            return v;
    }
    // 1099511627776, which is 2^40, already comes here, as do reals, texts and NULL.
    return NumericText(Text(column));
}

int dbStatementRow::Int(int column) const
{
    // Keeps the low 32 bits: 4294967297 comes out as 1.
    return static_cast<int>(Int64(column));
}

QString dbStatementRow::Text(int column) const
{
    if (column < 0 || column >= m_columns)
        return QString();
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, column)) : QString();
}

double dbStatementRow::Double(int column) const
{
    if (column < 0 || column >= m_columns)
        return 0.0;
    return DecimalText(Text(column));
}

float dbStatementRow::Real(int column) const
{
    if (column < 0 || column >= m_columns)
        return 0.0f;
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_NULL:
        return 0.0f;
    case SQLITE_INTEGER: {
        const qint64 v = sqlite3_column_int64(m_stmt, column);
        // Below 2^40 an integer fits a double exactly, so the value is rounded once, on the way to
        // float.
        if (v > -(qint64(1) << 40) && v < (qint64(1) << 40))
            return static_cast<float>(static_cast<double>(v));
        break;
    }
    case SQLITE_FLOAT: {
        // The engine writes a real with 15 digits, so the text's value lies
        // within 1e-14 of this one: when that whole interval rounds to one
        // float, it is the float the text gives.
        const double v = sqlite3_column_double(m_stmt, column);
        // 0.1 passes, as both ends give one float. 1 + 2^-24 lies midway between two floats, so
        // its ends differ and the text decides.
        if (static_cast<float>(v * (1 - 1e-14)) == static_cast<float>(v * (1 + 1e-14)))
            return static_cast<float>(v);
        break;
    }
    default:
        break;
    }
    return static_cast<float>(Double(column));
}

Money dbStatementRow::Amount(int column) const
{
    if (column < 0 || column >= m_columns)
        return Money();
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_NULL:
        return Money();
    case SQLITE_INTEGER:
        // Int64 sends integers of 2^40 and beyond through the text, so amounts keep the same
        // limit.
        return Money::FromYuan(Int64(column));
    case SQLITE_FLOAT:
        // the same fifteen digits the engine's text would give
        return Money::FromStored(sqlite3_column_double(m_stmt, column));
    default:
        return Money::FromText(Text(column));
    }
}

Rate dbStatementRow::Ratio(int column) const
{
    if (column < 0 || column >= m_columns)
        return Rate();
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_NULL:
        return Rate();
    case SQLITE_INTEGER:
        // A whole number is scaled up to the unit FromMicros takes: 2 becomes 2 * kScale.
        return Rate::FromMicros(Int64(column) * Rate::kScale);
    case SQLITE_FLOAT:
        return Rate::FromStored(sqlite3_column_double(m_stmt, column));
    default:
        return Rate::FromText(Text(column));
    }
}
