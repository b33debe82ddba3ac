#pragma once
#include "SaleQueryRules.h"

#include "shell/CModulePage.h"

#include <QList>

class CFilterBarGridCtrl;
class CMemberPicker;
class CTimeRangeButton;
class QCheckBox;
class QLineEdit;
struct ListedMember;

// "销售账单": the book sales, by member, title and time range, and where a
// sold copy is taken back ("退书"). Opens with every sale listed.
class CDlgQuerySale : public CModulePage {
    Q_OBJECT
public:
    explicit CDlgQuerySale(QWidget* parent = nullptr);
    ~CDlgQuerySale() override;

    CFilterBarGridCtrl* Grid() const { return m_grid; }
    CMemberPicker* Picker() const { return m_picker; }
    CTimeRangeButton* RangeButton() const { return m_range; }
    const SaleQueryRules::Filter& Filter() const { return m_filter; }
    void Search();      // "查询"
    void ReturnSale();  // "退书"

private:
    void OnPicked(const ListedMember* listed);
    void OnRange(const TimeRange::Range& range);
    void Query();
    const SaleInfo* CurrentSale() const;

    CMemberPicker* m_picker = nullptr;
    QLineEdit* m_book = nullptr;
    CTimeRangeButton* m_range = nullptr;
    QCheckBox* m_hideReturned = nullptr;
    CFilterBarGridCtrl* m_grid = nullptr;
    SaleQueryRules::Filter m_filter;
    QList<SaleInfo> m_sales;  // behind the rows
};
