#include "PinyinInitials.h"

namespace {
#include "PinyinTable.inc"

constexpr char16_t kFirst = 0x4E00;
constexpr char16_t kLast = 0x9FA5;
static_assert(sizeof(kPinyinTable) == kLast - kFirst + 2, "PinyinTable.inc does not cover U+4E00..U+9FA5");
}  // namespace

std::string_view PinyinTableBytes()
{
    return std::string_view(kPinyinTable, sizeof(kPinyinTable) - 1);
}

QString PinyinInitials(const QString& text)
{
    // Every character maps to one of the same UTF-16 length (a letter for an
    // ideograph, a simple case mapping otherwise), so the code never outgrows
    // the text and the pickers can line it up with the text character by
    // character. Written in place: one allocation per call.
    const qsizetype n = text.size();
    QString out;
    out.resize(n);
    const char16_t* src = reinterpret_cast<const char16_t*>(text.constData());
    char16_t* const begin = reinterpret_cast<char16_t*>(out.data());
    char16_t* dst = begin;

    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = src[i];
        if (c < 0x80) {
            *dst++ = (c >= u'a' && c <= u'z') ? char16_t(c - (u'a' - u'A')) : c;
        } else if (c >= kFirst && c <= kLast) {
            const char letter = kPinyinTable[c - kFirst];
            *dst++ = letter == '0' ? c : char16_t(letter);
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(src[i + 1])) {
            const char32_t upper = QChar::toUpper(QChar::surrogateToUcs4(c, src[i + 1]));
            ++i;
            if (QChar::requiresSurrogates(upper)) {
                *dst++ = QChar::highSurrogate(upper);
                *dst++ = QChar::lowSurrogate(upper);
            } else {
                *dst++ = char16_t(upper);
            }
        } else {
            // Lone surrogates come back unchanged from QChar::toUpper.
            *dst++ = QChar(c).toUpper().unicode();
        }
    }
    if (dst != begin + n)
        out.truncate(dst - begin);
    return out;
}
