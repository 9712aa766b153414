/*
 * Writes the 16 bytes of a random UUID as base-32 text for identifiers, and puts counts in short
 * form. zqInstanceUID keeps its identifier in a static, which C++ initialises once even when
 * several threads ask first.
 */
#include "foundation/Identifiers.h"

#include <QUuid>

#include <array>

namespace {
constexpr char kAlphabet[] = "0123456789abcdefghjkmnpqrtuvwxyz";
}

QByteArray zqData(const QUuid& uuid)
{
    return uuid.toRfc4122();
}

QString zqUUID()
{
    return zqBase32Encode(zqData(QUuid::createUuid()));
}

QString zqBase32Encode(QByteArrayView data)
{
    QString result;
    // Rounds up: 16 bytes are 128 bits, and (128 + 4) / 5 = 26.
    result.reserve((data.size() * 8 + 4) / 5);
    quint32 buffer = 0; // only the low `bits` bits are unread; older bits are masked away below
    int bits = 0;
    for (const char c : data) {
        buffer = (buffer << 8) | static_cast<quint8>(c);
        bits += 8;
        while (bits >= 5) {
            bits -= 5;
            result.append(QLatin1Char(kAlphabet[(buffer >> bits) & 0x1f]));
        }
        buffer &= (1u << bits) - 1;
    }
    // Shifts the leftover bits to the top of a group of five: the byte 0xff gives z for 11111,
    // then 111 becomes 11100 = 28, which is w.
    if (bits > 0)
        result.append(QLatin1Char(kAlphabet[(buffer << (5 - bits)) & 0x1f]));
    return result;
}

const QString& zqInstanceUID()
{
    static const QString uid = zqUUID();
    return uid;
}

QString zqCompactNumberWithNumber(qint64 number)
{
    if (number < 1)
        return {};
    static constexpr std::array<const char*, 5> units = {"", "K", "M", "B", "T"};
    double value = static_cast<double>(number);
    size_t unit = 0;
    if (number >= 1000) {
        value /= 1000.0;
        unit = 1;
        while (value >= 1000.0 && unit < 4) {
            value /= 1000.0;
            ++unit;
        }
    }
    // QString::number, unlike printf, ignores the C locale, so the point stays a point.
    QString text = QString::number(value, 'f', 1) + QLatin1String(units[unit]);
    // 12.0M becomes 12M and 950.0 becomes 950, while 1.5K stays.
    return text.remove(QStringLiteral(".0"));
}
