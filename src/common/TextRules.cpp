/*
 * Reads numbers and dates leniently from text and formats times, dates and ids for display. Bad
 * input does not raise an error: numbers fall back to 0, and date fields keep a default or are
 * pulled into range. The integer readers share one digit loop, and date parsing lays the scanned
 * fields over preset values before clamping them.
 */
#include "TextRules.h"
#include "Clock.h"

#include <cstdlib>
#include <limits>

qint64 NumericText(const QString& text)
{
    if (text.isEmpty())
        return 0;
    int dots = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c >= u'0' && c <= u'9')
            continue;
        if (c == u'-' && i == 0)
            continue;
        // A second point falls through to the return below, so "1.2.3" gives 0 while "12.7" passes
        // and is cut to 12.
        if (c == u'.' && ++dots == 1)
            continue;
        return 0;
    }
    return LeadingInteger(text);
}

int NumericTextInt(const QString& text)
{
    constexpr qint64 lo = std::numeric_limits<int>::min();
    constexpr qint64 hi = std::numeric_limits<int>::max();
    // Bounded while still 64 bits wide, so "3000000000" becomes 2147483647 instead of wrapping in
    // the cast.
    return static_cast<int>(qBound(lo, NumericText(text), hi));
}

qint64 LeadingInteger(QStringView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    constexpr qint64 kCap = qint64(1) << 40;  // far beyond any stored 32-bit value
    qint64 value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        // Digits after the cap is reached are skipped, so the value cannot overflow; it is then no
        // longer exact, but still outside the 32-bit range.
        if (value < kCap)
            value = value * 10 + (text[i].unicode() - u'0');
    }
    return negative ? -value : value;
}

double DecimalText(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return std::strtod(utf8.constData(), nullptr);
}

QString TimeText(const QDateTime& t) { return t.toString(QLatin1String(kTimeFormat)); }
QString DateText(const QDateTime& t) { return t.toString(QLatin1String(kDateFormat)); }
QString DateText(const QDate& d) { return d.toString(QLatin1String(kDateFormat)); }
QString NowText() { return TimeText(Clock::Now()); }
QString TodayText() { return DateText(Clock::Now()); }

namespace {

// Reads up to `count` integers separated by single non-digit characters, the way
// "%d-%d-%d %d:%d:%d" does: stops at the first field that cannot be read.
int ScanFields(const QString& text, int* fields, int count)
{
    qsizetype pos = 0;
    const qsizetype n = text.size();
    int read = 0;
    // On a break the remaining entries of `fields` are left untouched, which lets the caller
    // preset defaults.
    for (; read < count; ++read) {
        if (read > 0) {
            // the separator of the format: "-" "-" " " ":" ":"
            static const char seps[] = {'-', '-', ' ', ':', ':'};
            const char sep = seps[read - 1];
            if (sep == ' ') {
                if (pos >= n || !text.at(pos).isSpace())
                    break;
                while (pos < n && text.at(pos).isSpace())
                    ++pos;
            } else {
                if (pos >= n || text.at(pos) != QLatin1Char(sep))
                    break;
                ++pos;
            }
        }
        while (pos < n && text.at(pos).isSpace())
            ++pos;
        bool negative = false;
        if (pos < n && (text.at(pos) == u'-' || text.at(pos) == u'+')) {
            negative = text.at(pos) == u'-';
            ++pos;
        }
        const qsizetype start = pos;
        qint64 value = 0;
        // isDigit also accepts digits of other scripts; the limit to ASCII keeps the subtraction
        // of '0' valid.
        while (pos < n && text.at(pos).isDigit() && text.at(pos).unicode() < 128) {
            // The ceiling fits an int, so the cast below is exact however many digits follow.
            value = qMin<qint64>(value * 10 + (text.at(pos).unicode() - u'0'), 1000000000);
            ++pos;
        }
        if (pos == start)
            break;
        fields[read] = static_cast<int>(negative ? -value : value);
    }
    return read;
}

} // namespace

QDateTime ParseDateText(const QString& input)
{
    QString text = input;
    text.replace(QStringLiteral("年"), QStringLiteral("-"));
    text.replace(QStringLiteral("月"), QStringLiteral("-"));

    int f[6] = {1970, 1, 1, 23, 0, 0};
    // Text under ten characters is read as a date only, so "2024-5-1" keeps the preset 23:00:00.
    // "2024年12月15日" is longer, but the scan stops at "日" and the time stays preset too.
    ScanFields(text, f, text.size() >= 10 ? 6 : 3);

    const int year = qBound(1970, f[0], 2038);
    const int month = qBound(1, f[1], 12);
    // The month length comes from the year and month already bounded, so the date is valid:
    // "2023-2-31" becomes 28 February.
    const int day = qBound(1, f[2], QDate(year, month, 1).daysInMonth());
    const QTime time(qBound(0, f[3], 23), qBound(0, f[4], 59), qBound(0, f[5], 59));
    return QDateTime(QDate(year, month, day), time, Qt::LocalTime);
}

// Eight is a minimum width: 42 gives "00000042", and longer ids are not cut.
QString DisplayId(qint64 id) { return QString::asprintf("%08lld", static_cast<long long>(id)); }

QString DisplayId(const QString& code, qint64 id) { return code.isEmpty() ? DisplayId(id) : code; }


