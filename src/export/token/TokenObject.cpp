#include "export/token/TokenObject.h"

Result<QVariant, TokenObject::UnknownKey> TokenObject::valueForKeyPath(const QString& keyPath) const
{
    const QStringList steps = keyPath.split(QLatin1Char('.'));
    auto value = valueForKey(steps.first());
    if (!value)
        return value;
    QVariant current = *value;
    for (qsizetype i = 1; i < steps.size(); ++i) {
        if (!current.isValid() || current.isNull())
            return QVariant();
        if (current.typeId() != QMetaType::QVariantMap)
            return Failure{UnknownKey{keyPath}};
        current = current.toMap().value(steps[i]);
    }
    return current;
}
