#pragma once
#include "MemberListRules.h"

#include "common/Notice.h"
#include "platform/Prompt.h"
#include "widgets/CFilterBarGridCtrl.h"
#include "widgets/PageLook.h"

#include <QPushButton>

// What the membership list pages share besides the page look: their grids
// and their questions.
namespace ListPage {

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

// A rule's colour as the grid takes it.
inline QColor Colour(const ListColour& c) { return QColor(c.red, c.green, c.blue); }

inline bool Ask(const Notice& question)
{
    return Prompt::Ask(question.text, question.title);
}

} // namespace ListPage
