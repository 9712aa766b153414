#include "foundation/Decimal.h"

#include <boost/multiprecision/cpp_int.hpp>

#include <QHashFunctions>

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

// Values are kept normalised: no trailing zeros in the coefficient (except where the exponent is at
// its maximum and the zeros hold magnitude), zero is (0, 0, positive).
// That makes equality and hashing a comparison of the fields. Every result goes through
// `finish`, which rounds to 38 digits and keeps the exponent inside [kMinExponent, kMaxExponent].

namespace {

using U128 = Decimal::Coefficient;
using U512 = boost::multiprecision::uint512_t;
using Mode = Decimal::RoundingMode;

constexpr int kMinExponent = Decimal::kMinExponent;
constexpr int kMaxExponent = Decimal::kMaxExponent;
constexpr int kMaxDigits = Decimal::kMaxDigits;

constexpr std::array<U128, 39> makePow10()
{
    std::array<U128, 39> table{};
    U128 p = 1;
    for (auto& entry : table) {
        entry = p;
        p *= 10;
    }
    return table;
}
constexpr std::array<U128, 39> kPow10 = makePow10(); // 10^0 ... 10^38
constexpr U128 kLimit = kPow10[38];                  // coefficients stay below this

// 10^0 ... 10^154: every power of ten below 2^512.
const std::array<U512, 155>& pow10Wide()
{
    static const std::array<U512, 155> table = [] {
        std::array<U512, 155> t;
        U512 p = 1;
        for (auto& entry : t) {
            entry = p;
            p *= 10;
        }
        return t;
    }();
    return table;
}

int digitCount(U128 value)
{
    int n = 1;
    while (n < 39 && value >= kPow10[n])
        ++n;
    return n;
}

int digitCount(const U512& value)
{
    const auto& p = pow10Wide();
    // Start from the bit length: 2^bits > value, and log10(2) < 0.30103.
    const unsigned bits = value == 0 ? 0 : boost::multiprecision::msb(value) + 1;
    int n = std::max(1, static_cast<int>(bits * 30103 / 100000));
    while (n > 1 && value < p[n - 1])
        --n;
    while (n < 155 && value >= p[n])
        ++n;
    return n;
}

U128 toU128(const U512& value)
{
    return static_cast<U128>(static_cast<unsigned long long>(value >> 64)) << 64
           | static_cast<unsigned long long>(value & std::numeric_limits<unsigned long long>::max());
}

// Whether the magnitude goes up by one unit after dropping digits, given how the dropped part
// compares with one half of a unit (-1 below, 0 exactly half, 1 above) and whether it was inexact.
bool roundsUp(Mode mode, bool negative, bool oddQuotient, int cmpHalf, bool inexact)
{
    if (!inexact)
        return false;
    switch (mode) {
    case Mode::Plain: return cmpHalf >= 0;
    case Mode::Bankers: return cmpHalf > 0 || (cmpHalf == 0 && oddQuotient);
    case Mode::Down: return negative;
    case Mode::Up: return !negative;
    }
    return false;
}

// Drops `drop` low digits of `value` (plus an inexact tail below them when `sticky`), rounding in
// `mode`.
U512 dropDigits(const U512& value, int drop, bool sticky, bool negative, Mode mode)
{
    if (drop <= 0)
        return value;
    U512 quotient = 0;
    int cmpHalf = -1;
    bool inexact = sticky || value != 0;
    if (drop <= digitCount(value) && drop < 155) {
        const U512& p = pow10Wide()[drop];
        quotient = value / p;
        const U512 rem = value % p;
        const U512 half = p / 2;
        inexact = sticky || rem != 0;
        cmpHalf = rem < half ? -1 : rem > half ? 1 : (sticky ? 1 : 0);
    }
    if (roundsUp(mode, negative, (quotient & 1) != 0, cmpHalf, inexact))
        ++quotient;
    return quotient;
}

} // namespace

// Sets the fields of a value already in canonical form.
class DecimalBuilder
{
public:
    static Decimal make(U128 coefficient, int exponent, bool negative)
    {
        Decimal d;
        d.m_coefficient = coefficient;
        d.m_exponent = exponent;
        d.m_negative = negative;
        return d;
    }
};

// Builds the normalised result of `magnitude * 10^exponent`, rounding half away from zero to
// 38 digits; `sticky` says that a nonzero tail below the magnitude was already cut off.
// Exponents that cannot be represented give not-a-number (too large) or lose digits (too small).
static Decimal finish(U512 magnitude, long long exponent, bool negative, bool sticky = false)
{
    if (magnitude == 0 && !sticky)
        return Decimal();
    const int digits = digitCount(magnitude);
    long long drop = std::max<long long>(digits - kMaxDigits, kMinExponent - exponent);
    if (drop > 0) {
        const int d = static_cast<int>(std::min<long long>(drop, 200));
        magnitude = dropDigits(magnitude, d, sticky, negative, Mode::Plain);
        exponent += drop;
        if (magnitude == pow10Wide()[kMaxDigits]) { // carry into a 39th digit
            magnitude = 1;
            exponent += kMaxDigits;
        }
    }
    U128 c = toU128(magnitude);
    if (c == 0)
        return Decimal();
    while (c % 10 == 0 && exponent < kMaxExponent) {
        c /= 10;
        ++exponent;
    }
    while (exponent > kMaxExponent && c < kPow10[kMaxDigits - 1]) {
        c *= 10;
        --exponent;
    }
    if (exponent > kMaxExponent)
        return Decimal::notANumber();
    return DecimalBuilder::make(c, static_cast<int>(exponent), negative);
}

Decimal::Decimal(int value) : Decimal(static_cast<qint64>(value))
{
}

Decimal::Decimal(qint64 value)
    : Decimal(U128(value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value)),
              0, value < 0)
{
}

Decimal::Decimal(Coefficient coefficient, int exponent, bool negative)
{
    // Fast path for already representable coefficients; everything else is rounded by finish().
    if (coefficient == 0)
        return;
    if (coefficient < kLimit && coefficient % 10 != 0 && exponent >= kMinExponent && exponent <= kMaxExponent) {
        m_coefficient = coefficient;
        m_exponent = exponent;
        m_negative = negative;
        return;
    }
    if (coefficient < kLimit) {
        long long e = exponent;
        U128 c = coefficient;
        while (c % 10 == 0) {
            c /= 10;
            ++e;
        }
        if (e >= kMinExponent && e <= kMaxExponent) {
            m_coefficient = c;
            m_exponent = static_cast<int>(e);
            m_negative = negative;
            return;
        }
    }
    *this = finish(U512(coefficient), exponent, negative);
}

Decimal Decimal::notANumber()
{
    Decimal d;
    d.m_nan = true;
    return d;
}

Decimal Decimal::fromString(QStringView text)
{
    qsizetype i = 0;
    qsizetype end = text.size();
    while (i < end && text[i].isSpace())
        ++i;
    while (end > i && text[end - 1].isSpace())
        --end;
    if (i == end)
        return notANumber();

    bool negative = false;
    if (text[i] == u'+' || text[i] == u'-') {
        negative = text[i] == u'-';
        ++i;
    }

    U128 coefficient = 0;
    int kept = 0;        // significant digits in `coefficient`
    long long shift = 0; // decimal exponent correction for the digits read
    int nextDigit = -1;  // first digit that did not fit, for rounding
    bool sticky = false; // any nonzero digit after `nextDigit`
    bool anyDigit = false;
    bool seenPoint = false;
    for (; i < end; ++i) {
        const char16_t ch = text[i].unicode();
        if (ch == u'.') {
            if (seenPoint)
                return notANumber();
            seenPoint = true;
            continue;
        }
        if (ch < u'0' || ch > u'9')
            break;
        anyDigit = true;
        const int digit = ch - u'0';
        if (kept == 0 && digit == 0) {
            if (seenPoint)
                --shift;
            continue;
        }
        if (kept < kMaxDigits) {
            coefficient = coefficient * 10 + static_cast<unsigned>(digit);
            ++kept;
            if (seenPoint)
                --shift;
        } else {
            if (nextDigit < 0)
                nextDigit = digit;
            else if (digit != 0)
                sticky = true;
            if (!seenPoint)
                ++shift;
        }
    }
    if (!anyDigit)
        return notANumber();

    long long exponent = 0;
    if (i < end && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        bool expNegative = false;
        if (i < end && (text[i] == u'+' || text[i] == u'-')) {
            expNegative = text[i] == u'-';
            ++i;
        }
        if (i == end)
            return notANumber();
        // Past the text's length plus the whole range, a larger exponent changes nothing: the digits
        // read shift the value by at most the text's length.
        const long long saturated = static_cast<long long>(text.size()) + 1000;
        for (; i < end; ++i) {
            const char16_t ch = text[i].unicode();
            if (ch < u'0' || ch > u'9')
                return notANumber();
            if (exponent < saturated)
                exponent = exponent * 10 + (ch - u'0');
        }
        if (expNegative)
            exponent = -exponent;
    }
    if (i != end)
        return notANumber();

    if (nextDigit >= 0) {
        // More than 38 significant digits: keep one more and let finish() round.
        U512 wide = U512(coefficient) * 10 + static_cast<unsigned>(nextDigit);
        return finish(wide, exponent + shift - 1, negative, sticky);
    }
    return finish(U512(coefficient), exponent + shift, negative);
}

Decimal Decimal::fromDouble(double value)
{
    if (!std::isfinite(value))
        return notANumber();
    // The exponent form always carries the shortest digits; the plain form of a large integral
    // double would spell out its whole binary value (41449523769990544 for 4.144952376999054e16).
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    return fromString(QString::fromLatin1(buffer, result.ptr - buffer));
}

void Decimal::appendUtf8(QByteArray& out) const
{
    if (m_nan) {
        out.append("NaN");
        return;
    }
    char digits[48];
    char* const digitsEnd = digits + sizeof digits;
    char* p = digitsEnd;
    U128 value = m_coefficient;
    while (value > std::numeric_limits<quint64>::max()) { // 128-bit division only where needed
        *--p = static_cast<char>('0' + static_cast<int>(value % 10));
        value /= 10;
    }
    quint64 low = static_cast<quint64>(value);
    do {
        *--p = static_cast<char>('0' + static_cast<int>(low % 10));
        low /= 10;
    } while (low != 0);
    const qsizetype count = digitsEnd - p;
    if (isNegative())
        out.append('-');
    if (m_exponent >= 0) {
        out.append(p, count);
        if (m_coefficient != 0)
            out.append(m_exponent, '0');
        return;
    }
    const qsizetype fraction = -m_exponent;
    if (count > fraction) {
        out.append(p, count - fraction);
        out.append('.');
        out.append(p + count - fraction, fraction);
    } else {
        out.append("0.", 2);
        out.append(fraction - count, '0');
        out.append(p, count);
    }
}

QString Decimal::toString() const
{
    QByteArray text;
    appendUtf8(text);
    return QString::fromLatin1(text);
}

double Decimal::toDouble() const
{
    if (m_nan)
        return std::numeric_limits<double>::quiet_NaN();
    Decimal magnitude = *this;
    magnitude.m_negative = false;
    magnitude.m_exponent = 0;
    QByteArray bytes;
    magnitude.appendUtf8(bytes);
    bytes.append('e');
    bytes.append(QByteArray::number(m_exponent));
    double value = 0;
    std::from_chars(bytes.constData(), bytes.constData() + bytes.size(), value);
    return m_negative ? -value : value;
}

qint64 Decimal::toInt64() const
{
    if (m_nan || m_coefficient == 0)
        return 0;
    U128 magnitude = m_coefficient;
    if (m_exponent < 0) {
        magnitude = -m_exponent > kMaxDigits ? 0 : magnitude / kPow10[-m_exponent];
    } else {
        for (int i = 0; i < m_exponent; ++i) {
            if (magnitude > U128(std::numeric_limits<qint64>::max()))
                return 0;
            magnitude *= 10;
        }
    }
    const U128 limit = U128(std::numeric_limits<qint64>::max()) + (m_negative ? 1 : 0);
    if (magnitude > limit)
        return 0;
    if (m_negative)
        return static_cast<qint64>(U128(0) - magnitude);
    return static_cast<qint64>(magnitude);
}

Decimal Decimal::rounded(int scale, RoundingMode mode) const
{
    const long long target = -static_cast<long long>(scale); // exponent of the last kept digit
    if (m_nan || m_coefficient == 0 || m_exponent >= target)
        return *this;
    const long long drop = target - m_exponent;
    const int d = static_cast<int>(std::min<long long>(drop, 200));
    const U512 magnitude = dropDigits(U512(m_coefficient), d, false, m_negative, mode);
    return finish(magnitude, target, m_negative);
}

Decimal Decimal::operator-() const
{
    Decimal result = *this;
    if (!m_nan && m_coefficient != 0)
        result.m_negative = !m_negative;
    return result;
}

Decimal Decimal::operator+(const Decimal& other) const
{
    if (m_nan || other.m_nan)
        return notANumber();
    if (m_coefficient == 0)
        return other;
    if (other.m_coefficient == 0)
        return *this;

    const Decimal& high = m_exponent >= other.m_exponent ? *this : other; // larger exponent
    const Decimal& low = m_exponent >= other.m_exponent ? other : *this;
    const int diff = high.m_exponent - low.m_exponent;

    // Common case for money: aligned coefficients fit 128 bits.
    if (diff <= kMaxDigits && high.m_coefficient < kPow10[kMaxDigits - diff]) {
        const U128 a = high.m_coefficient * kPow10[diff];
        const U128 b = low.m_coefficient;
        if (high.m_negative == low.m_negative)
            return finish(U512(a) + b, low.m_exponent, high.m_negative);
        if (a >= b)
            return finish(U512(a - b), low.m_exponent, high.m_negative);
        return finish(U512(b - a), low.m_exponent, low.m_negative);
    }

    // `low` is below a hundredth of the result's last digit: it cannot change the rounded sum.
    if (diff > 2 * kMaxDigits + 1)
        return high;
    const U512 a = U512(high.m_coefficient) * pow10Wide()[diff];
    const U512 b = U512(low.m_coefficient);
    if (high.m_negative == low.m_negative)
        return finish(a + b, low.m_exponent, high.m_negative);
    if (a >= b)
        return finish(a - b, low.m_exponent, high.m_negative);
    return finish(b - a, low.m_exponent, low.m_negative);
}

Decimal Decimal::operator-(const Decimal& other) const
{
    return *this + (-other);
}

Decimal Decimal::operator*(const Decimal& other) const
{
    if (m_nan || other.m_nan)
        return notANumber();
    if (m_coefficient == 0 || other.m_coefficient == 0)
        return Decimal();
    const U512 product = U512(m_coefficient) * U512(other.m_coefficient);
    return finish(product, static_cast<long long>(m_exponent) + other.m_exponent, m_negative != other.m_negative);
}

Decimal Decimal::operator/(const Decimal& other) const
{
    if (m_nan || other.m_nan || other.m_coefficient == 0)
        return notANumber();
    if (m_coefficient == 0)
        return Decimal();
    // 76 extra digits make the quotient at least 39 digits long, one more than we keep; the
    // remainder decides ties.
    constexpr int kScale = 2 * kMaxDigits;
    const U512 dividend = U512(m_coefficient) * pow10Wide()[kScale];
    const U512 divisor = U512(other.m_coefficient);
    const U512 quotient = dividend / divisor;
    const bool sticky = dividend % divisor != 0;
    return finish(quotient, static_cast<long long>(m_exponent) - other.m_exponent - kScale,
                  m_negative != other.m_negative, sticky);
}

bool Decimal::operator==(const Decimal& other) const
{
    if (m_nan || other.m_nan)
        return m_nan == other.m_nan;
    return m_coefficient == other.m_coefficient && m_exponent == other.m_exponent
           && (m_negative == other.m_negative || m_coefficient == 0);
}

std::strong_ordering Decimal::operator<=>(const Decimal& other) const
{
    if (m_nan || other.m_nan) {
        if (m_nan && other.m_nan)
            return std::strong_ordering::equal;
        return m_nan ? std::strong_ordering::less : std::strong_ordering::greater;
    }
    const int signA = m_coefficient == 0 ? 0 : (m_negative ? -1 : 1);
    const int signB = other.m_coefficient == 0 ? 0 : (other.m_negative ? -1 : 1);
    if (signA != signB || signA == 0)
        return signA <=> signB;

    // Same sign, both nonzero: compare magnitudes by their leading digit position, then aligned.
    std::strong_ordering magnitude = std::strong_ordering::equal;
    const int digitsA = digitCount(m_coefficient);
    const int digitsB = digitCount(other.m_coefficient);
    const int topA = digitsA + m_exponent;
    const int topB = digitsB + other.m_exponent;
    if (topA != topB) {
        magnitude = topA <=> topB;
    } else {
        U128 a = m_coefficient;
        U128 b = other.m_coefficient;
        if (digitsA < digitsB)
            a *= kPow10[digitsB - digitsA];
        else
            b *= kPow10[digitsA - digitsB];
        magnitude = a <=> b;
    }
    if (signA > 0)
        return magnitude;
    return 0 <=> magnitude;
}

void Decimal::registerMetaType()
{
    static const bool registered = [] {
        qRegisterMetaType<Decimal>();
        QMetaType::registerConverter<Decimal, QString>(&Decimal::toString);
        QMetaType::registerConverter<Decimal, double>(&Decimal::toDouble);
        return true;
    }();
    (void)registered;
}

namespace {
// QVariant conversions work as soon as this file is linked, which every user of Decimal does.
[[maybe_unused]] const bool kMetaTypeRegistered = (Decimal::registerMetaType(), true);
} // namespace

size_t qHash(const Decimal& value, size_t seed) noexcept
{
    if (value.isNaN())
        return qHash(-1, seed);
    const U128 c = value.coefficient();
    size_t h =
        qHashMulti(seed, static_cast<quint64>(c >> 64), static_cast<quint64>(c), value.exponent(), value.isNegative());
    return h;
}

QDebug operator<<(QDebug debug, const Decimal& value)
{
    QDebugStateSaver saver(debug);
    debug.nospace().noquote() << value.toString();
    return debug;
}
