#pragma once
#include <QDateTime>
#include <QString>

// Integers read from the database or cfg.ini: only digits, a leading "-" and
// at most one "." are valid; anything else (and empty text) counts as 0; the
// integer part is taken ("12.5" -> 12).
qint64 NumericText(const QString& text);
// The one integer parser of cell and column texts: an optional sign, then
// digits, read up to the first other character; 0 without digits. Values
// beyond any stored number are clamped instead of overflowing.
qint64 LeadingInteger(QStringView text);
// Clamped to the int range.
int NumericTextInt(const QString& text);

// Decimal values: the C library's conversion, no validation (empty -> 0).
double DecimalText(const QString& text);

// Stored time texts.
inline constexpr const char* kTimeFormat = "yyyy-MM-dd HH:mm:ss";
inline constexpr const char* kDateFormat = "yyyy-MM-dd";
QString TimeText(const QDateTime& t);
QString DateText(const QDateTime& t);
QString DateText(const QDate& d);
QString NowText();    // Clock::Now() as a time text
QString TodayText();  // Clock::Now() as a date text

// The one parser of stored dates and times: "-" or "年"/"月" separators,
// missing fields default to 1970-01-01 23:00:00, year clamped to 1970..2038,
// month and day clamped to the calendar.
QDateTime ParseDateText(const QString& text);

// Lists show an empty card number or barcode as the record id.
QString DisplayId(qint64 id);
QString DisplayId(const QString& code, qint64 id);
