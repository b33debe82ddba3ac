#include "common/RowKeys.h"

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {
constexpr char kRowEnd = '\n';
}

void RowKeys::Set(std::vector<QString> keys)
{
    m_keys = std::move(keys);
    Rebuild();
}

void RowKeys::Append(const QString& key)
{
    m_keys.push_back(key);
    Put(key);
}

void RowKeys::Put(const QString& key)
{
    const QByteArray bytes = key.toUtf8();
    m_text.insert(m_text.end(), bytes.begin(), bytes.end());
    m_text.push_back(kRowEnd);
    m_start.push_back(qsizetype(m_text.size()));
}

void RowKeys::Replace(int row, const QString& key)
{
    if (row < 0 || row >= Count())
        return;
    m_keys[size_t(row)] = key;
    const QByteArray bytes = key.toUtf8();
    if (bytes.size() == m_start[size_t(row) + 1] - 1 - m_start[size_t(row)])
        std::copy(bytes.begin(), bytes.end(), m_text.begin() + m_start[size_t(row)]);
    else
        Rebuild();  // one member changed: a copy of the buffer, well under a millisecond
}

void RowKeys::Rebuild()
{
    qsizetype total = 0;
    for (const QString& key : m_keys)
        total += key.size() + 1;
    m_text.clear();
    m_text.reserve(size_t(total));  // right for digits and letters; more for Chinese
    m_start.assign(1, 0);
    m_start.reserve(m_keys.size() + 1);
    for (const QString& key : m_keys)
        Put(key);
}

namespace {

// A text to look for, set up once for all the places it is looked for.
class Needle {
public:
    explicit Needle(QByteArrayView text) : m_want(text.data()), m_n(text.size())
    {
#ifdef __SSE2__
        if (m_n > 0) {
            m_first = _mm_set1_epi8(m_want[0]);
            m_last = _mm_set1_epi8(m_want[m_n - 1]);
        }
#endif
    }

    qsizetype In(const char* text, qsizetype from, qsizetype to) const
    {
        if (m_n == 0)
            return from <= to ? from : -1;
        const qsizetype lastStart = to - m_n;  // the last place a match may start
        qsizetype at = from;
#ifdef __SSE2__
        // sixteen places at a time: those whose first and last bytes both
        // fit, then the bytes between for each such place
        for (; at + 16 <= lastStart + 1; at += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at + m_n - 1));
            unsigned mask =
                unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, m_first), _mm_cmpeq_epi8(b, m_last))));
            while (mask) {
                const int lane = __builtin_ctz(mask);
                if (m_n <= 2 || std::memcmp(text + at + lane + 1, m_want + 1, size_t(m_n - 2)) == 0)
                    return at + lane;
                mask &= mask - 1;
            }
        }
#endif
        for (; at <= lastStart; ++at)
            if (text[at] == m_want[0] && std::memcmp(text + at, m_want, size_t(m_n)) == 0)
                return at;
        return -1;
    }

private:
    const char* m_want;
    qsizetype m_n;
#ifdef __SSE2__
    __m128i m_first{};
    __m128i m_last{};
#endif
};

} // namespace

qsizetype RowKeys::Find(const char* text, qsizetype from, qsizetype to, QByteArrayView needle)
{
    return Needle(needle).In(text, from, to);
}

std::vector<int> RowKeys::Matching(QStringView text, const std::vector<int>* among) const
{
    std::vector<int> rows;
    if (text.contains(u'\n'))
        return rows;
    const QByteArray bytes = text.toUtf8();
    const Needle needle(bytes);
    const char* keys = m_text.data();
    if (among && among->size() * 4 < m_keys.size()) {
        // a few rows left: each on its own
        for (const int row : *among)
            if (needle.In(keys, m_start[size_t(row)], m_start[size_t(row) + 1] - 1) >= 0)
                rows.push_back(row);
        return rows;
    }
    // one pass over all keys; after a match the search goes on at the next row
    rows.reserve(among ? among->size() : m_keys.size());
    const qsizetype end = qsizetype(m_text.size());
    size_t row = 0;
    for (qsizetype at = 0; at < end;) {
        const qsizetype found = needle.In(keys, at, end);
        if (found < 0)
            break;
        while (m_start[row + 1] <= found)
            ++row;
        rows.push_back(int(row));
        at = m_start[++row];
    }
    return rows;
}
