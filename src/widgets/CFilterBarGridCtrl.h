#pragma once
#include <QColor>
#include <QList>
#include <QStringList>
#include <QTableView>

#include <functional>
#include <vector>

class GridModel;
class GridFilterProxy;
class QLineEdit;
class QPrinter;

// The list control of every list page: rows of texts, each carrying a pointer
// to the page's record (the page owns the records; the grid never frees them),
// with a filter bar of one field per column under the header.
//
// Row numbers. Every row number in this interface and in the signals is the
// row's index in the order the page added it (AddRow's return value), not its
// position on screen, which changes with sorting and filtering. Removing a row
// moves the rows after it up by one, as in a list.
//
// Filter rules (a row is shown when all its cells pass): column 2 takes
// keywords separated by "or", column 3 compares numbers ("<5", ">5", "5"),
// every other column shows cells containing the filter text, ignoring case.
//
// A new grid is plain: no filter bar, no row header (its width is 50), cells
// selected one by one, no header sorting. ApplyListDefaults() makes the set-up
// the list pages share.
class CFilterBarGridCtrl : public QTableView {
    Q_OBJECT
public:
    // Texts of the shown columns and rows, in screen order.
    struct Table {
        QStringList titles;
        QList<QStringList> rows;
    };

    static constexpr QRgb kGridLineColor = 0xFFC8D2DC;  // RGB(200,210,220)
    static constexpr int kInitialRowHeaderWidth = 50;
    static constexpr int kListRowHeaderWidth = 30;

    explicit CFilterBarGridCtrl(QWidget* parent = nullptr);
    ~CFilterBarGridCtrl() override;

    // Passed as the first parameter of the notifications; a page with several
    // grids tells them apart by it.
    void SetGridNo(int number) { m_gridNo = number; }
    int GridNo() const { return m_gridNo; }

    // --- set-up ---------------------------------------------------------
    // Header sorting with the sorted column marked, row header 30 wide, whole
    // rows selected, columns filling the width, the filter bar on or off.
    void ApplyListDefaults(bool filterBar = true);
    // `pos` out of range appends. Returns the column's index.
    int InsertColumn(int pos, const QString& title, int width, bool centred = false);
    int ColumnCount() const;
    QString ColumnTitle(int column) const;
    void SetColumnCentred(int column, bool centred);
    void SetColumnVisible(int column, bool visible);
    void EnableHeaderSort(bool enable);
    void EnableRowHeader(bool enable, int width = kListRowHeaderWidth);
    int RowHeaderWidth() const;
    void SetWholeRowSel(bool wholeRow);
    // Columns keep the proportions of their widths and fill the visible
    // width; when their contents need more, the grid scrolls sideways.
    void SetColumnsFillWidth(bool fill);
    void EnableFilterBar(bool enable, const QString& prompt = QStringLiteral("<全部>"));
    bool FilterBarEnabled() const { return m_filterBar; }
    // The field of one column, or null when the bar is off.
    QLineEdit* FilterEdit(int column) const;
    void SetFilterText(int column, const QString& text);
    QString FilterText(int column) const;
    // Re-sorts and re-filters after rows were added or texts changed, and
    // lays the columns out again, each as wide as its title and its widest
    // cell need (at most ColumnFit::kMaxWidth); a column the operator has
    // dragged keeps his width.
    void AdjustLayout();
    // Programmatic sort, as a header click would do; column -1 restores the
    // order of adding.
    void SortBy(int column, Qt::SortOrder order = Qt::AscendingOrder);

    // --- rows -----------------------------------------------------------
    int AddRow(const QStringList& texts, void* record = nullptr);
    void AddRows(const QList<QStringList>& texts, const QList<void*>& records, const QList<QColor>& textColors = {});
    void SetItemText(int row, int column, const QString& text);
    QString ItemText(int row, int column) const;
    void RemoveRow(int row);
    void RemoveAll();
    int RowCount() const;         // all rows, shown or not
    int VisibleRowCount() const;
    bool IsRowVisible(int row) const;
    void* RowData(int row) const;
    template <class T> T* Record(int row) const { return static_cast<T*>(RowData(row)); }
    void SetRowData(int row, void* record);
    int FindRow(const void* record) const;  // -1 when no row carries it
    // The current row, or -1.
    int CurrentRow() const;
    // Makes a shown row current and selected; false when it is hidden.
    bool SelectRow(int row);
    // Row under a point of the viewport, or -1.
    int RowAt(const QPoint& viewportPos) const;
    void SetRowTextColor(int row, const QColor& color);
    void SetRowBackColor(int row, const QColor& color);

    // --- output ---------------------------------------------------------
    Table VisibleTable() const;
    // For a spreadsheet: the titles (row 0), then the shown rows in screen
    // order (rows 1 …), each cell at its column's index; a hidden column
    // gives nothing, so its sheet column stays empty.
    void ForEachShownCell(const std::function<void(int row, int column, const QString& text)>& cell) const;
    // Asks for a printer, then prints the shown rows. False when cancelled.
    bool Print(const QString& title = {});
    bool PrintToPdf(const QString& file, const QString& title = {});

signals:
    // The left button was released over the grid: the row under the pointer
    // or -1. After the grid's own handling.
    void GridLeftButtonUp(int gridNo, int row);
    // The selection changed: whether a row is now selected, and which (-1).
    void GridSelChanged(bool selected, int row);
    // Double click, before the grid's own handling: the current row or -1.
    void GridDblClk(int gridNo, int row);
    // The right button was pressed, after the grid's own handling (which makes
    // the row under the pointer current): that row or -1.
    void GridRightButtonDown(int gridNo, int row);
    // Enter or Return in the grid, before the grid handles the key.
    void GridEnterPressed(int gridNo, int row);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void updateGeometries() override;

private:
    class FilterHeader;

    void FitToContents();
    void ApplyWidths();
    void FitColumns();
    void OnSectionResized(int column, int oldSize, int newSize);
    void OnSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void SaveCurrent();
    void RestoreCurrent();
    void PrintOn(QPrinter& printer, const QString& title) const;

    GridModel* m_model = nullptr;
    GridFilterProxy* m_proxy = nullptr;
    FilterHeader* m_header = nullptr;
    int m_gridNo = -1;
    int m_rowHeaderWidth = kInitialRowHeaderWidth;
    bool m_filterBar = false;
    bool m_fillWidth = false;
    bool m_fitting = false;
    bool m_restoring = false;
    int m_savedCurrent = -1;
    int m_savedColumn = 0;
    // By column: the widths wanted (the page's until a load fits them to the
    // contents), and whether the operator dragged the column.
    std::vector<int> m_widths;
    std::vector<bool> m_dragged;
};
