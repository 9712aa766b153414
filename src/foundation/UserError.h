#pragma once

#include "foundation/ZqError.h"

#include <QString>

// An error whose message is meant for the user, as the error alert shows it.
struct UserError
{
    static inline const QString kDomain = QStringLiteral("com.borvane.error");
    static constexpr qint64 kCode = 1;

    QString message;

    ZqError error() const { return ZqError{kDomain, kCode, {{ZqError::kLocalizedDescriptionKey, message}}}; }
};
