#include "widgets/CCombGrid.h"
#include "widgets/ColumnFit.h"

#include "common/RowKeys.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionViewItem>
#include <algorithm>
#include <numeric>

namespace {

// A cell as the filter sees it: upper-case, every space removed.
QString FilterKeyOf(const QString& cell)
{
    QString key = cell.toUpper();
    key.remove(u' ');
    return key;
}

}  // namespace

// Rows in load order plus the list of rows shown. Each row's cells are kept a
// second time, upper-cased, without spaces and joined by single spaces: as
// neither a cell key nor a usable filter text holds a space, a match in the
// joined key is always a match inside one cell.
class CPopupGridModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    using QAbstractTableModel::beginInsertRows;
    using QAbstractTableModel::beginResetModel;
    using QAbstractTableModel::endInsertRows;
    using QAbstractTableModel::endResetModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(shown.size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(titles.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= int(shown.size()))
            return {};
        const PopupGridRow& row = rows[shown[index.row()]];
        switch (role) {
        case Qt::DisplayRole:
            return index.column() < row.cells.size() ? row.cells.at(index.column()) : QString();
        case Qt::ForegroundRole:
            return row.color.isValid() ? QVariant(row.color) : QVariant();
        case kRecordRole:
            return QVariant::fromValue(row.record);
        default:
            return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < int(titles.size()))
            return titles[section];
        return {};
    }

    bool Matches(int row, const QString& filter) const
    {
        if (filter.isEmpty())
            return true;
        if (filter.contains(u' '))
            return false;
        return keys.Key(row).contains(filter);
    }

    // Rebuilds the list of rows shown; returns the first row that matched.
    // A text that extends the previous one can only narrow the rows, so only
    // the rows shown so far can match.
    int Filter(const QString& filter, const QString& previous)
    {
        std::vector<int> next;
        if (filter.isEmpty()) {
            next.resize(rows.size());
            std::iota(next.begin(), next.end(), 0);
        } else if (!filter.contains(u' ')) {
            const bool narrows = !previous.isEmpty() && filter.contains(previous);
            next = keys.Matching(filter, narrows ? &shown : nullptr);
        }
        const int first = filter.isEmpty() || next.empty() ? -1 : next.front();
        beginResetModel();
        shown = std::move(next);
        endResetModel();
        return first;
    }

    int PositionOf(int row) const
    {
        auto it = std::lower_bound(shown.begin(), shown.end(), row);
        return it != shown.end() && *it == row ? int(it - shown.begin()) : -1;
    }

    QStringList titles;
    std::vector<PopupGridRow> rows;
    RowKeys keys;
    std::vector<int> shown;  // ascending load-order rows
};

// The list's column titles: their size is worked out once, not again each
// time the filter changes the rows shown (the view asks after every change,
// and measuring the titles' text is most of a keystroke's fixed cost).
class CPopupGridHeader : public QHeaderView {
public:
    explicit CPopupGridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
    {
        connect(this, &QHeaderView::sectionCountChanged, this, [this] { m_hint = QSize(); });
    }
    QSize sizeHint() const override
    {
        if (!m_hint.isValid())
            m_hint = QHeaderView::sizeHint();
        return m_hint;
    }
    void Forget() { m_hint = QSize(); }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange)
            m_hint = QSize();
        return QHeaderView::event(e);
    }

private:
    mutable QSize m_hint;
};

// ---------------------------------------------------------------- list

CPopupGridCtrl::CPopupGridCtrl(CCombGrid* owner)
    : QTableView(owner), m_owner(owner), m_model(new CPopupGridModel(this))
{
    // A floating list that never takes the activation or the focus: typing
    // goes on in the picker's field while the list is shown.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setHorizontalHeader(new CPopupGridHeader(this));
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setHighlightSections(false);
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        FitColumns();
        RestoreCurrent();
    });
}

CPopupGridCtrl::~CPopupGridCtrl() = default;

QString CPopupGridCtrl::KeyOf(const QStringList& cells)
{
    QString key;
    for (const QString& cell : cells) {
        if (!key.isEmpty())
            key.append(u' ');
        key.append(FilterKeyOf(cell));
    }
    return key;
}

void CPopupGridCtrl::InsertColumn(const QString& title, int width)
{
    m_model->beginResetModel();
    m_model->titles.append(title);
    m_model->endResetModel();
    static_cast<CPopupGridHeader*>(horizontalHeader())->Forget();
    m_widths.push_back(width);
    FitColumns();
}

int CPopupGridCtrl::ColumnCount() const
{
    return int(m_model->titles.size());
}

void CPopupGridCtrl::SetRows(std::vector<PopupGridRow> rows)
{
    std::vector<QString> keys;
    keys.reserve(rows.size());
    for (PopupGridRow& row : rows)
        keys.push_back(row.key.isEmpty() ? KeyOf(row.cells) : std::move(row.key));
    m_model->rows = std::move(rows);
    m_model->keys.Set(std::move(keys));
    m_current = -1;
    m_firstMatch = -1;
    m_model->Filter(m_filter, QString());
}

int CPopupGridCtrl::AddRow(const QStringList& cells, void* record, const QColor& color)
{
    const int row = int(m_model->rows.size());
    m_model->rows.push_back({cells, record, color, {}});
    m_model->keys.Append(KeyOf(cells));
    if (m_model->Matches(row, m_filter)) {
        const int position = int(m_model->shown.size());
        m_model->beginInsertRows(QModelIndex(), position, position);
        m_model->shown.push_back(row);
        m_model->endInsertRows();
    }
    return row;
}

void CPopupGridCtrl::SetRow(int row, const QStringList& cells, const QColor& color)
{
    if (row < 0 || row >= RowCount())
        return;
    m_model->rows[row].cells = cells;
    m_model->rows[row].color = color;
    m_model->keys.Replace(row, KeyOf(cells));
    const int position = m_model->PositionOf(row);
    if ((position >= 0) == m_model->Matches(row, m_filter)) {
        if (position >= 0)
            emit m_model->dataChanged(m_model->index(position, 0),
                                      m_model->index(position, ColumnCount() - 1));
        return;
    }
    // The row moves in or out of the rows shown.
    m_model->beginResetModel();
    auto& shown = m_model->shown;
    if (position >= 0)
        shown.erase(shown.begin() + position);
    else
        shown.insert(std::lower_bound(shown.begin(), shown.end(), row), row);
    m_model->endResetModel();
}

void CPopupGridCtrl::RemoveAllRows()
{
    SetRows({});
}

int CPopupGridCtrl::RowCount() const
{
    return int(m_model->rows.size());
}

int CPopupGridCtrl::FindRow(const void* record) const
{
    const auto& rows = m_model->rows;
    auto it = std::find_if(rows.begin(), rows.end(),
                           [record](const PopupGridRow& r) { return r.record == record; });
    return it == rows.end() ? -1 : int(it - rows.begin());
}

void* CPopupGridCtrl::RowRecord(int row) const
{
    return row >= 0 && row < RowCount() ? m_model->rows[row].record : nullptr;
}

QString CPopupGridCtrl::CellText(int row, int column) const
{
    if (row < 0 || row >= RowCount())
        return {};
    const QStringList& cells = m_model->rows[row].cells;
    return column >= 0 && column < cells.size() ? cells.at(column) : QString();
}

void CPopupGridCtrl::AdjustLayout()
{
    // a list still hidden is fitted when it first shows: a page opens
    // without measuring thousands of members nobody has looked for yet
    m_fitPending = isHidden();
    if (!m_fitPending)
        FitToContents();
    RestoreCurrent();
}

void CPopupGridCtrl::showEvent(QShowEvent* e)
{
    if (m_fitPending) {
        m_fitPending = false;
        FitToContents();
    }
    QTableView::showEvent(e);
}

void CPopupGridCtrl::FitToContents()
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const std::vector<PopupGridRow>& rows = m_model->rows;
    const int count = std::min<int>(int(m_widths.size()), ColumnCount());
    for (int column = 0; column < count; ++column) {
        m_widths[column] = ColumnFit::Needed(*horizontalHeader(), column, option, this, qsizetype(rows.size()),
                                             [&rows, column](qsizetype row) {
                                                 const QStringList& cells = rows[size_t(row)].cells;
                                                 return column < cells.size() ? QStringView(cells.at(column))
                                                                              : QStringView();
                                             });
    }
    FitColumns();
}

void CPopupGridCtrl::ApplyFilter(const QString& text)
{
    const QString previous = m_filter;
    m_filter = text.toUpper();
    m_firstMatch = m_model->Filter(m_filter, previous);
    if (m_firstMatch >= 0)
        SetCurrentRow(m_firstMatch);
}

bool CPopupGridCtrl::IsRowShown(int row) const
{
    return m_model->PositionOf(row) >= 0;
}

int CPopupGridCtrl::ShownRowCount() const
{
    return int(m_model->shown.size());
}

int CPopupGridCtrl::ShownRow(int position) const
{
    return position >= 0 && position < ShownRowCount() ? m_model->shown[position] : -1;
}

int CPopupGridCtrl::CurrentRow() const
{
    return IsRowShown(m_current) ? m_current : -1;
}

void CPopupGridCtrl::SetCurrentRow(int row)
{
    m_current = row >= 0 && row < RowCount() ? row : -1;
    RestoreCurrent();
}

void CPopupGridCtrl::MoveCurrent(int step)
{
    const int count = ShownRowCount();
    if (count == 0)
        return;
    const int position = m_model->PositionOf(m_current);
    const int target = position < 0 ? 0 : std::clamp(position + step, 0, count - 1);
    if (target == position)
        return;
    SetCurrentRow(m_model->shown[target]);
    emit currentMovedByOperator(m_current);
}

void CPopupGridCtrl::RestoreCurrent()
{
    const int position = m_model->PositionOf(m_current);
    m_restoring = true;
    if (position >= 0) {
        const QModelIndex index = m_model->index(position, 0);
        selectionModel()->setCurrentIndex(
            index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(index);
    } else {
        selectionModel()->clear();
    }
    m_restoring = false;
}

void CPopupGridCtrl::FitColumns()
{
    const int count = std::min<int>(int(m_widths.size()), ColumnCount());
    const int room = viewport()->width();
    if (count == 0 || room <= 0)
        return;
    const std::vector<int> widths =
        ColumnFit::Fill(std::vector<int>(m_widths.begin(), m_widths.begin() + count), room);
    for (int column = 0; column < count; ++column)
        horizontalHeader()->resizeSection(column, widths[size_t(column)]);
}

bool CPopupGridCtrl::event(QEvent* e)
{
    // Should a window manager activate the list all the same, hand the
    // activation back at once: the operator goes on typing in the field.
    if (e->type() == QEvent::WindowActivate && m_owner) {
        m_owner->window()->activateWindow();
        if (m_owner->Edit())
            m_owner->Edit()->setFocus(Qt::ActiveWindowFocusReason);
    }
    return QTableView::event(e);
}

void CPopupGridCtrl::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    if (m_restoring || !current.isValid())
        return;
    const int row = m_model->shown[current.row()];
    if (row == m_current)
        return;
    m_current = row;
    emit currentMovedByOperator(row);
}

void CPopupGridCtrl::mouseDoubleClickEvent(QMouseEvent* e)
{
    QTableView::mouseDoubleClickEvent(e);
    if (e->button() == Qt::LeftButton)
        emit rowDoubleClicked();
}

void CPopupGridCtrl::resizeEvent(QResizeEvent* e)
{
    QTableView::resizeEvent(e);
    FitColumns();
}

// ---------------------------------------------------------------- picker

CCombGrid::CCombGrid(QWidget* parent)
    : CFieldPicker(new CMyEdit, parent), m_edit(static_cast<CMyEdit*>(lineEdit()))
{
    connect(m_edit, &CMyEdit::focusLost, this, &CCombGrid::OnFocusLost);
}

CCombGrid::~CCombGrid()
{
    WatchOutsidePresses(false);
    // The field may still hold the focus; losing it while the picker goes
    // must not call back into the picker.
    disconnect(m_edit, nullptr, this, nullptr);
    delete m_list;  // before the picker is half gone: the list calls back into it
    m_list = nullptr;
}

bool CCombGrid::CreatePopup()
{
    if (!m_list) {
        m_list = new CPopupGridCtrl(this);
        m_list->hide();
        connect(m_list, &CPopupGridCtrl::rowDoubleClicked, this,
                [this] { HandleNotify(PickerCode::SelEndOk); });
        connect(m_list, &CPopupGridCtrl::currentMovedByOperator, this,
                [this] { HandleNotify(PickerCode::SelChange); });
    }
    listWidth = 600;
    listHeight = 300;
    return true;
}

QString CCombGrid::GetText()
{
    m_text = m_edit->text();
    return m_text;
}

bool CCombGrid::IsPopupShown() const
{
    return m_list && m_list->isVisible();
}

void CCombGrid::ShowPopup(bool show)
{
    if (!m_list)
        return;
    if (show) {
        if (!m_placed)
            PlaceList();
        m_list->show();
        WatchOutsidePresses(true);
    } else {
        m_list->hide();
        m_listOpen = false;
        WatchOutsidePresses(false);
    }
}

void CCombGrid::HandleNotify(int code)
{
    switch (code) {
    case PickerCode::EditChange:
    case PickerCode::DropDown:
        OpenAndFilter();
        break;
    case PickerCode::SelEndOk:
        Accept();
        break;
    case PickerCode::CloseUp:
    case PickerCode::KillFocus:
        ShowPopup(false);
        break;
    case PickerCode::SelEndCancel:
        if (m_listOpen)
            ShowPopup(false);
        break;
    case PickerCode::SelChange:
        emit notification(PickerCode::SelChange);
        break;
    default:
        break;
    }
}

void CCombGrid::OpenAndFilter()
{
    if (!m_list)
        return;
    m_listOpen = true;
    PlaceList();
    m_list->show();
    WatchOutsidePresses(true);
    m_list->ApplyFilter(m_edit->text());
    emit notification(PickerCode::DropDown);
}

void CCombGrid::Accept()
{
    if (!m_list)
        return;
    const int row = m_list->CurrentRow();
    if (row < 0)
        return;
    chosenRecord = m_list->RowRecord(row);
    SetText(m_list->CellText(row, displayColumn));
    ShowPopup(false);
    emit notification(PickerCode::SelEndOk);
}

void CCombGrid::PlaceList()
{
    // From 2 left of the field to listWidth right of it, 6 below the field
    // down to listHeight below it.
    const QPoint topLeft = m_edit->mapToGlobal(QPoint(0, 0));
    const int bottom = topLeft.y() + m_edit->height();
    m_list->setGeometry(topLeft.x() - 2, bottom + 6, m_edit->width() + listWidth + 2,
                        std::max(listHeight - 6, 1));
    m_placed = true;
}

void CCombGrid::OnFieldKey(QKeyEvent* e)
{
    const bool plain = !(e->modifiers() & (Qt::AltModifier | Qt::ControlModifier));
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Hidden list: the key is the page's (its default button).
        if (IsPopupShown()) {
            HandleNotify(PickerCode::SelEndOk);
            e->accept();
        }
        break;
    case Qt::Key_Escape:
        HandleNotify(PickerCode::CloseUp);  // the page sees the key as well
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (e->modifiers() & Qt::AltModifier) {
            HandleNotify(PickerCode::DropDown);
            e->accept();
        } else if (plain && m_list) {
            m_list->MoveCurrent(e->key() == Qt::Key_Up ? -1 : 1);
            e->accept();
        }
        break;
    case Qt::Key_F4:
        if (e->modifiers() == Qt::NoModifier) {
            ShowPopup(true);
            e->accept();
        }
        break;
    default:
        break;
    }
}

void CCombGrid::OnFocusLost(Qt::FocusReason reason)
{
    // The list itself may have been activated by the window system; it hands
    // the activation straight back, so that is not the operator leaving.
    if (reason == Qt::ActiveWindowFocusReason && m_list && QApplication::activeWindow() == m_list)
        return;
    HandleNotify(PickerCode::KillFocus);
}

void CCombGrid::hidePopup()
{
    HandleNotify(PickerCode::CloseUp);
}

void CCombGrid::hideEvent(QHideEvent* e)
{
    ShowPopup(false);
    QComboBox::hideEvent(e);
}

void CCombGrid::WatchOutsidePresses(bool on)
{
    if (on == m_watching)
        return;
    m_watching = on;
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool CCombGrid::eventFilter(QObject* watched, QEvent* e)
{
    // A press anywhere but on the picker or its list closes the list.
    if (e->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        bool ours = false;
        for (auto* w = static_cast<QWidget*>(watched); w && !ours; w = w->parentWidget())
            ours = w == this;  // the list is our child, though a window of its own
        if (!ours)
            HandleNotify(PickerCode::CloseUp);
    }
    return false;
}
