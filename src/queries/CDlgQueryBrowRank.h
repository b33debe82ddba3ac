#pragma once
#include "LoanQueryRules.h"

#include "shell/CModulePage.h"

class CFilterBarGridCtrl;
class CTimeRangeButton;
class QMenu;
class QPushButton;
class QStackedWidget;

// "借阅排行": members and books by their loans, and those without any, over
// a time range. One grid per kind; only the current kind's shows.
class CDlgQueryBrowRank : public CModulePage {
    Q_OBJECT
public:
    explicit CDlgQueryBrowRank(QWidget* parent = nullptr);

    using Kind = LoanQueryRules::Kind;
    // What picking the kind in "查询内容" does (kNone: nothing picked).
    void ChooseKind(Kind kind);
    Kind CurrentKind() const { return m_kind; }
    CFilterBarGridCtrl* Grid(Kind kind) const;
    CFilterBarGridCtrl* ShownGrid() const;
    CTimeRangeButton* RangeButton() const { return m_range; }
    QMenu* KindMenu() const { return m_kindMenu; }
    void Export();

private:
    void Run();

    Kind m_kind = LoanQueryRules::kNone;
    QString m_from;
    QString m_to;
    CTimeRangeButton* m_range = nullptr;
    QPushButton* m_kindButton = nullptr;
    QMenu* m_kindMenu = nullptr;
    QStackedWidget* m_stack = nullptr;
    CFilterBarGridCtrl* m_grids[4] = {};
};
