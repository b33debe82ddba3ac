#pragma once
#include "BorrowPageRules.h"

#include "shell/CModulePage.h"

#include <vector>

class CartState;
class CounterBooks;
class CMemberPicker;
class CFilterBarGridCtrl;
class CValueLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;

// "图书借阅": the counter where a member is picked and books go into his
// cart as loans. Nothing is stored here; the settlement records the loans.
class CDlgBookBrow : public CModulePage {
    Q_OBJECT
public:
    explicit CDlgBookBrow(CartState& carts, QWidget* parent = nullptr);
    ~CDlgBookBrow() override;

    int FadeOutMs() const override { return 600; }

    CMemberPicker* Picker() const { return m_picker; }
    CFilterBarGridCtrl* Grid() const;
    QLineEdit* BookField() const;
    QMenu* QuickMenu() const;
    QMenu* RowMenu() const { return m_rowMenu; }
    int BookList() const;

    // The commands, as the buttons and menus run them.
    void Search();
    void LoadGrid();
    void BorrowRow(int row);
    void ForceReturn();
    void ViewBook();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void CheckMember(MemberCart* picked);
    void ShowMember();
    void ClearMember(bool withPicker);

    CartState& m_carts;
    CMemberPicker* m_picker = nullptr;
    // the values beside their captions; a screen reader hears both
    CValueLabel* m_name = nullptr;
    CValueLabel* m_sex = nullptr;
    CValueLabel* m_limit = nullptr;
    CValueLabel* m_borrowed = nullptr;
    CValueLabel* m_left = nullptr;
    CounterBooks* m_books = nullptr;
    QMenu* m_rowMenu = nullptr;
    int m_allowance = 0;
};
