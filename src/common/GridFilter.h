#pragma once
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

// One text looked for in many cells, set up once per keystroke: eight places
// of a cell tested at a time (those whose first and last characters fit),
// then the characters between. Reads may run up to eight characters past a
// cell, so the caller says how far its buffer may be read.
class Finder {
public:
    explicit Finder(QStringView needle) : m_want(needle.utf16()), m_n(needle.size())
    {
#ifdef __SSE2__
        if (m_n > 0) {
            m_first = _mm_set1_epi16(short(m_want[0]));
            m_last = _mm_set1_epi16(short(m_want[m_n - 1]));
        }
#endif
    }

    Q_ALWAYS_INLINE bool In(QStringView cell, const char16_t* readableEnd) const
    {
        if (m_n == 0)
            return true;
        if (m_n > cell.size())
            return false;
        const char16_t* p = cell.utf16();
        const qsizetype places = cell.size() - m_n + 1;
        qsizetype at = 0;
#ifdef __SSE2__
        // one or two characters: a place whose first and last fit is a
        // match, and the whole cell is looked at without a branch per place
        // (half the cells match a common letter: a guess per place misses)
        unsigned any = 0;
        for (; at < places && p + at + m_n - 1 + 8 <= readableEnd; at += 8) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at + m_n - 1));
            unsigned mask =
                unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(a, m_first), _mm_cmpeq_epi16(b, m_last))));
            if (places - at < 8)
                mask &= (1u << (2 * (places - at))) - 1;  // places past the cell's own
            if (m_n <= 2) {
                any |= mask;
                continue;
            }
            while (mask) {
                const int lane = __builtin_ctz(mask) / 2;
                if (std::memcmp(p + at + lane + 1, m_want + 1, size_t(m_n - 2) * sizeof(char16_t)) == 0)
                    return true;
                mask &= ~(3u << (2 * lane));
            }
        }
        if (any)
            return true;
#endif
        for (; at < places; ++at)
            if (p[at] == m_want[0] && std::memcmp(p + at, m_want, size_t(m_n) * sizeof(char16_t)) == 0)
                return true;
        return false;
    }

private:
    const char16_t* m_want;
    qsizetype m_n;
#ifdef __SSE2__
    __m128i m_first{};
    __m128i m_last{};
#endif
};

// `lowerCell` is the cell's text lower-cased; `cellNumber` its CellNumber().
bool Passes(const Term& term, QStringView lowerCell, qint64 cellNumber);
// The value of a cell holding a 32-bit integer, signed or unsigned; else 0.
qint64 CellNumber(const QString& text);

} // namespace GridFilter
