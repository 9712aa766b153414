#pragma once

#include <QByteArray>
#include <QDebug>
#include <QMetaType>
#include <QString>
#include <QStringView>

#include <compare>
#include <cstdint>
#include <optional>

// An exact decimal number: sign, a coefficient of at most 38 decimal digits, a decimal exponent,
// and not-a-number. Money never passes through double; arithmetic rounds back to 38 digits and
// overflows to not-a-number.
class Decimal
{
public:
    // 128-bit unsigned integer; __extension__ keeps -Wpedantic quiet about the compiler type.
    __extension__ typedef unsigned __int128 Coefficient;

    enum class RoundingMode {
        Plain,   // half away from zero
        Down,    // towards negative infinity
        Up,      // towards positive infinity
        Bankers, // half to even
    };

    static constexpr int kMaxDigits = 38;
    // The exponents of the last coefficient digit a value can have: nonzero magnitudes lie between
    // 10^kMinExponent and (10^38 - 1) * 10^kMaxExponent.
    static constexpr int kMinExponent = -128;
    static constexpr int kMaxExponent = 127;

    Decimal() = default;   // zero
    Decimal(int value);    // NOLINT: implicit on purpose, like a number literal
    Decimal(qint64 value); // NOLINT
    Decimal(Coefficient coefficient, int exponent, bool negative);

    static Decimal notANumber();
    static Decimal zero() { return Decimal(); }
    static Decimal one() { return Decimal(1); }

    // Parses "12", "-0.50", "1e3", "1.5E-2", "+3." with "." as decimal point; surrounding white
    // space is ignored. Anything else, or more than 38 significant digits that cannot be rounded
    // exactly into range, gives not-a-number.
    static Decimal fromString(QStringView text);
    // The shortest decimal that reads back as the same double: 0.1 gives 0.1, 4.144952376999054e16
    // gives 41449523769990540. Not-a-number and infinities give not-a-number.
    static Decimal fromDouble(double value);

    bool isNaN() const { return m_nan; }
    bool isZero() const { return !m_nan && m_coefficient == 0; }
    bool isNegative() const { return !m_nan && m_negative && m_coefficient != 0; }

    Coefficient coefficient() const { return m_coefficient; }
    int exponent() const { return m_exponent; }

    // Plain decimal text without exponent: "12.5", "-0.01", "1000", "0", "NaN". Trailing fraction
    // zeros are dropped ("1.50" prints "1.5").
    QString toString() const;
    // The same text appended to a byte buffer, for writers that build UTF-8 directly.
    void appendUtf8(QByteArray& out) const;
    double toDouble() const;
    // Truncates towards zero; not-a-number and out-of-range values give 0.
    qint64 toInt64() const;

    // Rounded to `scale` digits after the decimal point (negative scales round to tens, hundreds...).
    Decimal rounded(int scale, RoundingMode mode = RoundingMode::Plain) const;

    Decimal operator-() const;
    Decimal operator+(const Decimal& other) const;
    Decimal operator-(const Decimal& other) const;
    Decimal operator*(const Decimal& other) const;
    Decimal operator/(const Decimal& other) const; // division by zero gives not-a-number
    Decimal& operator+=(const Decimal& other) { return *this = *this + other; }
    Decimal& operator-=(const Decimal& other) { return *this = *this - other; }
    Decimal& operator*=(const Decimal& other) { return *this = *this * other; }
    Decimal& operator/=(const Decimal& other) { return *this = *this / other; }

    // Numeric comparison (1.50 == 1.5). Not-a-number equals itself and orders below every number,
    // so that sorting and QVariant equality are total.
    bool operator==(const Decimal& other) const;
    std::strong_ordering operator<=>(const Decimal& other) const;

    // Registers the QVariant converters (to QString and double). Runs once at load time; callers
    // never need it, but calling it again is harmless.
    static void registerMetaType();

private:
    friend class DecimalBuilder;
    Coefficient m_coefficient = 0;
    int m_exponent = 0;
    bool m_negative = false;
    bool m_nan = false;
};

// Equal numbers hash equally (values are kept normalised).
size_t qHash(const Decimal& value, size_t seed = 0) noexcept;
QDebug operator<<(QDebug debug, const Decimal& value);

Q_DECLARE_METATYPE(Decimal)
