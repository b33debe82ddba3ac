/*
 * Holds the current time range of the page: the constructor fills the menu from TimeRange::Menu(),
 * OpenMenu() turns the picked action back into a choice, and Choose() stores the new range, shows
 * its text and emits RangeChosen.
 */
#include "CTimeRangeButton.h"
#include "CDlgFromTo.h"

#include "common/Clock.h"

#include <QMenu>

CTimeRangeButton::CTimeRangeButton(QWidget* parent) : QPushButton(QStringLiteral("起止时间"), parent)
{
    setObjectName(QStringLiteral("btnRange"));
    setAccessibleName(QStringLiteral("起止时间"));
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("rangeMenu"));
    m_menu->setAccessibleName(QStringLiteral("起止时间"));
    for (const TimeRange::MenuItem& item : TimeRange::Menu())
        m_menu->addAction(item.text)->setData(int(item.choice));
    connect(this, &QPushButton::clicked, this, &CTimeRangeButton::OpenMenu);
}

void CTimeRangeButton::OpenMenu()
{
    const QAction* picked = m_menu->exec(mapToGlobal(QPoint(0, height())));
    Choose(picked ? TimeRange::Choice(picked->data().toInt()) : TimeRange::Choice::None);
}

void CTimeRangeButton::Choose(TimeRange::Choice choice)
{
    if (choice == TimeRange::Choice::Free) {
        CDlgFromTo dialog(this);
        // Cancelling leaves before m_range, the text and the signal are touched, so the previous
        // range stays in force.
        if (dialog.exec() != QDialog::Accepted)
            return;
        m_range = dialog.Range();
    } else {
        // None also comes here, when the menu was dismissed.
        m_range = TimeRange::Recent(choice, Clock::Now());
    }
    setText(m_range.buttonText);
    emit RangeChosen(m_range);
}
