#pragma once
#include "ReturnPageRules.h"

#include "shell/CModulePage.h"

#include <memory>
#include <vector>

class CartState;
class CFilterBarGridCtrl;
class CMemberPicker;
class CValueLabel;
struct ListedMember;
class QLineEdit;
class QMenu;
class QPushButton;

// "图书归还" / "图书续借": the counter where a member's open loans (or a
// scanned book's) are listed and go into his cart to be returned or renewed.
// Nothing is stored here; the settlement returns and renews.
class CDlgBookReturn : public CModulePage {
    Q_OBJECT
public:
    explicit CDlgBookReturn(CartState& carts, QWidget* parent = nullptr);
    ~CDlgBookReturn() override;

    void SetMode(int mode) override;
    int Mode() const { return m_mode; }
    int MemberServed() const { return m_memberId; }

    CMemberPicker* Picker() const { return m_picker; }
    CFilterBarGridCtrl* Grid() const { return m_grid; }
    QLineEdit* BookField() const { return m_bookField; }
    QMenu* RowMenu() const { return m_mode == ReturnPageRules::kRenew ? m_renewMenu : m_returnMenu; }

    // The commands, as the buttons and menus run them.
    void Refresh();
    void AddRow(int row);
    void AddAll();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnPicked(const ListedMember* listed);
    void ServeCurrentCart();
    void ShowMember();
    void ClearMember();
    void ListLoans();
    QList<LoanInfo> Listed() const;
    void RemoveLoanRows(const QList<int>& loanIds);
    void FocusBookField();

    CartState& m_carts;
    int m_mode = ReturnPageRules::kReturn;
    int m_memberId = 0;  // the member served, 0 for none
    CMemberPicker* m_picker = nullptr;
    CValueLabel* m_name = nullptr;
    CValueLabel* m_sex = nullptr;
    CValueLabel* m_borrowed = nullptr;
    QLineEdit* m_bookField = nullptr;
    QPushButton* m_refresh = nullptr;
    CValueLabel* m_title = nullptr;
    CFilterBarGridCtrl* m_grid = nullptr;
    QMenu* m_returnMenu = nullptr;
    QMenu* m_renewMenu = nullptr;
    std::vector<std::unique_ptr<LoanInfo>> m_loans;  // the grid's records
};
