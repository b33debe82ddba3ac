#pragma once
#include "common/GridFilter.h"

#include <QAbstractProxyModel>
#include <QString>
#include <QStringList>

#include <vector>

class GridModel;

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
