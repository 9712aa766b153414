#include "foundation/QYShortDateTransformer.h"

#include "foundation/DateUtils.h"
#include "foundation/IcuConversions.h"
#include "foundation/QYRegex.h"
#include "foundation/TextUtils.h"
#include "foundation/TransformerEnvironment.h"
#include "foundation/TransformerTextAnalysis.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>

#include <map>
#include <string>
#include <typeindex>

namespace {

// A digit run as a number; runs too long for an int count as out of range.
int numberOf(const std::optional<QString>& digits)
{
    if (!digits || digits->isEmpty())
        return 0;
    bool ok = false;
    const int value = digits->toInt(&ok);
    return ok ? value : -1;
}

// The formatters made on this thread, by transformer kind and locale. Making one reads the
// locale's data, which costs many times a date's text, and ICU formats faster once a formatter has
// been used a few times; a list or an export formats thousands of dates in a row.
using FormatterKey = std::pair<std::type_index, std::string>;
thread_local std::map<FormatterKey, std::unique_ptr<icu::DateFormat>> tFormatters;

} // namespace

QYShortDateTransformer::QYShortDateTransformer() = default;
QYShortDateTransformer::~QYShortDateTransformer() = default;

std::unique_ptr<icu::DateFormat> QYShortDateTransformer::setupFormatter(const icu::Locale& locale) const
{
    return std::unique_ptr<icu::DateFormat>(icu::DateFormat::createDateInstance(icu::DateFormat::kShort, locale));
}

QVariant QYShortDateTransformer::transformedValue(const QVariant& value) const
{
    const auto moment = icuDateOf(value);
    if (!moment)
        return QString();
    const icu::Locale& locale = icu::Locale::getDefault();
    auto [found, added] = tFormatters.try_emplace(FormatterKey(typeid(*this), locale.getName()));
    if (added)
        found->second = setupFormatter(locale);
    if (!found->second)
        return QString();
    icu::UnicodeString out;
    found->second->format(*moment, out);
    return fromIcu(out);
}

QVariant QYShortDateTransformer::reverseTransformedValue(const QVariant& value) const
{
    if (isNone(value))
        return {};
    const QString text = mura::toString(value);
    const auto environment = ServiceSlot<TransformerEnvironment>::get();
    const bool monthFirst = environment && environment->dateFormatMDY();
    const QDateTime now = environment ? environment->now() : QDateTime::currentDateTime();

    if (const auto day = readDate(text, now, monthFirst))
        return *day;
    if (const auto analysis = ServiceSlot<TransformerTextAnalysis>::get()) {
        const QList<QDateTime> found = analysis->findDatesInText(text, monthFirst);
        if (!found.isEmpty() && found.first().isValid())
            return mura::dayStart(found.first());
    }
    return {};
}

std::optional<QDateTime> QYShortDateTransformer::readDate(const QString& text, const QDateTime& now, bool monthFirst)
{
    if (const auto date = mura::qyDateFromHumanString(text))
        return mura::dayStart(*date);

    std::optional<QYRegexMatch> first;
    QYRegex::regexWithPattern(QStringLiteral(R"(^\s*(\d+)\s*[\,\-\\\'\`\\./]?\s*(\d+)?\s*[\,\-\\\'\`\\./]?\s*(\d+)?)"),
                              QYRegex::kDefaultOptions, true)
        ->enumerateMatchesInString(text, [&](const QYRegexMatch& match, bool& stop) {
            first = match;
            stop = true;
        });
    if (!first)
        return std::nullopt;

    const QString& searched = first->text();
    const int a = numberOf(first->match().inString(searched, 1));
    const int b = numberOf(first->match().inString(searched, 2));
    int c = numberOf(first->match().inString(searched, 3));
    if (a < 1 || b < 0 || c < 0)
        return std::nullopt;

    const QDate today = now.toLocalTime().date();
    const int year = today.year();
    if (c >= 1 && c <= 100) {
        int century = (year / 100) * 100;
        if (c > (year % 100) + 20)
            century -= 100;
        c += century;
    }

    int day = a;
    int month = today.month();
    int resultYear = year;
    if (b != 0) {
        day = monthFirst ? b : a;
        month = monthFirst ? a : b;
        if (c < 1) {
            // A date without a year lies in the past or close ahead: a week or more ahead is last year's.
            const QDate thisYear = QDate(year, qBound(1, month, 12), 1).addDays(day - 1);
            if (mura::daysSince(now, QDateTime(thisYear, QTime(12, 0))) <= -8)
                resultYear = year - 1;
        } else {
            resultYear = c;
        }
    }
    // Out-of-range days and months are not rolled over into another date ("31.2" is not 3 March).
    const QDate result(resultYear, month, day);
    if (!result.isValid())
        return std::nullopt;
    return mura::dayStart(QDateTime(result, QTime(12, 0)));
}
