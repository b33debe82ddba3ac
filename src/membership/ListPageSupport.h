#pragma once
#include "common/Notice.h"
#include "platform/Prompt.h"
#include "widgets/CFilterBarGridCtrl.h"

#include <QHBoxLayout>
#include <QList>
#include <QPushButton>
#include <QVBoxLayout>

// What the membership list pages share: a row of buttons over a grid that
// fills the rest of the page, 8 from its edges.
namespace ListPage {

inline QPushButton* Button(const QString& text, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// A grid with centred columns ({title, width} each).
template <class Columns>
CFilterBarGridCtrl* NewGrid(QWidget* page, const char* name, const QString& accessibleName, bool filterBar,
                            const Columns& columns)
{
    auto* grid = new CFilterBarGridCtrl(page);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setAccessibleName(accessibleName);
    grid->ApplyListDefaults(filterBar);
    for (int c = 0; c < columns.size(); ++c)
        grid->InsertColumn(c, columns[c].title, columns[c].width, true);
    return grid;
}

inline void LayOut(QWidget* page, const QList<QPushButton*>& buttons, QWidget* grid)
{
    auto* row = new QHBoxLayout;
    for (QPushButton* b : buttons)
        row->addWidget(b);
    row->addStretch();
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);
    layout->addLayout(row);
    layout->addWidget(grid, 1);
}

inline bool Ask(const Notice& question)
{
    return Prompt::Ask(question.text, question.title);
}

} // namespace ListPage
