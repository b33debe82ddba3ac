/*
 * Converts amounts and rates between decimal text, stored reals and scaled integers. A real is
 * first written out as fifteen-digit text and then read by the same parser as typed input, so both
 * follow one rounding rule. Products and shortened decimals go through one rounding division, and
 * one formatter writes the digits back.
 */
#include "Money.h"

#include <QByteArray>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

constexpr qint64 kCap = std::numeric_limits<qint64>::max() / 100;

qint64 Pow10(int places)
{
    qint64 p = 1;
    for (int i = 0; i < places; ++i)
        p *= 10;
    return p;
}

// value / divisor rounded half away from zero.
qint64 DivideRounded(__int128 value, qint64 divisor)
{
    const bool negative = value < 0;
    const __int128 magnitude = negative ? -value : value;
    // Adding half the divisor before the truncating division rounds halves up, and doing so on the
    // magnitude makes that away from zero: 25 / 10 gives (25 + 5) / 10 = 3, and -25 gives -3.
    const __int128 q = (magnitude + divisor / 2) / divisor;
    const qint64 out = q > kCap * 100 ? kCap * 100 : static_cast<qint64>(q);
    return negative ? -out : out;
}

// Decimal text scaled by 10^places, rounded half away from zero on the
// decimal digits themselves (so "2.675" gives 268 cents, which the binary
// double nearest to it would not). Read the way strtod reads: leading
// blanks, a sign, digits, a point, digits; an exponent falls back to the
// C conversion.
qint64 ParseScaled(const QString& text, int places)
{
    const QByteArray utf8 = text.toUtf8();
    const char* p = utf8.constData();
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')
        ++p;
    const char* start = p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    __int128 whole = 0;
    bool digits = false;
    for (; *p >= '0' && *p <= '9'; ++p) {
        digits = true;
        // Further digits are still consumed, so that the point is found, but no longer added: the
        // scaling below stays within 128 bits and the result ends at the cap anyway.
        if (whole < kCap)
            whole = whole * 10 + (*p - '0');
    }
    __int128 fraction = 0;
    int taken = 0;
    bool roundUp = false;
    if (*p == '.') {
        ++p;
        for (; *p >= '0' && *p <= '9'; ++p) {
            digits = true;
            if (taken < places) {
                fraction = fraction * 10 + (*p - '0');
                ++taken;
            } else if (taken == places) {
                // The first digit past the kept places decides alone: in "2.675" at two places the
                // 5 sets the round-up, and 200 + 67 + 1 gives 268.
                roundUp = *p >= '5';
                ++taken;
            }
        }
    }
    if (!digits)
        return 0;
    // StoredText writes very small or very large reals with an exponent: 0.00005 arrives as
    // "5e-05" and becomes 50 at six places.
    if (*p == 'e' || *p == 'E') {
        const double v = std::strtod(start, nullptr);
        if (!std::isfinite(v))
            return 0;
        const long double scaled = static_cast<long double>(v) * Pow10(places);
        if (std::fabs(scaled) > static_cast<long double>(kCap))
            return v < 0 ? -kCap : kCap;
        return std::llroundl(scaled);
    }
    for (; taken < places; ++taken)
        fraction *= 10;
    __int128 magnitude = whole * Pow10(places) + fraction + (roundUp ? 1 : 0);
    if (magnitude > kCap)
        magnitude = kCap;
    const qint64 out = static_cast<qint64>(magnitude);
    return negative ? -out : out;
}

// The text the engine shows for a real: fifteen significant digits.
QString StoredText(double value)
{
    if (!std::isfinite(value))
        return QString();
    return QString::number(value, 'g', 15);
}

QString Fixed(qint64 scaled, int places)
{
    const bool negative = scaled < 0;
    // Negated as unsigned, because the lowest qint64 has no positive counterpart.
    const quint64 magnitude = negative ? quint64(0) - quint64(scaled) : quint64(scaled);
    const quint64 unit = static_cast<quint64>(Pow10(places));
    QString out = QString::number(magnitude / unit);
    // The remainder is padded with zeros, so 1205 at two places reads "12.05" and not "12.5".
    if (places > 0)
        out += QLatin1Char('.') + QStringLiteral("%1").arg(magnitude % unit, places, 10, QLatin1Char('0'));
    return negative ? QLatin1Char('-') + out : out;
}

} // namespace

Money Money::FromStored(double yuan) { return FromText(StoredText(yuan)); }

Money Money::FromText(const QString& text) { return FromCents(ParseScaled(text, 2)); }

QString Money::Text() const { return Fixed(m_cents, 2); }

Money Money::Times(Rate rate) const
{
    return FromCents(DivideRounded(static_cast<__int128>(m_cents) * rate.Micros(), Rate::kScale));
}

Rate Rate::FromStored(double value) { return FromText(StoredText(value)); }

Rate Rate::FromText(const QString& text) { return FromMicros(ParseScaled(text, 6)); }

QString Rate::Text() const
{
    QString out = Fixed(m_micros, 6);
    while (out.endsWith(QLatin1Char('0')))
        out.chop(1);
    if (out.endsWith(QLatin1Char('.')))
        out.chop(1);
    return out == QLatin1String("-0") ? QStringLiteral("0") : out;
}

QString Rate::Text(int decimals) const
{
    decimals = qBound(0, decimals, 6);
    // 15000 micros at two decimals: (15000 + 5000) / 10000 = 2, shown as "0.02".
    const qint64 scaled = DivideRounded(m_micros, Pow10(6 - decimals));
    return Fixed(scaled, decimals);
}

// Multiplying before rounding matters: 0.015 for 7 days is 105000 micros, or 11 cents, where
// rounding each day first would give 14.
Money Rate::Times(qint64 count) const { return MoneyFromMicros(m_micros * count); }

Money MoneyFromMicros(qint64 microYuan)
{
    return Money::FromCents(DivideRounded(microYuan, Rate::kScale / 100));
}
