#pragma once

#include "foundation/ValueTransformer.h"

// Dates as medium text in the user's locale, with words such as "Today" and "Yesterday" where the
// locale has them.
class QYRelativeDateTransformer : public ValueTransformer
{
public:
    // The date's text; none for a value that is not a date.
    QVariant transformedValue(const QVariant& value) const override;
};
