/*
 * Turns a date into relative text with ICU formatters that are made on first use, kept by locale
 * name and shared between threads.
 */
#include "foundation/QYRelativeDateTransformer.h"

#include "foundation/IcuConversions.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

QVariant QYRelativeDateTransformer::transformedValue(const QVariant& value) const
{
    const auto moment = icuDateOf(value);
    if (!moment)
        return {};

    // One formatter for the whole process, per locale so that a change of locale is followed.
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<icu::DateFormat>> formatters;
    const icu::Locale& locale = icu::Locale::getDefault();
    // Held through format() too, because formatting changes the DateFormat's own calendar, so two
    // threads must not use one at once.
    std::lock_guard lock(mutex);
    auto& formatter = formatters[locale.getName()];
    if (!formatter)
        formatter.reset(icu::DateFormat::createDateInstance(icu::DateFormat::kMediumRelative, locale));
    if (!formatter)
        return {};
    icu::UnicodeString out;
    formatter->format(*moment, out);
    return fromIcu(out);
}
