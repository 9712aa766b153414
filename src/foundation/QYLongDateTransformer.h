#pragma once

#include "foundation/QYShortDateTransformer.h"

// Dates with their time in the full date and long time styles of the user's locale.
class QYLongDateTransformer : public QYShortDateTransformer
{
protected:
    std::unique_ptr<icu::DateFormat> setupFormatter(const icu::Locale& locale) const override;
};
