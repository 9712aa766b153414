#pragma once

#include "foundation/DomainError.h"

#include <QString>

// An error whose message is meant for the user, as the error alert shows it.
struct UserError
{
    static inline const QString kDomain = QStringLiteral("com.borvane.error");
    static constexpr qint64 kCode = 1;

    QString message;

    DomainError error() const
    {
        return DomainError{kDomain, kCode, {{DomainError::kLocalizedDescriptionKey, message}}};
    }
};
