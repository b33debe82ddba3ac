#pragma once
#include "common/Money.h"

#include <QHash>
#include <QString>
#include <optional>
#include <string_view>
#include <vector>

struct sqlite3_stmt;

// One row of a result table, read by column position or name.
class dbRow {
public:
    virtual ~dbRow() = default;
    virtual int Int(int column) const = 0;                // -2 past the last column
    virtual int Int(const QString& name) const = 0;       // -1 for an unknown name
    virtual QString Text(int column) const = 0;           // empty past the last column
    virtual QString Text(const QString& name) const = 0;  // empty for an unknown name
    virtual float Decimal(const QString& name) const = 0; // 99999 for an unknown name
};

class dbResult;

// A row of a dbResult. Refers to the result's cells: it must not outlive it.
class qvSqliteRow : public dbRow {
public:
    qvSqliteRow(const dbResult& result, int row);
    int Int(int column) const override;
    int Int(const QString& name) const override;
    QString Text(int column) const override;
    QString Text(const QString& name) const override;
    float Decimal(const QString& name) const override;

    qint64 Int64(int column) const;  // same rule, full width (bit sets above 2^31)
    double Double(int column) const;
    float Real(int column) const { return static_cast<float>(Double(column)); }
    // An amount or a rate as its stored decimal value reads (0 past the last column).
    Money Amount(int column) const;
    Rate Ratio(int column) const;
    int RowNumber() const { return m_row; }

private:
    const dbResult* m_result;
    int m_row;  // 1-based; row 0 holds the column names
};

// The result of one query: every cell as text (NULL reads as empty text),
// row 0 holding the column names.
class dbResult {
public:
    dbResult() = default;
    dbResult(int columns, std::vector<QString> cells);

    int Rows() const { return m_rows; }
    int Columns() const { return m_columns; }
    // rows 1 … Rows(); anything else gives no row
    std::optional<qvSqliteRow> Row(int row) const;
    const QString& Cell(int row, int column) const { return m_cells[static_cast<size_t>(row) * m_columns + column]; }
    int ColumnIndex(const QString& name) const { return m_names.value(name, -1); }
    QString ColumnName(int column) const { return column >= 0 && column < m_columns ? m_cells[column] : QString(); }


private:
    int m_rows = 0;
    int m_columns = 0;
    std::vector<QString> m_cells;
    QHash<QString, int> m_names;
};

// The current row of a running statement (CDBLocal::ForEachRow), read by the
// same rules as a result table's row: each value is what its text would give.
// Numbers are taken as numbers where that provably gives the same value, so a
// long list is read without turning every cell into text first.
class dbStatementRow {
public:
    explicit dbStatementRow(sqlite3_stmt* stmt);

    int Columns() const { return m_columns; }
    QString ColumnName(int column) const;
    bool IsNull(int column) const;
    int Int(int column) const;       // -2 past the last column
    qint64 Int64(int column) const;
    QString Text(int column) const;  // empty past the last column
    double Double(int column) const;
    // Double(column) as a float, without the text where the float is the same.
    float Real(int column) const;
    Money Amount(int column) const;
    Rate Ratio(int column) const;
    // The value's text as the engine converts it (UTF-8; what LIKE compares),
    // valid until the next row; empty for NULL.
    std::string_view Utf8(int column) const;
    // Whether the stored value is an integer (not text, real, blob or NULL).
    bool IsInteger(int column) const;

private:
    sqlite3_stmt* m_stmt;
    int m_columns;
};
