#pragma once
#include <QString>
#include <compare>

class Rate;

// An amount of money in whole cents: prices, charges, fees, deposits,
// balances, ledger amounts, coupons. Columns hold amounts as decimal reals
// (or whole yuan): reading rounds the stored decimal value to the cent, half
// away from zero; every sum and difference after that is exact, and a product
// with a rate is rounded once, at the end.
class Money {
public:
    constexpr Money() = default;
    static constexpr Money FromCents(qint64 cents)
    {
        Money m;
        m.m_cents = cents;
        return m;
    }
    static constexpr Money FromYuan(qint64 yuan) { return FromCents(yuan * 100); }
    // A stored real: the decimal text the engine shows for it, to the cent.
    static Money FromStored(double yuan);
    // Decimal text as stored or typed ("12.345" → 12.35, "-0.005" → -0.01).
    // Read like the C library reads a number: leading blanks, then a number
    // up to the first other character; no number is 0.
    static Money FromText(const QString& text);

    constexpr qint64 Cents() const { return m_cents; }
    // Whole yuan, cut toward zero: what is payable of a bill, or a column
    // that holds whole yuan.
    constexpr qint64 WholeYuan() const { return m_cents / 100; }
    constexpr Money CutToYuan() const { return FromYuan(WholeYuan()); }
    // The value bound for a real column: the amount's two-decimal value.
    double Stored() const { return static_cast<double>(m_cents) / 100.0; }
    // "%.2f"
    QString Text() const;

    constexpr bool IsZero() const { return m_cents == 0; }
    constexpr Money operator-() const { return FromCents(-m_cents); }
    constexpr Money operator+(Money o) const { return FromCents(m_cents + o.m_cents); }
    constexpr Money operator-(Money o) const { return FromCents(m_cents - o.m_cents); }
    constexpr Money& operator+=(Money o)
    {
        m_cents += o.m_cents;
        return *this;
    }
    constexpr Money& operator-=(Money o)
    {
        m_cents -= o.m_cents;
        return *this;
    }
    constexpr Money Times(qint64 count) const { return FromCents(m_cents * count); }
    // Times a rate or a discount factor, rounded once to the cent.
    Money Times(Rate rate) const;

    constexpr auto operator<=>(const Money&) const = default;

private:
    qint64 m_cents = 0;
};

// An exact decimal with six places: a per-day fee or surcharge (0.015 a
// day), a discount factor, a multiplier. Not an amount: only its product
// with a count or an amount becomes money, rounded once.
class Rate {
public:
    static constexpr qint64 kScale = 1000000;

    constexpr Rate() = default;
    static constexpr Rate FromMicros(qint64 micros)
    {
        Rate r;
        r.m_micros = micros;
        return r;
    }
    static Rate FromStored(double value);
    static Rate FromText(const QString& text);

    constexpr qint64 Micros() const { return m_micros; }
    double Stored() const { return static_cast<double>(m_micros) / kScale; }
    // Up to six decimals, without trailing zeros ("0.015", "2", "0.1").
    QString Text() const;
    // The value with a fixed number of decimals, rounded half away from zero.
    QString Text(int decimals) const;

    constexpr bool IsZero() const { return m_micros == 0; }
    // rate × count as money (count days, count books), rounded once.
    Money Times(qint64 count) const;

    constexpr auto operator<=>(const Rate&) const = default;

private:
    qint64 m_micros = 0;
};

// Millionths of a yuan (a sum of rate products) to the cent, half away from zero.
Money MoneyFromMicros(qint64 microYuan);
