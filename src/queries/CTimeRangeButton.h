#pragma once
#include "TimeRange.h"

#include <QPushButton>

class QMenu;

// "起止时间": a button with the menu of time ranges; a free range is asked in
// "时间段选择". It shows the choice and tells it; pressing it and choosing
// nothing means no limit, and a cancelled free range tells nothing.
class CTimeRangeButton : public QPushButton {
    Q_OBJECT
public:
    explicit CTimeRangeButton(QWidget* parent = nullptr);

    QMenu* Menu() const { return m_menu; }
    // What picking the item does (the free range asks first).
    void Choose(TimeRange::Choice choice);
    const TimeRange::Range& Current() const { return m_range; }

signals:
    void RangeChosen(const TimeRange::Range& range);

private:
    void OpenMenu();

    QMenu* m_menu = nullptr;
    TimeRange::Range m_range;
};
