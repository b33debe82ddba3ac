#pragma once
#include "widgets/CValueLabel.h"

#include <QBoxLayout>
#include <QColor>
#include <QLabel>
#include <QPalette>

#include <initializer_list>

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

// Each value after its caption ("性别:"), in a row.
inline void AddValues(QHBoxLayout* row, std::initializer_list<CValueLabel*> values, QWidget* parent)
{
    for (CValueLabel* value : values) {
        row->addWidget(Caption(value->Caption() + u':', nullptr, parent));
        row->addWidget(value);
    }
}

// The counter pages' one layout: the member's row, the book's row, then the
// list taking the rest, 8 from the edges.
inline void Stack(QWidget* page, QLayout* memberRow, QLayout* bookRow, QWidget* list)
{
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(8, 8, 8, 0);
    layout->setSpacing(8);
    layout->addLayout(memberRow);
    layout->addLayout(bookRow);
    layout->addWidget(list, 1);
}

} // namespace CounterLook
