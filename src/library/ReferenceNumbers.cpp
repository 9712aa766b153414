#include "library/ReferenceNumbers.h"

#include "library/LibraryTemplates.h"

#include "model/SettingsSchema.h"

#include "foundation/MuraLogger.h"

#include <limits>

namespace {
const QString kCounterKey = QStringLiteral("sReferenceCounter");
}

qint64 ReferenceNumbers::counter(const SettingsSchema* settings)
{
    return settings ? settings->integerValue(kCounterKey) : 1;
}

QString ReferenceNumbers::nextReferenceNumber(const SettingsSchema* settings, const QDateTime& now)
{
    const QVariantMap object{{QStringLiteral("counter"), counter(settings)}, {QStringLiteral("today"), now}};
    const QString templateText = settings ? settings->stringValue(QStringLiteral("sTemplateReference")) : QString();
    if (templateText.isEmpty())
        return QStringLiteral("");
    return libraryTemplates()->stringForObject(object, templateText).value_or(QStringLiteral(""));
}

bool ReferenceNumbers::advance(SettingsSchema* settings, const std::function<void()>& save)
{
    bool stored = false;
    if (settings) {
        const qint64 current = counter(settings);
        if (current == std::numeric_limits<qint64>::max()) {
            MuraLogger::warning(QStringLiteral("Reference counter is at its largest value and cannot be advanced"));
        } else {
            settings->setValue(kCounterKey, current + 1);
            stored = true;
        }
    }
    if (save)
        save();
    return stored;
}
