#pragma once
#include "widgets/CPickerBase.h"

#include <QColor>
#include <QStringList>
#include <QTableView>
#include <vector>

class CCombGrid;
class CPopupGridModel;

// One row of the member list: the cells as shown, the page's record, an
// optional text colour (a member's status colour) and, when the page kept it,
// the row's filter key (CPopupGridCtrl::KeyOf of the cells; made when empty).
struct PopupGridRow {
    QStringList cells;
    void* record = nullptr;
    QColor color;
    QString key;
};

// The member picker's floating list: a plain grid, never activated, so the
// keyboard stays in the picker's text field. It shows the rows that pass the
// filter; row numbers in its interface are always load order, whatever is shown.
class CPopupGridCtrl : public QTableView {
    Q_OBJECT
public:
    explicit CPopupGridCtrl(CCombGrid* owner);
    ~CPopupGridCtrl() override;

    // Set-up by the page.
    void InsertColumn(const QString& title, int width);
    int ColumnCount() const;
    void SetRows(std::vector<PopupGridRow> rows);  // the one load when the page opens
    // What the filter looks in for a row: its cells upper-cased, spaces
    // removed, joined by single spaces.
    static QString KeyOf(const QStringList& cells);
    int AddRow(const QStringList& cells, void* record, const QColor& color = QColor());
    void SetRow(int row, const QStringList& cells, const QColor& color = QColor());
    void RemoveAllRows();
    int RowCount() const;
    int FindRow(const void* record) const;  // -1 when absent
    void* RowRecord(int row) const;
    QString CellText(int row, int column) const;
    // Fits the columns to their titles and cells (as the grids do), sharing
    // the room left over in proportion.
    void AdjustLayout();

    // Filter: `text` is upper-cased; every row with a cell that contains it,
    // spaces removed from the cell, stays shown. Empty text shows every row.
    void ApplyFilter(const QString& text);
    QString FilterText() const { return m_filter; }
    int FirstMatch() const { return m_firstMatch; }
    bool IsRowShown(int row) const;
    int ShownRowCount() const;
    int ShownRow(int position) const;  // row at a position of the list as shown

    // The current row; -1 when there is none or the current row is filtered out.
    int CurrentRow() const;
    void SetCurrentRow(int row);
    void MoveCurrent(int step);  // over the rows shown, also while the list is hidden

signals:
    void currentMovedByOperator(int row);
    void rowDoubleClicked();

protected:
    bool event(QEvent* e) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void RestoreCurrent();
    void FitToContents();
    void FitColumns();

    CCombGrid* m_owner;
    CPopupGridModel* m_model;
    std::vector<int> m_widths;
    bool m_fitPending = false;
    QString m_filter;
    int m_firstMatch = -1;
    int m_current = -1;      // load-order row
    bool m_restoring = false;
};

// The member picker: an editable field over a list the page loads once. Typing
// filters the list in memory; Enter or a double click accepts the current row.
// Its own combo-box list is never used.
class CCombGrid : public CFieldPicker {
    Q_OBJECT
public:
    explicit CCombGrid(QWidget* parent = nullptr);
    ~CCombGrid() override;

    // Creates the list, hidden. The page then inserts the columns and rows.
    bool CreatePopup();
    CPopupGridCtrl* Popup() const { return m_list; }
    CMyEdit* Edit() const { return m_edit; }

    QString GetText();  // the field's text, also remembered
    QString RememberedText() const { return m_text; }

    // Shows the list where it last stood, or hides it.
    void ShowPopup(bool show);
    bool IsPopupShown() const override;
    bool IsListOpen() const { return m_listOpen; }

    // Notifies (PickerCode) DropDown after every opening or filtering,
    // SelEndOk after an accept (the list already hidden, chosenRecord set),
    // SelChange when the operator moves the current row.
    void HandleNotify(int code) override;
    void hidePopup() override;

    int listWidth = 800;
    int listHeight = 150;
    int displayColumn = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void OnFieldKey(QKeyEvent* e) override;

private:
    void OnFocusLost(Qt::FocusReason reason);
    void OpenAndFilter();
    void Accept();
    void PlaceList();
    void WatchOutsidePresses(bool on);

    CMyEdit* m_edit = nullptr;
    CPopupGridCtrl* m_list = nullptr;
    bool m_listOpen = false;
    bool m_placed = false;
    bool m_watching = false;
};
