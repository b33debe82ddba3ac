/*
 * Sits between a GridModel and its views and decides which source rows appear and in what order.
 * Three lists carry the state: m_order holds the source rows in sorted order, m_visible is the
 * part of it that passes the filters, and m_sourceToProxy is the inverse of m_visible. Filter
 * texts are parsed into terms, the order is rebuilt before the visible list, and the inverse comes
 * last. Changes in the source arrive as signals and are answered with the smallest notice that
 * fits: an insertion or removal of rows, a layout change, or a full reset.
 */
#include "widgets/GridFilterProxy.h"

#include "widgets/GridModel.h"

#include <QCollator>
#include <QTimer>

#include <algorithm>

GridFilterProxy::GridFilterProxy(QObject* parent)
    : QAbstractProxyModel(parent)
{
}

void GridFilterProxy::setSourceModel(QAbstractItemModel* model)
{
    // The reset spans the whole switch, so views do not read the lists while they still describe
    // the old source.
    beginResetModel();
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = qobject_cast<GridModel*>(model);
    // Filtering and sorting read the columns of a GridModel directly, so another model type is not
    // accepted. A null model is allowed and leaves the proxy empty.
    Q_ASSERT(m_source || !model);
    QAbstractProxyModel::setSourceModel(m_source);
    if (m_source) {
        connect(m_source, &QAbstractItemModel::rowsInserted, this, &GridFilterProxy::SourceRowsInserted);
        connect(m_source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                &GridFilterProxy::SourceRowsAboutToBeRemoved);
        connect(m_source, &QAbstractItemModel::rowsRemoved, this, &GridFilterProxy::SourceRowsRemoved);
        connect(m_source, &QAbstractItemModel::dataChanged, this, &GridFilterProxy::SourceDataChanged);
        // Opens the reset that SourceReset closes. The signal goes out first, while the old rows
        // can still be read.
        connect(m_source, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
            emit AboutToRefilter();
            beginResetModel();
        });
        connect(m_source, &QAbstractItemModel::modelReset, this, &GridFilterProxy::SourceReset);
        connect(m_source, &QAbstractItemModel::columnsAboutToBeInserted, this,
                [this](const QModelIndex&, int first, int last) { beginInsertColumns({}, first, last); });
        connect(m_source, &QAbstractItemModel::columnsInserted, this,
                [this](const QModelIndex&, int first, int last) {
                    // Filter texts move with their columns: a text on column 2 is on column 3
                    // after one column is inserted at 1.
                    for (int c = first; c <= last; ++c)
                        m_filterTexts.insert(c, QString());
                    // The rules go by column number: filters that moved change rule.
                    ReparseTerms();
                    // The insertion has to be closed before ResetVisible opens a reset, as the two
                    // notices must not overlap. Without an active filter the visible rows cannot
                    // have changed, and no reset is needed.
                    endInsertColumns();
                    if (!m_activeColumns.empty())
                        ResetVisible();
                });
        connect(m_source, &QAbstractItemModel::headerDataChanged, this, &QAbstractItemModel::headerDataChanged);
    }
    m_filterTexts = QStringList();
    if (m_source) {
        for (int c = 0; c < m_source->ColumnCount(); ++c)
            m_filterTexts.append(QString());
    }
    m_terms.clear();
    m_activeColumns.clear();
    // Order first, since RebuildVisible walks m_order. The sort column outlives a change of source
    // and is applied to the new one here.
    RebuildOrder();
    RebuildVisible();
    endResetModel();
}

QModelIndex GridFilterProxy::index(int row, int column, const QModelIndex& parent) const
{
    // The table is flat: an index below a valid parent does not exist.
    if (parent.isValid() || row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    return createIndex(row, column);
}

QModelIndex GridFilterProxy::parent(const QModelIndex&) const
{
    return {};
}

int GridFilterProxy::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_visible.size());
}

int GridFilterProxy::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_source ? 0 : m_source->ColumnCount();
}

bool GridFilterProxy::hasChildren(const QModelIndex& parent) const
{
    return !parent.isValid() && rowCount() > 0;
}

QModelIndex GridFilterProxy::mapToSource(const QModelIndex& proxyIndex) const
{
    // m_visible is indexed by proxy row, so a row beyond its end has no source row.
    if (!m_source || !proxyIndex.isValid() || proxyIndex.row() >= int(m_visible.size()))
        return {};
    return m_source->index(m_visible[proxyIndex.row()], proxyIndex.column());
}

QModelIndex GridFilterProxy::mapFromSource(const QModelIndex& sourceIndex) const
{
    if (!sourceIndex.isValid())
        return {};
    // A row hidden by a filter has proxy row -1 and gives an invalid index.
    const int row = ProxyRow(sourceIndex.row());
    return row < 0 ? QModelIndex() : index(row, sourceIndex.column());
}

QVariant GridFilterProxy::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Columns are passed through in the source's order, so the section number is the same on both
    // sides.
    if (orientation == Qt::Horizontal)
        return m_source ? m_source->headerData(section, orientation, role) : QVariant();
    // Row header: the shown position, counted from 1.
    if (role == Qt::DisplayRole)
        return section + 1;
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}

int GridFilterProxy::SourceRow(int proxyRow) const
{
    return proxyRow >= 0 && proxyRow < int(m_visible.size()) ? m_visible[proxyRow] : -1;
}

int GridFilterProxy::ProxyRow(int sourceRow) const
{
    return sourceRow >= 0 && sourceRow < int(m_sourceToProxy.size()) ? m_sourceToProxy[sourceRow] : -1;
}

void GridFilterProxy::SetFilterText(int column, const QString& text)
{
    if (!m_source || column < 0 || column >= m_source->ColumnCount())
        return;
    while (m_filterTexts.size() < m_source->ColumnCount())
        m_filterTexts.append(QString());
    m_filterTexts[column] = text;
    ReparseTerms();
    ResetVisible();
}

// Rebuilds both lists from the texts, without touching the visible rows; callers follow it with a
// rebuild where rows may change.
void GridFilterProxy::ReparseTerms()
{
    const int columns = m_source ? m_source->ColumnCount() : 0;
    // One term per column, filtered or not, so that m_terms can be indexed by column number.
    m_terms.assign(columns, GridFilter::Term{});
    m_activeColumns.clear();
    for (int c = 0; c < columns && c < m_filterTexts.size(); ++c) {
        if (m_filterTexts[c].isEmpty())
            continue;
        m_terms[c] = GridFilter::Parse(c, m_filterTexts[c]);
        // A text that lets every row through is left out here, so an empty m_activeColumns means
        // that nothing is filtered.
        if (!m_terms[c].passesAll)
            m_activeColumns.push_back(c);
    }
}

QString GridFilterProxy::FilterText(int column) const
{
    return column >= 0 && column < m_filterTexts.size() ? m_filterTexts[column] : QString();
}

void GridFilterProxy::ClearFilters()
{
    for (QString& text : m_filterTexts)
        text.clear();
    // The terms can go entirely because they are looked up only through m_activeColumns, which is
    // emptied with them.
    m_terms.clear();
    m_activeColumns.clear();
    ResetVisible();
}

// A row has to pass every active column, and the first failure ends the test. With no active
// column each row passes. The row's value from Numbers() goes along with the cell whichever column
// is tested.
bool GridFilterProxy::Accepts(int sourceRow) const
{
    const std::vector<qint64>& numbers = m_source->Numbers();
    for (int column : m_activeColumns) {
        if (!GridFilter::Passes(m_terms[column], m_source->Folded(column).Cell(sourceRow), numbers[sourceRow]))
            return false;
    }
    return true;
}

// Recomputes m_visible from m_order and then its inverse. It sends no signals, so the caller has
// to hold a model reset open around it.
void GridFilterProxy::RebuildVisible()
{
    const int count = m_source ? m_source->RowCount() : 0;
    m_visible.clear();
    // All rows count as hidden until the loop at the end gives the shown ones their position.
    m_sourceToProxy.assign(count, -1);
    if (!m_source)
        return;
    if (m_activeColumns.empty()) {
        m_visible = m_order;
    } else if (m_activeColumns.size() == 1) {
        // The usual case, one field typed in: test that column only.
        const int column = m_activeColumns.front();
        const GridFilter::Term& term = m_terms[column];
        const FoldedColumn& folded = m_source->Folded(column);
        const std::vector<qint64>& numbers = m_source->Numbers();
        m_visible.reserve(count);
        // the usual field: one substring test per row, without a call (a
        // keyword field without "or" is one too)
        const bool substring = !term.passesAll && term.kind == GridFilter::Term::Kind::Substring;
        const bool oneKeyword = !term.passesAll && term.kind == GridFilter::Term::Kind::Keywords &&
                                term.pieces.isEmpty() && term.testLast;
        if (substring || oneKeyword) {
            const GridFilter::Finder finder(substring ? term.needle : term.last);
            const char16_t* end = folded.End();
            // every row written, the count moved on by a match: no branch to guess
            m_visible.resize(m_order.size());
            // The write index never passes the read position, so the list sized to m_order is
            // large enough. With rows 0, 1, 2 and only 1 matching: slot 0 takes 0, is overwritten
            // by 1, shown becomes 1, slot 1 takes 2, and the final resize to 1 leaves just row 1.
            size_t shown = 0;
            for (int row : m_order) {
                m_visible[shown] = row;
                shown += finder.In(folded.Cell(row), end) ? 1 : 0;
            }
            m_visible.resize(shown);
        } else {
            for (int row : m_order) {
                if (GridFilter::Passes(term, folded.Cell(row), numbers[row]))
                    m_visible.push_back(row);
            }
        }
    } else {
        m_visible.reserve(count);
        for (int row : m_order) {
            if (Accepts(row))
                m_visible.push_back(row);
        }
    }
    // Inverts the list: m_visible {4, 0} gives m_sourceToProxy[4] = 0 and m_sourceToProxy[0] = 1,
    // while the other rows stay -1.
    for (int i = 0; i < int(m_visible.size()); ++i)
        m_sourceToProxy[m_visible[i]] = i;
}

void GridFilterProxy::ResetVisible()
{
    // Both signals lie outside the reset, so listeners see a consistent model each time: the old
    // rows at the first, the new ones at the second.
    emit AboutToRefilter();
    beginResetModel();
    RebuildVisible();
    endResetModel();
    emit Refiltered();
}

namespace {

// Sort key of one cell: empty cells first, then numbers by value, then texts
// in the collation of the locale (numbers inside texts by value).
struct SortKeys {
    // The order of the names is the sort order, as Less compares the ranks as numbers.
    enum Rank : quint8 { Empty, Number, Text };
    std::vector<Rank> rank;
    std::vector<double> number;
    // Stays -1 for empty cells and numbers; Less looks it up only when both cells are texts.
    std::vector<int> textKey;   // index into keys
    std::vector<QCollatorSortKey> keys;

    explicit SortKeys(const std::vector<QString>& texts)
    {
        // Keys are computed once per cell, so the many comparisons of a sort need no parsing or
        // collation of their own. Numeric mode puts "A2" before "A10".
        QCollator collator;
        collator.setNumericMode(true);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        const size_t n = texts.size();
        rank.resize(n);
        number.resize(n);
        textKey.assign(n, -1);
        for (size_t i = 0; i < n; ++i) {
            const QString t = texts[i].trimmed();
            bool ok = false;
            if (t.isEmpty()) {
                rank[i] = Empty;
            } else if (number[i] = t.toDouble(&ok); ok) {
                rank[i] = Number;
            } else {
                rank[i] = Text;
                textKey[i] = int(keys.size());
                keys.push_back(collator.sortKey(t));
            }
        }
    }

    // Different ranks decide at once; values are compared only within one rank. The cells "A2",
    // "10", "" and "9" sort as "", "9", "10", "A2". Two empty cells are equal, and the stable sort
    // then keeps their order.
    bool Less(int a, int b) const
    {
        if (rank[a] != rank[b])
            return rank[a] < rank[b];
        if (rank[a] == Number)
            return number[a] < number[b];
        if (rank[a] == Text)
            return keys[textKey[a]].compare(keys[textKey[b]]) < 0;
        return false;
    }
};

} // namespace

// Starts from source order each time, so rows with equal keys come out in source order whatever
// the previous sort was. That plain order is also the result when no valid column is sorted.
void GridFilterProxy::RebuildOrder()
{
    const int count = m_source ? m_source->RowCount() : 0;
    m_order.resize(count);
    for (int i = 0; i < count; ++i)
        m_order[i] = i;
    // A full rebuild covers what a queued resort would do, so the timer finds nothing left to do.
    m_resortPending = false;
    if (!m_source || m_sortColumn < 0 || m_sortColumn >= m_source->ColumnCount() || count < 2)
        return;
    const SortKeys keys(m_source->TextColumn(m_sortColumn));
    // Descending swaps the arguments instead of reversing the result: equal rows stay in source
    // order, while empty cells move to the end.
    if (m_sortOrder == Qt::AscendingOrder)
        std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) { return keys.Less(a, b); });
    else
        std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) { return keys.Less(b, a); });
}

void GridFilterProxy::sort(int column, Qt::SortOrder order)
{
    // Kept even without a source, so that setSourceModel can apply it later.
    m_sortColumn = column;
    m_sortOrder = order;
    if (!m_source)
        return;
    // Same rows, new order: a layout change keeps the view's selection.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes hold proxy rows, which are about to change. They are noted as source rows
    // now, while m_visible still has the old order, and looked up again after it is rebuilt.
    const QModelIndexList persistent = persistentIndexList();
    std::vector<int> persistentRows;
    persistentRows.reserve(persistent.size());
    for (const QModelIndex& index : persistent)
        persistentRows.push_back(SourceRow(index.row()));

    RebuildOrder();
    std::vector<int> visible;
    visible.reserve(m_visible.size());
    for (int row : m_order) {
        // The old inverse still tells which rows were shown, whatever their position. The filters
        // are not tested again, so the set of rows stays the same, as a layout change requires.
        if (m_sourceToProxy[row] >= 0)
            visible.push_back(row);
    }
    m_visible = std::move(visible);
    for (int i = 0; i < int(m_visible.size()); ++i)
        m_sourceToProxy[m_visible[i]] = i;

    QModelIndexList moved;
    moved.reserve(persistent.size());
    for (qsizetype i = 0; i < persistent.size(); ++i) {
        const int row = ProxyRow(persistentRows[i]);
        moved.append(row < 0 ? QModelIndex() : index(row, persistent[i].column()));
    }
    // Has to come before layoutChanged, so that views find their selection already moved to the
    // new rows.
    changePersistentIndexList(persistent, moved);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void GridFilterProxy::Refresh()
{
    RebuildOrder();
    ResetVisible();
}

void GridFilterProxy::ScheduleResort()
{
    if (m_resortPending)
        return;
    // The zero timer runs once control is back in the event loop, so rows added in one stretch of
    // code share a single sort.
    m_resortPending = true;
    // Pages add their rows in one go; sort once when they are done.
    QTimer::singleShot(0, this, [this] {
        // The flag is already cleared if a sort or Refresh rebuilt the order in the meantime.
        if (m_resortPending)
            sort(m_sortColumn, m_sortOrder);
    });
}

void GridFilterProxy::SourceRowsInserted(const QModelIndex&, int first, int last)
{
    const int count = last - first + 1;
    // m_sourceToProxy has one entry per source row, so its size is the row count before the
    // insertion. Rows added at the end start exactly there and leave the existing numbers valid.
    if (first != int(m_sourceToProxy.size())) {
        // Inserted in the middle: renumber everything.
        RebuildOrder();
        ResetVisible();
        return;
    }
    m_sourceToProxy.resize(m_sourceToProxy.size() + count, -1);
    std::vector<int> passing;
    for (int row = first; row <= last; ++row) {
        // New rows go to the end of the order whatever the sort column; a sorted list gets them
        // into place with the queued sort.
        m_order.push_back(row);
        if (Accepts(row))
            passing.push_back(row);
    }
    // Asked for before the early return below, because hidden rows need their place in m_order
    // too.
    if (m_sortColumn >= 0)
        ScheduleResort();
    if (passing.empty())
        return;
    const int start = int(m_visible.size());
    // Announced before m_visible grows, since rowCount() is its size. Only the passing rows are
    // counted: of five added rows with two passing, views hear of two.
    beginInsertRows(QModelIndex(), start, start + int(passing.size()) - 1);
    for (int row : passing) {
        m_sourceToProxy[row] = int(m_visible.size());
        m_visible.push_back(row);
    }
    endInsertRows();
}

// Runs before the source drops the rows, while their proxy positions can still be looked up. It
// opens either a row removal or a reset, and SourceRowsRemoved closes the same one.
void GridFilterProxy::SourceRowsAboutToBeRemoved(const QModelIndex&, int first, int last)
{
    std::vector<int> proxyRows;
    for (int row = first; row <= last; ++row) {
        const int p = ProxyRow(row);
        if (p >= 0)
            proxyRows.push_back(p);
    }
    std::sort(proxyRows.begin(), proxyRows.end());
    // The positions are sorted and distinct, so they form one block when their span equals their
    // number: 3, 4, 5 gives 5 - 3 + 1 = 3. Positions 3 and 5 span 3 for 2 rows and need a reset,
    // because a row removal describes one block only.
    m_removingContiguous =
        proxyRows.empty() || proxyRows.back() - proxyRows.front() + 1 == int(proxyRows.size());
    if (!m_removingContiguous) {
        emit AboutToRefilter();
        beginResetModel();
    } else if (!proxyRows.empty()) {
        beginRemoveRows(QModelIndex(), proxyRows.front(), proxyRows.back());
    }
    // Stash the block for SourceRowsRemoved: -1 when nothing shown goes.
    m_pendingRemoval = proxyRows.empty() ? -1 : proxyRows.front();
}

void GridFilterProxy::SourceRowsRemoved(const QModelIndex&, int first, int last)
{
    const int count = last - first + 1;
    // Drops the removed rows and closes the gap in the numbers: with rows 2 to 3 removed, source
    // row 5 becomes 3. Relative order is kept, so no new sort is needed.
    const auto renumber = [first, last, count](std::vector<int>& rows) {
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [first, last](int r) { return r >= first && r <= last; }),
                   rows.end());
        for (int& r : rows) {
            if (r > last)
                r -= count;
        }
    };
    renumber(m_order);
    renumber(m_visible);
    // The source has already shrunk here, so RowCount() is the new count.
    m_sourceToProxy.assign(m_source->RowCount(), -1);
    for (int i = 0; i < int(m_visible.size()); ++i)
        m_sourceToProxy[m_visible[i]] = i;
    if (!m_removingContiguous) {
        endResetModel();
        emit Refiltered();
    } else if (m_pendingRemoval >= 0) {
        endRemoveRows();
    }
    m_removingContiguous = false;
    m_pendingRemoval = -1;
}

void GridFilterProxy::SourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                       const QList<int>& roles)
{
    // Changed texts keep their row where it is until the next Refresh(), so a
    // row does not jump away while the operator works on it.
    int lowest = -1;
    int highest = -1;
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        const int p = ProxyRow(row);
        if (p < 0)
            continue;
        // Rows that are neighbours in the source may be far apart here. One range from the lowest
        // to the highest shown position covers them: source rows 0 and 1 shown at 7 and 2 are
        // reported as 2 to 7, and the rows between are merely repainted.
        lowest = lowest < 0 ? p : std::min(lowest, p);
        highest = std::max(highest, p);
    }
    if (lowest >= 0)
        emit dataChanged(index(lowest, topLeft.column()), index(highest, bottomRight.column()), roles);
}

void GridFilterProxy::SourceReset()
{
    // Filter texts survive a reset of the source and are only fitted to its column count. The
    // model reset closed below was opened at modelAboutToBeReset.
    m_filterTexts.resize(m_source->ColumnCount());
    ReparseTerms();
    RebuildOrder();
    RebuildVisible();
    endResetModel();
    emit Refiltered();
}
