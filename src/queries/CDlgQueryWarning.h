#pragma once
#include "ReminderScan.h"

#include <QDialog>
#include <array>
#include <memory>
#include <thread>

class CFilterBarGridCtrl;
class QTabWidget;

// The reminders window "当前提醒": loans due, memberships ending, birthdays
// and low stock in four tabs. Opening it starts a scan of its own; each tab
// is filled when its list arrives. Closing it stops the scan first, so no
// list outlives the window.
class CDlgQueryWarning : public QDialog {
    Q_OBJECT
public:
    explicit CDlgQueryWarning(QWidget* parent = nullptr);
    ~CDlgQueryWarning() override;

    QTabWidget* Tabs() const { return m_tabs; }
    CFilterBarGridCtrl* Grid(int tab) const { return m_grids.at(size_t(tab)); }
    bool Filled(int tab) const { return m_filled.at(size_t(tab)); }

    void Export();  // "导出"
    void Print();   // "打印"

signals:
    void TabFilled(int tab);

private:
    void Fill(const ReminderList& list);
    void StopScan();

    QTabWidget* m_tabs = nullptr;
    std::array<CFilterBarGridCtrl*, ReminderRules::kTabCount> m_grids{};
    std::array<bool, ReminderRules::kTabCount> m_filled{};
    bool m_failureTold = false;
    // the records behind each tab's rows; the grids only point at them
    std::array<ReminderList, ReminderRules::kTabCount> m_lists;
    std::unique_ptr<ReminderScan> m_scan;
    std::thread m_scanThread;  // joined: its end is seen before the scan goes
};
