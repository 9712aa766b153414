#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

// Converts a model value for display (forward) and typed text back into a model value (reverse).
// Bindings find a transformer by its class name ("QYAmountTransformer", ValueTransformerRegistry),
// so the names are part of the interface. An absent value is an invalid or null QVariant.
class ValueTransformer
{
public:
    virtual ~ValueTransformer() = default;

    virtual bool allowsReverseTransformation() const { return true; }
    // The value unchanged unless a subclass converts it.
    virtual QVariant transformedValue(const QVariant& value) const { return value; }
    // None unless a subclass reads the value back.
    virtual QVariant reverseTransformedValue(const QVariant& value) const;

    // A fresh T transforms one value: the display text of an amount is
    // ValueTransformer::transformedValue<QYAmountTransformer>(amount).
    template <class T>
    static QVariant transformedValue(const QVariant& value)
    {
        return T().transformedValue(value);
    }

    static bool isNone(const QVariant& value) { return !value.isValid() || value.isNull(); }
};
