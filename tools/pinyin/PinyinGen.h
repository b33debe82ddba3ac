#pragma once
#include <string>

// First range of CJK Unified Ideographs covered by the pinyin-initials table.
inline constexpr char32_t kPinyinFirst = 0x4E00;
inline constexpr char32_t kPinyinLast = 0x9FA5;
inline constexpr std::size_t kPinyinTableSize = kPinyinLast - kPinyinFirst + 1;  // 20902

// The transliterator used to read each character.
inline constexpr const char* kPinyinTransliterator = "Han-Latin; Latin-ASCII";

// One byte per code point kPinyinFirst..kPinyinLast: the upper-case first
// letter of the character's Mandarin reading, or '0' where ICU has no reading
// (the character is then kept as it is). Throws std::runtime_error if ICU
// cannot create the transliterator.
std::string GeneratePinyinTable();
