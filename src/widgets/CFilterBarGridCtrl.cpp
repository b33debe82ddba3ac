/*
 * Puts a filter proxy between a row model and a table view, with one filter field under each
 * column header; text typed there goes to the proxy, which decides what rows the view shows.
 * Methods that take or return a row use the model's numbering and translate it through ProxyRow
 * and SourceRow. The wanted column widths are kept apart from those on screen, so they can be
 * shared out again whenever the viewport changes. Two flags mark changes the code makes itself:
 * m_fitting for widths, m_restoring for the selection. Around a refilter the current row is saved
 * first and set again afterwards.
 */
#include "widgets/CFilterBarGridCtrl.h"

#include "widgets/ColumnFit.h"
#include "widgets/GridFilterProxy.h"
#include "widgets/GridModel.h"

#include <QHeaderView>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QProxyStyle>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextDocument>

#include <algorithm>
#include <functional>

namespace {

// The grid lines of every list have one fixed colour; the rest of the look is
// the application style's.
class GridStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        // QTableView reads this hint as a colour value when it draws its lines, hence the cast to
        // int.
        if (hint == SH_Table_GridLineColor)
            return int(CFilterBarGridCtrl::kGridLineColor);
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

// The column header with the filter fields under its sections. The sections
// are painted in the upper part (the header's viewport); the fields sit in a
// bottom margin and follow the sections as they resize, move and scroll.
class CFilterBarGridCtrl::FilterHeader : public QHeaderView {
public:
    using EditHandler = std::function<void(int column, const QString& text)>;

    FilterHeader(QWidget* parent, EditHandler onEdit)
        : QHeaderView(Qt::Horizontal, parent)
        , m_onEdit(std::move(onEdit))
    {
        // A resize or a move only shifts the fields; a new section count also creates or deletes
        // some.
        connect(this, &QHeaderView::sectionResized, this, [this] { PlaceEditors(); });
        connect(this, &QHeaderView::sectionMoved, this, [this] { PlaceEditors(); });
        connect(this, &QHeaderView::sectionCountChanged, this, [this] { SyncEditors(); });
    }

    void setModel(QAbstractItemModel* model) override
    {
        // Drops the lambdas connected below for the previous model; otherwise that model's column
        // changes would go on altering the fields.
        if (this->model())
            disconnect(this->model(), nullptr, this, nullptr);
        QHeaderView::setModel(model);
        if (model) {
            // Columns inserted in the middle take fresh fields there, so the
            // other fields keep their columns.
            connect(model, &QAbstractItemModel::columnsInserted, this,
                    [this](const QModelIndex&, int first, int last) {
                        // With the bar off there are no fields to keep in step; SetFilterBar makes
                        // them all later.
                        if (!m_on)
                            return;
                        // Fields A, B, C and a column inserted at 1: if the header has already
                        // appended a field, the list is A, B, C, new. The insertion makes it A,
                        // new, B, C, new, five fields for four sections, and SyncEditors drops the
                        // last one. std::min keeps the position inside a list that is still short.
                        for (int c = first; c <= last; ++c)
                            m_editors.insert(std::min<qsizetype>(c, m_editors.size()), NewEditor());
                        // The header may have appended fields for the new
                        // sections already; those at the end are the extra ones.
                        if (count() == this->model()->columnCount())
                            SyncEditors();
                        else
                            NameEditors();
                    });
            connect(model, &QAbstractItemModel::headerDataChanged, this, [this] { NameEditors(); });
        }
    }

    void SetFilterBar(bool on, const QString& prompt)
    {
        m_prompt = prompt;
        // With the state unchanged only the prompt is replaced, so text already typed stays in the
        // fields.
        if (on == m_on) {
            for (QLineEdit* edit : m_editors)
                edit->setPlaceholderText(prompt);
            return;
        }
        // Must change before SyncEditors and updateGeometry: the fields, the bottom margin and
        // sizeHint all depend on it.
        m_on = on;
        if (!on) {
            // Deleting a field sends no text change, so the proxy is not told; EnableFilterBar
            // clears the filters before it calls here.
            qDeleteAll(m_editors);
            m_editors.clear();
        }
        SyncEditors();
        updateGeometry();
    }

    // Null when the bar is off or the column is out of range; callers test for it.
    QLineEdit* Editor(int column) const
    {
        return column >= 0 && column < m_editors.size() ? m_editors[column] : nullptr;
    }

    QSize sizeHint() const override
    {
        QSize size = QHeaderView::sizeHint();
        // The table view takes the header's height from this hint. With sections of 24 and fields
        // of 22 the header asks for 46, and updateGeometries keeps the lower 22 free of sections.
        if (m_on)
            size.rheight() += EditorHeight();
        return size;
    }

    void PlaceEditors()
    {
        if (!m_on)
            return;
        const QRect sections = viewport()->geometry();
        // QRect::bottom() is the last row inside the rectangle: a viewport 24 high from 0 has
        // bottom 23, so the fields start at 24. In a header 46 high they get 22; a header too low
        // for them gives 0, not a negative height.
        const int top = sections.bottom() + 1;
        const int h = std::max(0, height() - top);
        for (int column = 0; column < m_editors.size(); ++column) {
            QLineEdit* edit = m_editors[column];
            // The list can be longer than count() until SyncEditors trims it, and a field without
            // a section has no place to go.
            if (column >= count() || isSectionHidden(column)) {
                edit->hide();
                continue;
            }
            // sectionViewportPosition already takes scrolling into account; adding sections.x()
            // turns it from viewport into header coordinates.
            edit->setGeometry(sections.x() + sectionViewportPosition(column), top, sectionSize(column), h);
            edit->show();
        }
    }

protected:
    void updateGeometries() override
    {
        // Comes before PlaceEditors, which reads the viewport's rectangle; with the old margin the
        // fields would be laid over the sections or too low.
        setViewportMargins(0, 0, 0, m_on ? EditorHeight() : 0);
        QHeaderView::updateGeometries();
        PlaceEditors();
    }

    void resizeEvent(QResizeEvent* event) override
    {
        QHeaderView::resizeEvent(event);
        updateGeometries();
    }

private:
    int EditorHeight() const
    {
        // Measured once on a throwaway field and then kept, since every layout pass asks for it.
        // It is mutable because sizeHint() is const.
        if (m_heightCache <= 0) {
            QLineEdit probe;
            m_heightCache = probe.sizeHint().height();
        }
        return m_heightCache;
    }

    QLineEdit* NewEditor()
    {
        auto* edit = new QLineEdit(this);
        edit->setPlaceholderText(m_prompt);
        edit->setObjectName(QStringLiteral("gridFilter"));
        connect(edit, &QLineEdit::textChanged, this, [this, edit](const QString& text) {
            // Looked up at each change instead of captured, because an inserted column shifts the
            // fields after it. A field that is not in the list gives -1 and is ignored.
            const int column = int(m_editors.indexOf(edit));
            if (column >= 0)
                m_onEdit(column, text);
        });
        return edit;
    }

    void SyncEditors()
    {
        // While the bar is off no field is made, but the layout below still runs, which takes the
        // bottom margin away after switching off.
        if (m_on) {
            while (m_editors.size() < count())
                m_editors.append(NewEditor());
            while (m_editors.size() > count())
                delete m_editors.takeLast();
        }
        NameEditors();
        updateGeometries();
    }

    // Screen readers and automation find a filter field by its column.
    void NameEditors()
    {
        for (int c = 0; c < m_editors.size(); ++c) {
            // Before a model is set the name is the prefix alone.
            const QString title = model() ? model()->headerData(c, Qt::Horizontal).toString() : QString();
            m_editors[c]->setAccessibleName(QStringLiteral("筛选：") + title);
        }
    }

    EditHandler m_onEdit;
    // The index is the logical column, whatever order the sections are shown in. The header is the
    // parent of the fields; the list is empty while the bar is off.
    QList<QLineEdit*> m_editors;
    QString m_prompt;
    bool m_on = false;
    // 0 means not measured yet.
    mutable int m_heightCache = 0;
};

CFilterBarGridCtrl::CFilterBarGridCtrl(QWidget* parent)
    : QTableView(parent)
{
    m_model = new GridModel(this);
    m_proxy = new GridFilterProxy(this);
    m_proxy->setSourceModel(m_model);

    m_header = new FilterHeader(this, [this](int column, const QString& text) {
        m_proxy->SetFilterText(column, text);
    });
    m_header->setSectionsClickable(true);
    m_header->setHighlightSections(false);
    // Section -1 means no sort column, so switching sorting on does not choose one by itself.
    m_header->setSortIndicator(-1, Qt::AscendingOrder);
    setHorizontalHeader(m_header);
    // Follows setHorizontalHeader, so the filter header receives the proxy as its model. It also
    // creates the selection model that is connected below.
    setModel(m_proxy);

    auto* style = new GridStyle;
    // setStyle takes no ownership, so the parent is what deletes the style.
    style->setParent(this);
    setStyle(style);

    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setWordWrap(false);

    QHeaderView* rows = verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // The row height follows the font: a font 16 high gives rows of 24.
    rows->setDefaultSectionSize(fontMetrics().height() + 8);
    rows->setFixedWidth(m_rowHeaderWidth);
    rows->hide();

    connect(m_header, &QHeaderView::sectionResized, this, &CFilterBarGridCtrl::OnSectionResized);
    // Scrolling shifts the sections without a resize or move signal, so the fields are placed
    // again here.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { m_header->PlaceEditors(); });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CFilterBarGridCtrl::OnSelectionChanged);
    // These two work as a pair: RestoreCurrent uses what SaveCurrent stored just before the rows
    // changed.
    connect(m_proxy, &GridFilterProxy::AboutToRefilter, this, &CFilterBarGridCtrl::SaveCurrent);
    connect(m_proxy, &GridFilterProxy::Refiltered, this, &CFilterBarGridCtrl::RestoreCurrent);
}

CFilterBarGridCtrl::~CFilterBarGridCtrl()
{
    // The style object is a child of this widget; let go of it first.
    setStyle(nullptr);
}

void CFilterBarGridCtrl::ApplyListDefaults(bool filterBar)
{
    EnableHeaderSort(true);
    EnableRowHeader(true, kListRowHeaderWidth);
    SetWholeRowSel(true);
    SetColumnsFillWidth(true);
    // Called for false as well, which also clears filters left from before.
    EnableFilterBar(filterBar);
}

int CFilterBarGridCtrl::InsertColumn(int pos, const QString& title, int width, bool centred)
{
    // The model returns the column's real index, and everything below uses that instead of pos.
    // m_widths and m_dragged must keep one entry per model column, in the same order.
    const int column = m_model->InsertColumn(pos, title, centred);
    m_widths.insert(m_widths.begin() + column, width);
    m_dragged.insert(m_dragged.begin() + column, false);
    {
        // Without the guard setColumnWidth would reach OnSectionResized and mark the new column as
        // dragged. The guard ends before FitColumns, which does nothing while m_fitting is set.
        QScopedValueRollback guard(m_fitting, true);
        setColumnWidth(column, width);
    }
    FitColumns();
    return column;
}

int CFilterBarGridCtrl::ColumnCount() const
{
    return m_model->ColumnCount();
}

QString CFilterBarGridCtrl::ColumnTitle(int column) const
{
    return m_model->ColumnTitle(column);
}

void CFilterBarGridCtrl::SetColumnCentred(int column, bool centred)
{
    m_model->SetColumnCentred(column, centred);
}

void CFilterBarGridCtrl::SetColumnVisible(int column, bool visible)
{
    // Hiding reports a size of 0, which OnSectionResized ignores, so the wanted width survives.
    // FitColumns then shares the room among the columns still shown.
    setColumnHidden(column, !visible);
    FitColumns();
}

void CFilterBarGridCtrl::EnableHeaderSort(bool enable)
{
    setSortingEnabled(enable);
}

void CFilterBarGridCtrl::EnableRowHeader(bool enable, int width)
{
    // A width of 0 or less keeps the one set earlier, so the header can be switched without
    // repeating it.
    if (width > 0) {
        m_rowHeaderWidth = width;
        verticalHeader()->setFixedWidth(width);
    }
    verticalHeader()->setVisible(enable);
}

int CFilterBarGridCtrl::RowHeaderWidth() const
{
    return m_rowHeaderWidth;
}

void CFilterBarGridCtrl::SetWholeRowSel(bool wholeRow)
{
    setSelectionBehavior(wholeRow ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
}

void CFilterBarGridCtrl::SetColumnsFillWidth(bool fill)
{
    m_fillWidth = fill;
    ApplyWidths();
}

void CFilterBarGridCtrl::ApplyWidths()
{
    // Has to come before the guard below, since FitColumns returns at once when m_fitting is
    // already set.
    if (m_fillWidth) {
        FitColumns();
        return;
    }
    QScopedValueRollback guard(m_fitting, true);
    for (int column = 0; column < int(m_widths.size()); ++column)
        setColumnWidth(column, m_widths[column]);
}

void CFilterBarGridCtrl::EnableFilterBar(bool enable, const QString& prompt)
{
    m_filterBar = enable;
    // Filters nobody can see or clear must not hide rows.
    if (!enable)
        m_proxy->ClearFilters();
    m_header->SetFilterBar(enable, prompt);
    // The header's height hint has changed; the view reads it here and lays out the header and
    // rows again.
    updateGeometries();
}

QLineEdit* CFilterBarGridCtrl::FilterEdit(int column) const
{
    return m_header->Editor(column);
}

void CFilterBarGridCtrl::SetFilterText(int column, const QString& text)
{
    // With the bar off there is no field, and the call does nothing.
    if (QLineEdit* edit = FilterEdit(column))
        edit->setText(text);  // the field's change applies the filter
}

QString CFilterBarGridCtrl::FilterText(int column) const
{
    // Reads what the proxy applies, not the field, so it also answers when there is no field.
    return m_proxy->FilterText(column);
}

void CFilterBarGridCtrl::AdjustLayout()
{
    m_proxy->Refresh();
    FitToContents();
    updateGeometries();
    viewport()->update();
}

void CFilterBarGridCtrl::SortBy(int column, Qt::SortOrder order)
{
    // Sorting the proxy directly would leave the header's arrow on the old column, so that way is
    // used only while header sorting is off.
    if (isSortingEnabled())
        m_header->setSortIndicator(column, order);  // sorts through the header's signal
    else
        m_proxy->sort(column, order);
}

void CFilterBarGridCtrl::FitToContents()
{
    QStyleOptionViewItem option;
    // Fills in the view's own font and item settings, which the text is measured with.
    initViewItemOption(&option);
    for (int column = 0; column < int(m_widths.size()); ++column) {
        // A dragged column keeps the operator's width and a hidden one its last wanted width.
        if (m_dragged[column] || isColumnHidden(column))
            continue;
        m_widths[column] = ColumnFit::Needed(*m_header, column, option, this, m_model->TextColumn(column));
    }
    ApplyWidths();
}

void CFilterBarGridCtrl::FitColumns()
{
    // Setting widths can bring or remove a scroll bar and so lead back here through resizeEvent;
    // the flag stops that second round.
    if (!m_fillWidth || m_fitting)
        return;
    QScopedValueRollback guard(m_fitting, true);
    std::vector<int> shown;
    std::vector<int> wanted;
    // Starts from the wanted widths, not those on screen, so repeated resizing does not pile up
    // rounding. With column 1 of three hidden, shown is {0, 2}, and the second width computed goes
    // to column 2.
    for (int column = 0; column < int(m_widths.size()); ++column) {
        if (isColumnHidden(column))
            continue;
        shown.push_back(column);
        wanted.push_back(m_widths[column]);
    }
    // Before the first layout there may be no width to share; resizeEvent calls again later.
    const int available = viewport()->width();
    if (shown.empty() || available <= 0)
        return;
    const std::vector<int> widths = ColumnFit::Fill(wanted, available);
    for (size_t i = 0; i < shown.size(); ++i)
        setColumnWidth(shown[i], widths[i]);
}

void CFilterBarGridCtrl::OnSectionResized(int column, int, int newSize)
{
    // A column the operator drags keeps its new share of the width, also
    // over the next loads.
    if (m_fitting || newSize <= 0 || column < 0 || column >= int(m_widths.size()))
        return;
    // A column dragged from 80 to 140 wants 140 from now on, and FitToContents skips it. The other
    // columns keep their widths until the next fit.
    m_widths[column] = newSize;
    m_dragged[column] = true;
}

int CFilterBarGridCtrl::AddRow(const QStringList& texts, void* record)
{
    return m_model->AddRow(texts, record);
}

void CFilterBarGridCtrl::AddRows(const QList<QStringList>& texts, const QList<void*>& records,
                                 const QList<QColor>& textColors)
{
    m_model->AddRows(texts, records, textColors);
}

void CFilterBarGridCtrl::SetItemText(int row, int column, const QString& text)
{
    m_model->SetText(row, column, text);
}

QString CFilterBarGridCtrl::ItemText(int row, int column) const
{
    return m_model->Text(row, column);
}

void CFilterBarGridCtrl::RemoveRow(int row)
{
    m_model->RemoveRows(row, 1);
}

void CFilterBarGridCtrl::RemoveAll()
{
    m_model->Clear();
}

int CFilterBarGridCtrl::RowCount() const
{
    return m_model->RowCount();
}

int CFilterBarGridCtrl::VisibleRowCount() const
{
    return m_proxy->rowCount();
}

bool CFilterBarGridCtrl::IsRowVisible(int row) const
{
    // A row the filter hides has no proxy row, which ProxyRow reports as a negative number.
    return m_proxy->ProxyRow(row) >= 0;
}

void* CFilterBarGridCtrl::RowData(int row) const
{
    return m_model->Record(row);
}

void CFilterBarGridCtrl::SetRowData(int row, void* record)
{
    m_model->SetRecord(row, record);
}

int CFilterBarGridCtrl::FindRow(const void* record) const
{
    // Searches the rows hidden by the filter too. The lowest row wins when several hold the same
    // record, and a null record finds the first row without one.
    for (int row = 0; row < m_model->RowCount(); ++row) {
        if (m_model->Record(row) == record)
            return row;
    }
    return -1;
}

int CFilterBarGridCtrl::CurrentRow() const
{
    const QModelIndex current = currentIndex();
    // If the list shows model rows 2 and 5, a current index on the second line gives 5.
    return current.isValid() ? m_proxy->SourceRow(current.row()) : -1;
}

bool CFilterBarGridCtrl::SelectRow(int row)
{
    const int shown = m_proxy->ProxyRow(row);
    // A row out of sight cannot be selected; the present selection is left as it was.
    if (shown < 0)
        return false;
    // Keeps the operator's column. With no current cell the column is -1 and becomes 0, and below
    // it is limited to the last column.
    const int column = std::max(0, currentIndex().column());
    QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect;
    // The selection model knows nothing of the view's selection behaviour, so whole rows have to
    // be asked for here.
    if (selectionBehavior() == QAbstractItemView::SelectRows)
        flags |= QItemSelectionModel::Rows;
    const QModelIndex index = m_proxy->index(shown, std::min(column, std::max(0, ColumnCount() - 1)));
    selectionModel()->setCurrentIndex(index, flags);
    scrollTo(index);
    return true;
}

int CFilterBarGridCtrl::RowAt(const QPoint& viewportPos) const
{
    const QModelIndex index = indexAt(viewportPos);
    if (index.isValid())
        return m_proxy->SourceRow(index.row());
    // Over the grid but between cells (grid lines): still the row at that height.
    return m_proxy->SourceRow(rowAt(viewportPos.y()));
}

void CFilterBarGridCtrl::SetRowTextColor(int row, const QColor& color)
{
    m_model->SetTextColor(row, color);
}

void CFilterBarGridCtrl::SetRowBackColor(int row, const QColor& color)
{
    m_model->SetBackColor(row, color);
}

void CFilterBarGridCtrl::OnSelectionChanged(const QItemSelection& selected, const QItemSelection&)
{
    if (m_restoring)
        return;
    // The current index may be set only after the selection during keyboard
    // moves; the selection itself tells which row was chosen.
    int row = -1;
    // `selected` holds only what this change added. When it is empty but something is still
    // selected, the signal carries false together with that remaining row.
    if (!selected.isEmpty())
        row = m_proxy->SourceRow(selected.indexes().constFirst().row());
    else if (selectionModel()->hasSelection())
        row = m_proxy->SourceRow(selectionModel()->selectedIndexes().constFirst().row());
    emit GridSelChanged(!selected.isEmpty(), row);
}

void CFilterBarGridCtrl::SaveCurrent()
{
    // Kept as a model row, since the line it stands on in the view changes with the filter.
    m_savedCurrent = CurrentRow();
    m_savedColumn = std::max(0, currentIndex().column());
}

void CFilterBarGridCtrl::RestoreCurrent()
{
    const int row = m_savedCurrent;
    // Used up at once, so a later call without a new save restores nothing.
    m_savedCurrent = -1;
    if (row < 0)
        return;
    const int shown = m_proxy->ProxyRow(row);
    if (shown < 0) {
        // The chosen row went out of sight: nothing is selected any more.
        emit GridSelChanged(false, -1);
        return;
    }
    // The same record is chosen as before the refilter, so listeners get no GridSelChanged for
    // setting it again.
    QScopedValueRollback guard(m_restoring, true);
    QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect;
    if (selectionBehavior() == QAbstractItemView::SelectRows)
        flags |= QItemSelectionModel::Rows;
    selectionModel()->setCurrentIndex(m_proxy->index(shown, std::min(m_savedColumn, ColumnCount() - 1)), flags);
}

void CFilterBarGridCtrl::mousePressEvent(QMouseEvent* event)
{
    // The view handles the press first, so a listener opening a menu finds the selection already
    // changed.
    QTableView::mousePressEvent(event);
    if (event->button() == Qt::RightButton)
        emit GridRightButtonDown(m_gridNo, RowAt(event->position().toPoint()));
}

void CFilterBarGridCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    const Qt::MouseButton button = event->button();
    const QPoint pos = event->position().toPoint();
    QTableView::mouseReleaseEvent(event);
    // The row is the one under the release point, which may differ from the row pressed.
    if (button == Qt::LeftButton)
        emit GridLeftButtonUp(m_gridNo, RowAt(pos));
}

void CFilterBarGridCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit GridDblClk(m_gridNo, CurrentRow());
    QTableView::mouseDoubleClickEvent(event);
}

void CFilterBarGridCtrl::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        emit GridEnterPressed(m_gridNo, CurrentRow());
    QTableView::keyPressEvent(event);
}

void CFilterBarGridCtrl::resizeEvent(QResizeEvent* event)
{
    // Called for the viewport's resizes as well, e.g. when the vertical
    // scroll bar comes or goes.
    QTableView::resizeEvent(event);
    FitColumns();
}

void CFilterBarGridCtrl::updateGeometries()
{
    QTableView::updateGeometries();
    // After the base class, which gives the header its new rectangle.
    m_header->PlaceEditors();
}

CFilterBarGridCtrl::Table CFilterBarGridCtrl::VisibleTable() const
{
    Table table;
    std::vector<int> columns;
    for (int visual = 0; visual < m_header->count(); ++visual) {
        // Walks the columns as they stand on screen: if column 2 stands first, its title and texts
        // come first.
        const int column = m_header->logicalIndex(visual);
        if (column < 0 || isColumnHidden(column))
            continue;
        columns.push_back(column);
        table.titles.append(m_model->ColumnTitle(column));
    }
    const int shown = m_proxy->rowCount();
    table.rows.reserve(shown);
    for (int i = 0; i < shown; ++i) {
        // Going through proxy rows gives the rows in sorted order, without the filtered ones.
        const int row = m_proxy->SourceRow(i);
        QStringList texts;
        texts.reserve(qsizetype(columns.size()));
        for (int column : columns)
            texts.append(m_model->Text(row, column));
        table.rows.append(texts);
    }
    return table;
}

void CFilterBarGridCtrl::ForEachShownCell(const std::function<void(int, int, const QString&)>& cell) const
{
    std::vector<int> columns;
    // Unlike VisibleTable this keeps the logical order and passes real column numbers. With column
    // 1 of three hidden, calls come for 0 and 2, so the receiver sees a gap.
    for (int column = 0; column < m_model->columnCount(); ++column)
        if (!isColumnHidden(column))
            columns.push_back(column);
    // Row 0 carries the titles, hence i + 1 below: the first row shown is 1, whatever its model
    // row. With no rows shown the titles still come.
    for (int column : columns)
        cell(0, column, m_model->ColumnTitle(column));
    const int shown = m_proxy->rowCount();
    for (int i = 0; i < shown; ++i) {
        const int row = m_proxy->SourceRow(i);
        for (int column : columns)
            cell(i + 1, column, m_model->Text(row, column));
    }
}

void CFilterBarGridCtrl::PrintOn(QPrinter& printer, const QString& title) const
{
    const Table table = VisibleTable();
    QString html;
    html += QStringLiteral("<html><body>");
    if (!title.isEmpty())
        html += QStringLiteral("<h3>%1</h3>").arg(title.toHtmlEscaped());
    html += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\"><tr>");
    // Titles and cells are escaped, or a text with an angle bracket or ampersand would be read as
    // markup.
    for (const QString& t : table.titles)
        html += QStringLiteral("<th>%1</th>").arg(t.toHtmlEscaped());
    html += QStringLiteral("</tr>");
    for (const QStringList& row : table.rows) {
        html += QStringLiteral("<tr>");
        for (const QString& text : row)
            html += QStringLiteral("<td>%1</td>").arg(text.toHtmlEscaped());
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table></body></html>");

    QTextDocument document;
    // Set before the HTML, so the text is laid out in the grid's font.
    document.setDefaultFont(font());
    document.setHtml(html);
    document.print(&printer);
}

bool CFilterBarGridCtrl::Print(const QString& title)
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    // Cancelling returns false and prints nothing; true means the table was handed to the printer,
    // not that paper came out.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    PrintOn(printer, title);
    return true;
}

bool CFilterBarGridCtrl::PrintToPdf(const QString& file, const QString& title)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    PrintOn(printer, title);
    // A file that does not exist has size 0 and so returns false as well.
    return QFileInfo(file).size() > 0;
}
