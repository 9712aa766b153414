#pragma once

#include <QString>
#include <QVariantMap>

// An error value: a domain, a code within it and further information. The user-visible text
// lies under kLocalizedDescriptionKey.
struct DomainError
{
    static inline const QString kLocalizedDescriptionKey = QStringLiteral("NSLocalizedDescription");

    QString domain;
    qint64 code = 0;
    QVariantMap userInfo;

    QString localizedDescription() const { return userInfo.value(kLocalizedDescriptionKey).toString(); }
};
