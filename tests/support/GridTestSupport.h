#pragma once
#include "widgets/CFilterBarGridCtrl.h"

#include <QStringList>
#include <QTest>

// What the list pages' screen tests read off a grid and do to it.

// The texts of one row, every column.
inline QStringList Cells(const CFilterBarGridCtrl* grid, int row)
{
    QStringList cells;
    for (int c = 0; c < grid->ColumnCount(); ++c)
        cells << grid->ItemText(row, c);
    return cells;
}

inline QStringList ColumnTitles(const CFilterBarGridCtrl* grid)
{
    QStringList titles;
    for (int c = 0; c < grid->ColumnCount(); ++c)
        titles << grid->ColumnTitle(c);
    return titles;
}

// Double-clicks a row as the operator does: the first press makes it current.
inline void DoubleClickRow(CFilterBarGridCtrl* grid, int row)
{
    grid->SelectRow(row);
    const QPoint at = grid->visualRect(grid->model()->index(row, 0)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
}
