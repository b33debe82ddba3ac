#pragma once
#include "widgets/CValueLabel.h"

#include <QColor>
#include <QLabel>
#include <QPalette>

// The counter pages' captions and values, alike on every page.
namespace CounterLook {

inline QLabel* Caption(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    if (buddy)
        label->setBuddy(buddy);
    return label;
}

// A value shown beside its caption, in the caption's colour of the counter;
// a screen reader hears both.
inline CValueLabel* Value(const char* name, const QString& caption, const QColor& colour, QWidget* parent)
{
    auto* label = new CValueLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setMinimumWidth(60);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
    return label;
}

} // namespace CounterLook
