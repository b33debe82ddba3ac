#pragma once
#include <QString>
#include <string_view>

// The pinyin-initials code stored for titles, publishers and member names and
// matched by the type-ahead pickers. Each ideograph U+4E00..U+9FA5 becomes the
// first letter of its Mandarin reading; every other character is kept; the
// result is upper-cased ("中国" -> "ZG", "a中1b" -> "AZ1B").
QString PinyinInitials(const QString& text);

// The table behind PinyinInitials(): one byte per code point U+4E00..U+9FA5,
// 'A'..'Z', or '0' for "keep the character".
std::string_view PinyinTableBytes();
