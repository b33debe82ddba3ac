#pragma once
// Grids always show this model through its filter proxy; one include gives both.
#include "common/GridFilter.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

// The lower-cased texts of one column packed into one buffer: a filter pass
// then reads one block of memory instead of one allocation per cell.
class FoldedColumn {
public:
    QStringView Cell(int row) const
    {
        const Span span = m_spans[row];
        return QStringView(m_chars.data() + span.start, qsizetype(span.length));
    }
    // Where the cells' characters end: reading up to there is safe.
    const char16_t* End() const { return m_chars.data() + m_chars.size(); }
    void Append(QStringView lower);
    void Set(int row, QStringView lower);
    void Erase(int first, int count);
    void Clear();

private:
    struct Span {
        quint32 start = 0;
        quint32 length = 0;
    };
    void Compact();

    std::vector<char16_t> m_chars;
    std::vector<Span> m_spans;
    size_t m_garbage = 0;  // characters of replaced texts
};

// The rows of one grid: display texts per cell, the screen's record pointer
// (never owned), and an optional text and background colour per row.
class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GridModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // `pos` outside 0..ColumnCount() appends; returns the new column's index.
    int InsertColumn(int pos, const QString& title, bool centred);
    void SetColumnCentred(int column, bool centred);
    bool ColumnCentred(int column) const;
    QString ColumnTitle(int column) const;
    int ColumnCount() const { return int(m_titles.size()); }

    // Missing texts are empty, extra ones are dropped. Returns the row's index.
    int AddRow(const QStringList& texts, void* record);
    // Appends many rows with one notification (a page loading its list).
    // `textColors` (optional) by row as well.
    void AddRows(const QList<QStringList>& texts, const QList<void*>& records, const QList<QColor>& textColors = {});
    void SetText(int row, int column, const QString& text);
    QString Text(int row, int column) const;
    void RemoveRows(int row, int count);
    void Clear();
    int RowCount() const { return int(m_records.size()); }

    void* Record(int row) const;
    void SetRecord(int row, void* record);
    void SetTextColor(int row, const QColor& color);
    void SetBackColor(int row, const QColor& color);
    QColor TextColor(int row) const;
    QColor BackColor(int row) const;

    // For the filter pass: the lower-cased texts of one column, by row, and
    // the number column's values.
    // Folded when the filter first asks: a page that is opened and closed
    // again without filtering never pays for it.
    const FoldedColumn& Folded(int column) const;
    const std::vector<qint64>& Numbers() const { return m_numbers; }
    const std::vector<QString>& TextColumn(int column) const { return m_text[column]; }

private:
    bool ValidRow(int row) const { return row >= 0 && row < RowCount(); }
    bool ValidCell(int row, int column) const { return ValidRow(row) && column >= 0 && column < ColumnCount(); }
    void AppendRowData(const QStringList& texts, void* record);
    void StoreText(int row, int column, const QString& text);

    QStringList m_titles;
    std::vector<bool> m_centred;
    // Column-major so that one filter pass walks one contiguous array.
    std::vector<std::vector<QString>> m_text;
    mutable std::vector<FoldedColumn> m_folded;
    mutable std::vector<int> m_foldedRows;  // by column: rows 0 … n-1 are folded
    std::vector<qint64> m_numbers;
    std::vector<void*> m_records;
    std::vector<QColor> m_textColors;
    std::vector<QColor> m_backColors;
};
