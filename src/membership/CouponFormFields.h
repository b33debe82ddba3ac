#pragma once
#include "common/Clock.h"
#include "widgets/PageLook.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <limits>

// The fields the two coupon dialogs share, each named for assistive tools.
namespace CouponFields {

using PageLook::Named;

inline QLineEdit* Text(const char* name, const QString& label, int maxLength, QWidget* parent)
{
    auto* field = Named(new QLineEdit(parent), name, label);
    field->setMaxLength(maxLength);
    return field;
}

inline QSpinBox* Whole(const char* name, const QString& label, int value, int maximum, QWidget* parent)
{
    auto* box = Named(new QSpinBox(parent), name, label);
    box->setRange(0, maximum);
    box->setValue(value);
    return box;
}

// Today at first.
inline QDateEdit* Date(const char* name, const QString& label, QWidget* parent)
{
    auto* edit = Named(new QDateEdit(Clock::Now().date(), parent), name, label);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edit->setCalendarPopup(true);
    return edit;
}

inline QPushButton* Button(const QString& text, const char* name, QWidget* parent)
{
    return Named(new QPushButton(text, parent), name, text);
}

// A label tied to its field, then the field across the rest of the row.
inline void AddRow(QGridLayout* form, const QString& label, QWidget* field)
{
    const int row = form->rowCount();
    auto* caption = new QLabel(label, field->parentWidget());
    caption->setBuddy(field);
    form->addWidget(caption, row, 0);
    form->addWidget(field, row, 1, 1, 3);
}

// "<label> from 至 to" on one row.
inline void AddPeriodRow(QGridLayout* form, const QString& label, QDateEdit* from, QDateEdit* to)
{
    const int row = form->rowCount();
    auto* caption = new QLabel(label, from->parentWidget());
    caption->setBuddy(from);
    form->addWidget(caption, row, 0);
    form->addWidget(from, row, 1);
    form->addWidget(new QLabel(QStringLiteral("至"), to->parentWidget()), row, 2);
    form->addWidget(to, row, 3);
}

// A code is stored in 50 characters; a batch appends eight to its prefix.
inline constexpr int kCodeLength = 50;
inline constexpr int kRemarkLength = 200;
inline constexpr int kMaxValue = std::numeric_limits<int>::max();

} // namespace CouponFields
