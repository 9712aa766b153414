#include "foundation/TextUtils.h"

#include "foundation/Decimal.h"

#include <QDateTime>
#include <QLocale>
#include <QStringDecoder>
#include <QTextBoundaryFinder>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <limits>

namespace mura {

QString decodeUtf8WithMark(QByteArrayView bytes)
{
    // With ConvertInitialBom the decoder passes the mark on as U+FEFF instead of dropping it.
    // Stateless, because the bytes are complete: a sequence cut off at their end becomes U+FFFD
    // and is not held back for a next call.
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

QString strip(const QString& text)
{
    return text.trimmed();
}

QString collapse(const QString& text)
{
    QString result;
    result.reserve(text.size());
    // True inside a run of white space whose blank is already written, so "a \n b" gives "a b".
    bool inSpace = false;
    for (const QChar c : text) {
        if (c.isSpace()) {
            if (!inSpace)
                result.append(QLatin1Char(' '));
            inSpace = true;
        } else {
            result.append(c);
            inSpace = false;
        }
    }
    return result;
}

QString stripAllBlanks(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text)
        if (!c.isSpace())
            result.append(c);
    return result;
}

QString sliceFrom(const QString& text, qsizetype from, qsizetype to)
{
    const qsizetype size = text.size();
    if (from < 0)
        from += size;
    // With "abcdef", 1 and -1 give the range 1 to 5, "bcde"; -3 and 0 give 3 to 6, "def". An index
    // still negative after the addition is clamped to 0 below.
    if (to <= 0)
        to += size; // 0 is the end; negative counts from the end
    from = std::clamp<qsizetype>(from, 0, size);
    to = std::clamp<qsizetype>(to, 0, size);
    if (to <= from)
        return {};
    return text.mid(from, to - from);
}

QStringList splitBy(const QString& text, const QString& separator)
{
    return text.split(separator, Qt::KeepEmptyParts);
}

namespace {

bool isForbiddenInFileName(QChar c)
{
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    return c.unicode() < 0x20 || c.unicode() == 0x7f || forbidden.contains(c);
}

} // namespace

QString stringBySanitizingFileNameWithReplacement(const QString& text, const QString& replacement)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        if (isForbiddenInFileName(c))
            result.append(replacement);
        else
            result.append(c);
    }
    return result;
}

QString stringBySanitizingFileNameAcceptFolderSlashes(const QString& text)
{
    // The text may come from shared settings that other computers wrote: never let it leave the
    // target folder through "..", or name an absolute path.
    QStringList parts;
    // Split before cleaning, since cleaning would turn the slashes into "-" too. "/a/../b:c//d"
    // becomes "a/b-c/d": a leading slash only makes an empty part, which is dropped.
    for (const QString& part : text.split(QLatin1Char('/'))) {
        const QString clean = stringBySanitizingFileNameWithReplacement(part, QStringLiteral("-"));
        if (clean.trimmed().isEmpty() || clean == QLatin1String(".") || clean == QLatin1String(".."))
            continue;
        parts.append(clean);
    }
    return parts.join(QLatin1Char('/'));
}

QString leftUtf8Bytes(const QString& text, qsizetype maxBytes)
{
    // A UTF-16 unit takes at most 3 bytes in UTF-8, so short texts pass without being encoded.
    if (text.size() * 3 <= maxBytes || text.toUtf8().size() <= maxBytes)
        return text;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype cut = 0;
    qsizetype bytes = 0;
    for (qsizetype next = graphemes.toNextBoundary(); next > 0; next = graphemes.toNextBoundary()) {
        // With 5 bytes allowed, "aéé€" counts 1, 3, 5 and then 8, so the cut stays after "aéé". If
        // even the first character is too long, the result is empty.
        bytes += QStringView(text).mid(cut, next - cut).toUtf8().size();
        if (bytes > maxBytes)
            break;
        cut = next;
    }
    return text.left(cut);
}

namespace {

// The leading number of a text: white space, an optional sign, digits, for doubles also a fraction
// and an exponent. Like the C library, but independent of the C locale.
double leadingDouble(const QString& text)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    const qsizetype n = t.size();
    // isDigit() accepts digits of other scripts too; the limit keeps to 0-9.
    auto digitAt = [&](qsizetype k) { return k < n && t.at(k).isDigit() && t.at(k).unicode() < 128; };
    if (i < n && (t.at(i) == QLatin1Char('+') || t.at(i) == QLatin1Char('-')))
        ++i;
    while (digitAt(i))
        ++i;
    if (i < n && t.at(i) == QLatin1Char('.')) {
        ++i;
        while (digitAt(i))
            ++i;
    }
    if (i < n && (t.at(i) == QLatin1Char('e') || t.at(i) == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        if (j < n && (t.at(j) == QLatin1Char('+') || t.at(j) == QLatin1Char('-')))
            ++j;
        // An exponent counts only with a digit in it: "2e" and "2e+x" are read as 2, "2e3x" as
        // 2000.
        if (digitAt(j)) {
            while (digitAt(j))
                ++j;
            i = j;
        }
    }
    bool ok = false;
    const double value = QLocale::c().toDouble(QStringView(t).left(i), &ok);
    // A text without a usable number, such as "" or "-", gives 0.
    return ok ? value : 0.0;
}

qint64 leadingInteger(const QString& text)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    const qsizetype n = t.size();
    bool negative = false;
    if (i < n && (t.at(i) == QLatin1Char('+') || t.at(i) == QLatin1Char('-')))
        negative = t.at(i++) == QLatin1Char('-');
    qint64 value = 0;
    for (; i < n && t.at(i).unicode() >= '0' && t.at(i).unicode() <= '9'; ++i) {
        const int digit = t.at(i).unicode() - '0';
        // Tested before multiplying, as signed overflow is undefined. After 922337203685477580 a
        // further 7 still fits and gives the maximum, an 8 does not. The lowest value has one more
        // than the maximum, so its digits end here as well, with the exact result.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            return negative ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

qint64 clampedInteger(double value)
{
    if (std::isnan(value))
        return 0;
    // The limit is 2^63, one above the largest qint64, hence >=. Casting a double outside the
    // range is undefined; inside it the cast cuts towards zero, so -2.7 gives -2.
    if (value >= 9.2233720368547758e18)
        return std::numeric_limits<qint64>::max();
    if (value <= -9.2233720368547758e18)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(value);
}

bool isDecimal(const QVariant& value)
{
    // Decimal is no built-in type with an id for a case label, so the callers ask here.
    return value.metaType() == QMetaType::fromType<Decimal>();
}

} // namespace

bool isTrue(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return false;
    switch (value.metaType().id()) {
    // Only the length counts: "0" is true here and false in toBool().
    case QMetaType::QString: return !value.toString().isEmpty();
    case QMetaType::QByteArray: return !value.toByteArray().isEmpty();
    case QMetaType::QVariantList:
    case QMetaType::QStringList: return !value.toList().isEmpty();
    case QMetaType::QVariantMap: return !value.toMap().isEmpty();
    case QMetaType::QVariantHash: return !value.toHash().isEmpty();
    case QMetaType::Bool: return value.toBool();
    default: break;
    }
    if (isDecimal(value))
        return !value.value<Decimal>().isZero() && !value.value<Decimal>().isNaN();
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (ok)
        return number != 0.0;
    return true; // any other present value
}

QString toString(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    if (isDecimal(value))
        return value.value<Decimal>().toString();
    switch (value.metaType().id()) {
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    // The fewest digits that read back as the same double, so 0.1 stays "0.1".
    case QMetaType::Double:
    case QMetaType::Float: return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QDateTime: return value.toDateTime().toUTC().toString(Qt::ISODateWithMs);
    case QMetaType::QUrl: return value.toUrl().toString();
    case QMetaType::QByteArray: return decodeUtf8(value.toByteArray());
    default: return value.toString();
    }
}

qint64 toInt(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return 0;
    if (isDecimal(value))
        return value.value<Decimal>().toInt64();
    switch (value.metaType().id()) {
    case QMetaType::QString: return leadingInteger(value.toString());
    case QMetaType::QByteArray: return leadingInteger(decodeUtf8(value.toByteArray()));
    case QMetaType::Double:
    case QMetaType::Float: return clampedInteger(value.toDouble());
    default: {
        bool ok = false;
        const qint64 number = value.toLongLong(&ok);
        return ok ? number : 0;
    }
    }
}

double toDouble(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return 0.0;
    if (isDecimal(value))
        return value.value<Decimal>().toDouble();
    switch (value.metaType().id()) {
    case QMetaType::QString: return leadingDouble(value.toString());
    case QMetaType::QByteArray: return leadingDouble(decodeUtf8(value.toByteArray()));
    default: {
        bool ok = false;
        const double number = value.toDouble(&ok);
        return ok ? number : 0.0;
    }
    }
}

float toFloat(const QVariant& value)
{
    return static_cast<float>(toDouble(value));
}

bool toBool(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return false;
    const int type = value.metaType().id();
    if (type == QMetaType::QString || type == QMetaType::QByteArray) {
        const QString t = type == QMetaType::QString ? value.toString() : decodeUtf8(value.toByteArray());
        qsizetype i = 0;
        while (i < t.size() && t.at(i).isSpace())
            ++i;
        if (i < t.size() && (t.at(i) == QLatin1Char('+') || t.at(i) == QLatin1Char('-')))
            ++i;
        // " -007" gets to the 7 and is true, "000" runs out and is false, "0.5" stops at the point
        // and is false, though the number 0.5 is true.
        while (i < t.size() && t.at(i) == QLatin1Char('0'))
            ++i;
        if (i >= t.size())
            return false;
        const char16_t c = t.at(i).unicode();
        return c == u'Y' || c == u'y' || c == u'T' || c == u't' || (c >= u'1' && c <= u'9');
    }
    if (type == QMetaType::Bool)
        return value.toBool();
    if (isDecimal(value))
        return !value.value<Decimal>().isZero() && !value.value<Decimal>().isNaN();
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok && number != 0.0;
}

} // namespace mura
