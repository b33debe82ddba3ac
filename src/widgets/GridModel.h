#pragma once
#include <QAbstractProxyModel>
#include <QAbstractTableModel>
#include <QColor>
#include <QString>
#include <QStringList>

#include <vector>

// The filter rules of the list grids. Column 2 takes keyword alternatives
// separated by "or", column 3 compares numbers, every other column matches a
// substring ignoring case. Filter texts are parsed once per keystroke; cells
// are compared through their lower-cased copies kept by the model.
namespace GridFilter {

inline constexpr int kKeywordColumn = 2;
inline constexpr int kNumberColumn = 3;

struct Term {
    enum class Kind { Substring, Keywords, Number };
    Kind kind = Kind::Substring;
    bool passesAll = true;   // nothing to test: every cell passes

    QString needle;          // Substring: lower-cased, trimmed
    QStringList pieces;      // Keywords: non-empty pieces before the last "or"
    QString last;            // Keywords: the piece after the last "or"
    bool testLast = true;    // Keywords: the last piece decides when no earlier one passed

    enum class Op { Equal, Below, Above };
    Op op = Op::Equal;       // Number
    qint64 limit = 0;
};

Term Parse(int column, const QString& filterText);
// `lowerCell` is the cell's text lower-cased; `cellNumber` its CellNumber().
bool Passes(const Term& term, QStringView lowerCell, qint64 cellNumber);
// The value of a cell holding a 32-bit integer, signed or unsigned; else 0.
qint64 CellNumber(const QString& text);

} // namespace GridFilter

// The lower-cased texts of one column packed into one buffer: a filter pass
// then reads one block of memory instead of one allocation per cell.
class FoldedColumn {
public:
    QStringView Cell(int row) const
    {
        const Span span = m_spans[row];
        return QStringView(m_chars.data() + span.start, qsizetype(span.length));
    }
    void Append(QStringView lower);
    void Set(int row, QStringView lower);
    void Resize(int rows);  // new rows are empty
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
    void AddRows(const QList<QStringList>& texts, const QList<void*>& records);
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
    const FoldedColumn& Folded(int column) const { return m_folded[column]; }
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
    std::vector<FoldedColumn> m_folded;
    std::vector<qint64> m_numbers;
    std::vector<void*> m_records;
    std::vector<QColor> m_textColors;
    std::vector<QColor> m_backColors;
};

// Shows the rows of a GridModel that pass the filter texts, in the order of
// the sorted column. The whole visible list is recomputed in one pass per
// filter change; the model is reset so views do not receive one removal per
// gap in the result.
class GridFilterProxy : public QAbstractProxyModel {
    Q_OBJECT
public:
    explicit GridFilterProxy(QObject* parent = nullptr);

    void setSourceModel(QAbstractItemModel* model) override;
    GridModel* Source() const { return m_source; }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    void SetFilterText(int column, const QString& text);
    QString FilterText(int column) const;
    void ClearFilters();
    // Re-sorts and re-filters all rows (after texts changed or rows were added
    // to a sorted list).
    void Refresh();

    int SourceRow(int proxyRow) const;   // -1 when out of range
    int ProxyRow(int sourceRow) const;   // -1 when hidden or out of range
    int SortColumn() const { return m_sortColumn; }
    Qt::SortOrder SortOrder() const { return m_sortOrder; }

signals:
    // Emitted around a re-filter, which resets the model; views use it to
    // keep the current row.
    void AboutToRefilter();
    void Refiltered();

private:
    bool Accepts(int sourceRow) const;
    void ReparseTerms();
    void RebuildOrder();
    void RebuildVisible();
    void ResetVisible();
    void SourceRowsInserted(const QModelIndex& parent, int first, int last);
    void SourceRowsAboutToBeRemoved(const QModelIndex& parent, int first, int last);
    void SourceRowsRemoved(const QModelIndex& parent, int first, int last);
    void SourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                           const QList<int>& roles);
    void SourceReset();
    void ScheduleResort();

    GridModel* m_source = nullptr;
    QStringList m_filterTexts;
    std::vector<GridFilter::Term> m_terms;   // by column
    std::vector<int> m_activeColumns;         // columns whose term can hide a row
    std::vector<int> m_order;                 // all source rows, sorted
    std::vector<int> m_visible;               // proxy row -> source row
    std::vector<int> m_sourceToProxy;         // source row -> proxy row or -1
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    bool m_resortPending = false;
    bool m_removingContiguous = false;
    int m_pendingRemoval = -1;
};
