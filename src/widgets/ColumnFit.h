#pragma once
#include <QString>
#include <QStringView>

#include <functional>
#include <vector>

class QHeaderView;
class QStyleOptionViewItem;
class QWidget;

// Column widths from what the columns hold, so that a card number or a date
// is shown whole while an empty remark column stays narrow. Every list
// (the pages' grids and the member picker's list) fits its columns this way
// when it is loaded.
namespace ColumnFit {

// No column is fitted wider than this; a longer text is cut as before.
inline constexpr int kMaxWidth = 320;
// Up to this many rows every cell is measured; a longer list measures only
// the cells that look longest (a wide, CJK, character counting twice), so
// that a list of many thousand rows still loads at once.
inline constexpr qsizetype kMeasureAll = 2000;
inline constexpr int kCandidates = 64;

using CellText = std::function<QStringView(qsizetype row)>;

// The width the column needs to show its title (as the header measures it)
// and its widest cell as the view draws it (`cellOption` is the view's own
// cell option), at most `cap`.
int Needed(const QHeaderView& header, int column, const QStyleOptionViewItem& cellOption, const QWidget* view,
           qsizetype rows, const CellText& cell, int cap = kMaxWidth);
// The same over a column of texts (the grids' model), without a call per cell.
int Needed(const QHeaderView& header, int column, const QStyleOptionViewItem& cellOption, const QWidget* view,
           const std::vector<QString>& texts, int cap = kMaxWidth);

// Widths for the columns that fill `room`: the room left over is shared in
// proportion to the widths; when there is none, they stay as they are and
// the list scrolls sideways.
std::vector<int> Fill(const std::vector<int>& wanted, int room);

} // namespace ColumnFit
