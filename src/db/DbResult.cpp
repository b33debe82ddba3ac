#include "DbResult.h"

#include "common/TextRules.h"

dbResult::dbResult(int columns, std::vector<QString> cells)
    : m_columns(columns), m_cells(std::move(cells))
{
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
