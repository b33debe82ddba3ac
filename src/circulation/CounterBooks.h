#pragma once
#include "BorrowPageRules.h"

#include <QObject>
#include <vector>

class CFilterBarGridCtrl;
class CValueLabel;
class QHBoxLayout;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;

// The book list of the lending and selling counters: the book field with
// "搜", the title and copies of the row chosen, "快速查询" with its lists,
// and the grid. The page decides what activating a row does.
class CounterBooks : public QObject {
    Q_OBJECT
public:
    explicit CounterBooks(QWidget* page);
    ~CounterBooks() override;

    // "图书:" field, "搜", "书名:", "现有数量:", "快速查询", as the page lays them out.
    QHBoxLayout* NewRow();
    CFilterBarGridCtrl* Grid() const { return m_grid; }
    QLineEdit* Field() const { return m_field; }
    QMenu* QuickMenu() const { return m_quickMenu; }
    int List() const { return m_list; }

    // "搜": the books matching the field; one alone is activated at once.
    void Search();
    void Load();
    BookRecord* Book(int row) const;
    int SelectedRow() const;
    void RedrawRow(int row);
    // After a row was acted on: the field and the row's values emptied.
    void ClearShown();
    void ViewSelected();
    // "查看持书会员": the loan query page with the selected book's open loans.
    void ShowHolders();

signals:
    void Activated(int row);
    void MenuRequested(int row);

private:
    void ChooseList(int list, const QString& caption);
    void ShowRow(int row);

    QWidget* m_page;
    QLineEdit* m_field = nullptr;
    QPushButton* m_search = nullptr;
    CValueLabel* m_title = nullptr;
    CValueLabel* m_available = nullptr;
    QToolButton* m_quick = nullptr;
    QMenu* m_quickMenu = nullptr;
    CFilterBarGridCtrl* m_grid = nullptr;
    std::vector<BookRecord> m_books;  // the grid's records, one load
    int m_list = BorrowPageRules::kNewest;
};
