#pragma once
#include "BookStore.h"

#include "shell/CModulePage.h"

#include <memory>
#include <vector>

class CFilterBarGridCtrl;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Page "图书信息管理": the catalogue a page at a time, found by a keyword,
// with adding, changing and deleting books.
class CDlgFolioharbor : public CModulePage {
    Q_OBJECT
public:
    explicit CDlgFolioharbor(QWidget* parent = nullptr);
    ~CDlgFolioharbor() override;

    CFilterBarGridCtrl* Grid() const { return m_grid; }

    void Search();  // "查": reload with the keyword as typed
    // Empties the grid, counts, pages and loads the current page.
    void Reload(const QString& keyword);
    void Add();
    void Modify();
    void Delete();
    // "导入": the list emptied, then each book stored shown as a row
    void Import();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ChoosePage(int index);
    void ClearRows();
    void RedrawRow(const BookRecord* book);
    QList<int> SelectedRows() const;  // in the order of adding
    void RemoveRowAndRecord(int row);

    QLineEdit* m_keyword = nullptr;
    QPushButton* m_search = nullptr;
    CFilterBarGridCtrl* m_grid = nullptr;
    QLabel* m_totalText = nullptr;
    QLineEdit* m_pageSize = nullptr;
    QLabel* m_pageCountText = nullptr;
    QComboBox* m_pages = nullptr;
    QLabel* m_shownText = nullptr;

    int m_page = 0;   // current page, 0 for the first
    int m_total = 0;  // books matching at the last count
    // the records behind the rows; the grid only points at them
    std::vector<std::unique_ptr<BookRecord>> m_records;
};
