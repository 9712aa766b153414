#pragma once

#include "foundation/Result.h"

#include <QList>
#include <QString>
#include <QVariantMap>

// A failed open, fetch, count or save. Logged by ManagedObjectContext::handleError() and turned
// into an empty result by the synchronous helpers.
struct StoreError
{
    enum class Code {
        None,
        InvalidPredicate, // did not parse
        UnknownEntity,
        UnknownKey,        // a key the entity lacks
        WrongValueType,    // a value the attribute cannot hold
        InvalidRequest,    // a negative limit, an abstract entity to insert...
        SqlFailure,        // SQLite refused
        ContextFailure,    // a parent refused a child's changes
        IncompatibleModel, // the file's tables were made for another model
        InvalidModel,      // the model description does not read
    };

    Code code = Code::None;
    QString description;
    QVariantMap userInfo;
    QList<StoreError> detailedErrors;

    bool isError() const { return code != Code::None; }
    static StoreError make(Code code, const QString& description, const QVariantMap& userInfo = {})
    {
        StoreError e;
        e.code = code;
        e.description = description;
        e.userInfo = userInfo;
        return e;
    }
};

// The answer of a fallible store call.
template <class T>
using StoreResult = Result<T, StoreError>;
