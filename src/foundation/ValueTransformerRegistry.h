#pragma once

#include "foundation/ValueTransformer.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// The value transformers by name, as bindings find them ("QYAmountTransformer"). Every built-in
// transformer is listed in this class's source file, entered once on first use; tests may add more.
class ValueTransformerRegistry
{
public:
    using Factory = std::function<std::unique_ptr<ValueTransformer>()>;

    static void registerTransformer(const QString& name, Factory factory);
    // A new instance of the transformer of that name, or null when there is none.
    static std::unique_ptr<ValueTransformer> transformerForName(const QString& name);
    // Sorted.
    static QStringList registeredNames();
};
