/*
 * Converts between decimal numbers and their display text. Showing writes the value as plain
 * digits and lets an ICU formatter group and round them; the formatter is built from the pattern
 * of the virtual myFormatString(), so a subclass changes the format by overriding that alone.
 * Reading back does not consult the locale: it takes the first number-like run of the text and
 * finds the decimal point by position.
 */
#include "foundation/QYDecimalTransformer.h"

#include "foundation/DecimalUtils.h"
#include "foundation/IcuConversions.h"
#include "foundation/QYRegex.h"
#include "foundation/SoftAssert.h"
#include "foundation/TextUtils.h"

#include <unicode/dcfmtsym.h>
#include <unicode/decimfmt.h>
#include <unicode/locid.h>

#include <limits>
#include <map>
#include <mutex>
#include <string>

namespace {

// The plain decimal text of a number value, or none for values that are not numbers.
std::optional<std::string> numberText(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong: return std::to_string(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULong:
    // Kept apart from the signed types so that values beyond their range, such as
    // 18446744073709551615, do not turn negative.
    case QMetaType::ULongLong: return std::to_string(value.toULongLong());
    case QMetaType::Float:
    case QMetaType::Double: return Decimal::fromDouble(value.toDouble()).toString().toStdString();
    default:
        if (value.metaType() == QMetaType::fromType<Decimal>())
            return value.value<Decimal>().toString().toStdString();
        return std::nullopt;
    }
}

// One formatter per pattern and locale for the whole process: the classes that share a format share it.
std::optional<QString> formatWithPattern(const QString& pattern, const std::string& number)
{
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<icu::DecimalFormat>> formatters;

    const icu::Locale& locale = icu::Locale::getDefault();
    // The locale is part of the key, so a changed default locale gets a formatter of its own.
    const std::string key = pattern.toStdString() + '|' + locale.getName();
    // Held until the function returns, so a shared formatter is neither built nor used by two
    // threads at once.
    std::lock_guard lock(mutex);
    auto& formatter = formatters[key];
    UErrorCode status = U_ZERO_ERROR;
    if (!formatter) {
        // The formatter adopts the symbols, so they are not deleted here.
        auto* symbols = new icu::DecimalFormatSymbols(locale, status);
        formatter = std::make_unique<icu::DecimalFormat>(icuAlias(pattern), symbols, status);
        if (U_FAILURE(status)) {
            // Leaves the map entry null, so the next call with this key tries again.
            formatter.reset();
            return std::nullopt;
        }
        // Halves away from zero, as amounts are rounded everywhere else (10.005 shows 10.01).
        formatter->setRoundingMode(icu::DecimalFormat::kRoundHalfUp);
    }
    icu::UnicodeString out;
    // Digits are handed over as text so that no precision is lost in a double; only NaN goes in as
    // one.
    if (number == "NaN")
        formatter->format(std::numeric_limits<double>::quiet_NaN(), out);
    else
        formatter->format(icu::StringPiece(number), out, nullptr, status);
    if (U_FAILURE(status))
        return std::nullopt;
    return fromIcu(out);
}

} // namespace

QVariant QYDecimalTransformer::transformedValue(const QVariant& value) const
{
    if (isNone(value))
        return QString();
    const auto text = decimalText(value);
    // A value that cannot be formatted gives an invalid QVariant, as distinct from the empty text
    // for none.
    return text ? QVariant(*text) : QVariant();
}

std::optional<QString> QYDecimalTransformer::decimalText(const QVariant& value) const
{
    if (isNone(value))
        return QString();
    SOFT_ASSERT(value.metaType() == QMetaType::fromType<Decimal>(), QStringLiteral("Only decimals supported"));
    const auto number = numberText(value);
    if (!number)
        return std::nullopt;
    return formatWithPattern(myFormatString(), *number);
}

QVariant QYDecimalTransformer::reverseTransformedValue(const QVariant& value) const
{
    const auto number = readDecimal(value);
    return number ? QVariant::fromValue(*number) : QVariant();
}

std::optional<Decimal> QYDecimalTransformer::readDecimal(const QVariant& value)
{
    // Without its spaces "1 234,50" is a single run; otherwise the match below would end after the
    // 1.
    const QString text = mura::strip(mura::toString(value).remove(u' '));
    if (text.isEmpty())
        return std::nullopt;

    std::optional<QString> found;
    QYRegex::regexWithPattern(QStringLiteral(R"([\+\-]?[\d\'\,\.]+)"), QYRegex::kDefaultOptions, true)
        ->enumerateMatchesInString(text, [&](const QYRegexMatch& match, bool& stop) {
            // Only the first run is used: "EUR 12,50 (20)" reads 12.50.
            found = match.stringValue();
            stop = true;
        });
    if (!found)
        return std::nullopt;

    QString number = found->remove(u'\'').replace(u',', u'.');
    const qsizetype lastDot = number.lastIndexOf(u'.');
    // Every mark but the last was grouping. "1.234,56" has become "1.234.56" by now; its last dot
    // is at index 5, so "1.234" loses its dot and ".56" is appended, giving "1234.56".
    if (lastDot >= 0)
        number = number.left(lastDot).remove(u'.') + number.mid(lastDot);
    return mura::zqDecimalNumberWithString(number);
}
