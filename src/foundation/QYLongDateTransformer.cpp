/*
 * Supplies the base class with ICU's own date and time styles, so the locale decides the order and
 * wording.
 */
#include "foundation/QYLongDateTransformer.h"

#include <unicode/datefmt.h>

std::unique_ptr<icu::DateFormat> QYLongDateTransformer::setupFormatter(const icu::Locale& locale) const
{
    return std::unique_ptr<icu::DateFormat>(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kFull, icu::DateFormat::kLong, locale));
}
