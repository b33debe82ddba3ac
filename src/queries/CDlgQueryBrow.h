#pragma once
#include "LoanQueryRules.h"

#include "shell/CModulePage.h"

#include <memory>
#include <vector>

class CFilterBarGridCtrl;
class CMemberPicker;
class CTimeRangeButton;
class QCheckBox;
class QLineEdit;

// "借阅查询": loans by member, book and time; every condition set stays
// until changed. Another page can hand over a filter (a book's holders).
class CDlgQueryBrow : public CModulePage {
    Q_OBJECT
public:
    explicit CDlgQueryBrow(QWidget* parent = nullptr);
    ~CDlgQueryBrow() override;

    void TakeQueryCondition(const QVariant& condition) override;

    CFilterBarGridCtrl* Grid() const { return m_grid; }
    CMemberPicker* Picker() const { return m_picker; }
    CTimeRangeButton* RangeButton() const { return m_range; }
    const LoanQuery& Query() const { return m_query; }
    void Search();  // "查询"

private:
    void Run();

    LoanQuery m_query;
    CMemberPicker* m_picker = nullptr;
    QLineEdit* m_book = nullptr;
    CTimeRangeButton* m_range = nullptr;
    QCheckBox* m_hideReturned = nullptr;
    CFilterBarGridCtrl* m_grid = nullptr;
    std::vector<std::unique_ptr<LoanInfo>> m_records;
};
