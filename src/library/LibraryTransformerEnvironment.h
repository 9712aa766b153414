#pragma once

#include "foundation/TransformerEnvironment.h"

// The open library as the value transformers see it: its "month before day" setting for typed
// dates and its currency. Without an open library: day first, no currency.
class LibraryTransformerEnvironment : public TransformerEnvironment
{
public:
    bool dateFormatMDY() const override;
    QString currency() const override;
};
