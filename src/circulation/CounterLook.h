#pragma once
#include "widgets/CFilterBarGridCtrl.h"
#include "widgets/CValueLabel.h"

#include <QBoxLayout>
#include <QColor>
#include <QLabel>
#include <QPalette>

#include <initializer_list>

// The counter pages' captions and values, alike on every page.
namespace CounterLook {

struct Column {
    const char* title;
    int width;
};

// A counter page's list: its columns, a row header counting the rows.
template <size_t N>
CFilterBarGridCtrl* NewList(QWidget* page, const char* name, const QString& accessibleName, const Column (&columns)[N])
{
    auto* grid = new CFilterBarGridCtrl(page);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setAccessibleName(accessibleName);
    grid->ApplyListDefaults(true);
    grid->EnableRowHeader(true, CFilterBarGridCtrl::kInitialRowHeaderWidth);
    for (const Column& c : columns)
        grid->InsertColumn(-1, QString::fromUtf8(c.title), c.width);
    return grid;
}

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
