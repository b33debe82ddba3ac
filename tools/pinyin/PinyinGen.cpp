#include "PinyinGen.h"

#include <memory>
#include <stdexcept>

#include <unicode/translit.h>
#include <unicode/unistr.h>

std::string GeneratePinyinTable()
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> translit(icu::Transliterator::createInstance(
        icu::UnicodeString::fromUTF8(kPinyinTransliterator), UTRANS_FORWARD, status));
    if (U_FAILURE(status) || !translit)
        throw std::runtime_error(std::string("cannot create ICU transliterator \"")
                                 + kPinyinTransliterator + "\": " + u_errorName(status));

    std::string table(kPinyinTableSize, '0');
    icu::UnicodeString text;
    for (char32_t cp = kPinyinFirst; cp <= kPinyinLast; ++cp) {
        // One character at a time, so each entry is that character's own
        // reading and never depends on its neighbours.
        text.setTo(static_cast<UChar32>(cp));
        translit->transliterate(text);
        // Latin-ASCII has folded the tone marks, so a reading starts with an
        // ASCII letter; anything else (the ideograph itself) means no reading.
        if (text.isEmpty())
            continue;
        const char16_t first = text.charAt(0);
        if (first >= u'a' && first <= u'z')
            table[cp - kPinyinFirst] = static_cast<char>(first - u'a' + 'A');
        else if (first >= u'A' && first <= u'Z')
            table[cp - kPinyinFirst] = static_cast<char>(first);
    }
    return table;
}
