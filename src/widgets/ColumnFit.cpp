/*
 * Works out how wide a table column must be to show its title and texts, and spreads columns over
 * spare room. Both forms of Needed pass through NeededFor, which measures the texts in pixels,
 * either all of them or, in a long column, just those Candidates picks by a cheap estimate. The
 * style then sizes the widest one as a drawn cell. Fill is a separate step that takes a list of
 * widths and scales it up to the room given.
 */
#include "widgets/ColumnFit.h"

#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>

#include <algorithm>
#include <numeric>

namespace ColumnFit {

namespace {

// Estimates width without font metrics: a UTF-16 unit from 0x2E80 up counts as two, any other as
// one, so "ab会" gives 4.
qsizetype Units(QStringView text)
{
    const char16_t* p = text.utf16();
    qsizetype units = text.size();
    for (qsizetype i = 0; i < text.size(); ++i)
        units += p[i] >= 0x2E80;
    return units;
}

// The rows of the `count` texts that look widest.
template <typename Cell>
std::vector<qsizetype> Candidates(qsizetype rows, const Cell& cell, int count)
{
    std::vector<std::pair<qsizetype, qsizetype>> best;  // (units, row), narrowest first
    best.reserve(size_t(count) + 1);
    for (qsizetype row = 0; row < rows; ++row) {
        const QStringView text = cell(row);
        const bool full = qsizetype(best.size()) == count;
        // Units is at most twice the length, so a text of 10 can't beat a narrowest kept of 20 and
        // needn't be scanned. `count` must be at least 1, as front() is read once the list is
        // full.
        if (text.isEmpty() || (full && text.size() * 2 <= best.front().first))
            continue;  // cannot beat the narrowest kept
        const qsizetype units = Units(text);
        if (full) {
            if (units <= best.front().first)
                continue;
            best.erase(best.begin());
        }
        const std::pair entry{units, row};
        // Keeps the list sorted, so the front is the one to drop next.
        best.insert(std::upper_bound(best.begin(), best.end(), entry), entry);
    }
    std::vector<qsizetype> out;
    for (const auto& entry : best)
        out.push_back(entry.second);
    return out;
}

template <typename Cell>
int NeededFor(const QHeaderView& header, int column, const QStyleOptionViewItem& cellOption, const QWidget* view,
              qsizetype rows, const Cell& cell, int cap)
{
    const QFontMetrics& metrics = cellOption.fontMetrics;
    int widest = 0;
    // Stays -1 when no text has any width; the title alone then decides.
    qsizetype widestRow = -1;
    const auto measure = [&](qsizetype row) {
        const QStringView text = cell(row);
        if (text.isEmpty())
            return;
        if (const int w = metrics.horizontalAdvance(text.toString()); w > widest) {
            widest = w;
            widestRow = row;
        }
    };
    if (rows <= kMeasureAll) {
        for (qsizetype row = 0; row < rows; ++row)
            measure(row);
    } else {
        for (const qsizetype row : Candidates(rows, cell, kCandidates))
            measure(row);
    }
    int width = header.sectionSizeHint(column);
    if (widestRow >= 0) {
        // the widest cell as the view draws it: with its margins, and the grid line
        QStyleOptionViewItem option = cellOption;
        // Without this flag the style leaves the text out of the size.
        option.features |= QStyleOptionViewItem::HasDisplay;
        option.text = cell(widestRow).toString();
        const int drawn = view->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), view).width();
        const auto* table = qobject_cast<const QTableView*>(view);
        width = std::max(width, drawn + (table && table->showGrid() ? 1 : 0));
    }
    // `cap` must not be below 8, as std::clamp requires.
    return std::clamp(width, 8, cap);
}

} // namespace

int Needed(const QHeaderView& header, int column, const QStyleOptionViewItem& cellOption, const QWidget* view,
           qsizetype rows, const CellText& cell, int cap)
{
    return NeededFor(header, column, cellOption, view, rows, cell, cap);
}

int Needed(const QHeaderView& header, int column, const QStyleOptionViewItem& cellOption, const QWidget* view,
           const std::vector<QString>& texts, int cap)
{
    const auto cell = [&texts](qsizetype row) { return QStringView(texts[size_t(row)]); };
    return NeededFor(header, column, cellOption, view, qsizetype(texts.size()), cell, cap);
}

std::vector<int> Fill(const std::vector<int>& wanted, int room)
{
    // Counting each width as at least 1 keeps the divisor below from being zero.
    const qint64 total = std::accumulate(wanted.begin(), wanted.end(), qint64(0),
                                         [](qint64 sum, int w) { return sum + std::max(1, w); });
    if (wanted.empty() || room <= 0 || total >= room)
        return wanted;
    std::vector<int> widths(wanted.size());
    int used = 0;
    for (size_t i = 0; i + 1 < wanted.size(); ++i) {
        widths[i] = std::max(8, int(std::max(1, wanted[i]) * qint64(room) / total));
        used += widths[i];
    }
    // The last column takes what rounding down left: {100, 100, 100} in 400 gives 133, 133, 134.
    widths.back() = std::max(8, room - used);
    return widths;
}

} // namespace ColumnFit
