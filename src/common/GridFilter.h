#pragma once
#include <QString>
#include <QStringList>
#include <QStringView>

// The filter rules of the list grids. Column 2 takes keyword alternatives
// separated by "or", column 3 compares numbers, every other column matches a
// substring ignoring case. Filter texts are parsed once per keystroke; cells
// are compared through their lower-cased copies kept by the grid's model.
namespace GridFilter {

inline constexpr int kKeywordColumn = 2;
inline constexpr int kNumberColumn = 3;

struct Term {
    enum class Kind { Substring, Keywords, Number };
    Kind kind = Kind::Substring;
    bool passesAll = true;   // nothing to test: every cell passes

    QString needle;          // Substring: lower-cased, trimmed
    QStringList pieces;      // Keywords: non-empty pieces before the last "or"
    QString last;            // Keywords: the piece after the last "or"
    bool testLast = true;    // Keywords: the last piece decides when no earlier one passed

    enum class Op { Equal, Below, Above };
    Op op = Op::Equal;       // Number
    qint64 limit = 0;
};

Term Parse(int column, const QString& filterText);

// Cells are short: a plain scan beats the general search's set-up per call.
// Inline, so that a pass over many rows runs it without a call per row.
inline bool Contains(QStringView haystack, QStringView needle)
{
    const qsizetype n = needle.size();
    if (n == 0)
        return true;
    if (n > haystack.size())
        return false;
    const char16_t* h = haystack.utf16();
    const char16_t* last = h + (haystack.size() - n);
    const char16_t* nd = needle.utf16();
    const char16_t first = nd[0];
    for (const char16_t* p = h; p <= last; ++p) {
        if (*p != first)
            continue;
        qsizetype i = 1;
        while (i < n && p[i] == nd[i])
            ++i;
        if (i == n)
            return true;
    }
    return false;
}

// `lowerCell` is the cell's text lower-cased; `cellNumber` its CellNumber().
bool Passes(const Term& term, QStringView lowerCell, qint64 cellNumber);
// The value of a cell holding a 32-bit integer, signed or unsigned; else 0.
qint64 CellNumber(const QString& text);

} // namespace GridFilter
