#include "library/ReferenceNumbers.h"

#include "library/LibraryTemplates.h"

#include "model/AttributeKeys.h"
#include "model/SettingsSchema.h"

#include "foundation/MuraLogger.h"

#include <limits>

namespace {
}

qint64 ReferenceNumbers::counter(const SettingsSchema* settings)
{
    return settings ? settings->integerValue(attr::sReferenceCounter) : 1;
}

QString ReferenceNumbers::nextReferenceNumber(const SettingsSchema* settings, const QDateTime& now)
{
    const QVariantMap object{{QStringLiteral("counter"), counter(settings)}, {QStringLiteral("today"), now}};
    const QString templateText = settings ? settings->stringValue(attr::sTemplateReference) : QString();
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
            settings->setValue(attr::sReferenceCounter, current + 1);
            stored = true;
        }
    }
    if (save)
        save();
    return stored;
}
