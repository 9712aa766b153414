#pragma once

#include "foundation/Result.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

// What a template is evaluated against: an object that answers named values (a document record,
// or a dictionary such as the one reference numbers are made from).
class TokenObject
{
public:
    // A name the object does not answer at all (a dictionary answers every name, with nothing for
    // a missing one).
    struct UnknownKey
    {
        QString key;
    };

    virtual ~TokenObject() = default;
    virtual Result<QVariant, UnknownKey> valueForKey(const QString& key) const = 0;

    // A dotted path: the first step asks the object, each further step reads an entry of the
    // dictionary reached so far.
    Result<QVariant, UnknownKey> valueForKeyPath(const QString& keyPath) const;
};

// A dictionary: its entries, nothing for a missing one.
class MapTokenObject : public TokenObject
{
public:
    explicit MapTokenObject(QVariantMap values) : m_values(std::move(values)) {}
    Result<QVariant, UnknownKey> valueForKey(const QString& key) const override { return m_values.value(key); }

private:
    QVariantMap m_values;
};
