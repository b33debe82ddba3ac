/*
 * Lets the user choose two whole days and closes as accepted only when TimeRange::CheckFree has no
 * objection to the pair. The constructor presets the fields, the OK button leads to Confirm, and
 * Range builds its result from whatever the fields hold at the moment of the call, so it is meant
 * to be read after acceptance.
 */
#include "CDlgFromTo.h"

#include "common/Clock.h"
#include "platform/Prompt.h"
#include "widgets/PageLook.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

CDlgFromTo::CDlgFromTo(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CDlgFromTo"));
    setWindowTitle(QStringLiteral("时间段选择"));
    const QDateTime now = Clock::Now();
    const auto picker = [this](const char* name, const QString& label, const QDate& date) {
        auto* edit = PageLook::Named(new QDateEdit(date, this), name, label);
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        return edit;
    };
    // 2592000 seconds are 30 days of 86400 seconds, so a dialog opened on 31 July starts with 1
    // July.
    m_from = picker("from", QStringLiteral("从"), now.addSecs(-2592000).date());
    m_to = picker("to", QStringLiteral("到"), now.date());
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("从:"), m_from);
    form->addRow(QStringLiteral("到:"), m_to);
    QPushButton* ok = nullptr;
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(PageLook::OkCancel(this, &ok));
    connect(ok, &QPushButton::clicked, this, &CDlgFromTo::Confirm);
}

TimeRange::Range CDlgFromTo::Range() const { return TimeRange::Free(m_from->date(), m_to->date()); }

void CDlgFromTo::Confirm()
{
    // A notice keeps the dialog open with both dates as entered, so the user can correct them.
    if (const Notice n = TimeRange::CheckFree(m_from->date(), m_to->date()); !n.Empty()) {
        Prompt::Show(n);
        return;
    }
    accept();
}
