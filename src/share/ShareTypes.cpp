#include "share/ShareTypes.h"

#include "foundation/ContentTypes.h"

#include <QFileInfo>

QStringList ShareTypes::identifiersForLocation(const QUrl& location)
{
    if (!location.isLocalFile())
        return {kUrl};
    // Apple Mail's message files start with a byte count, which reads as plain text.
    const QString suffix = QFileInfo(location.toLocalFile()).suffix();
    if (suffix.compare(QLatin1String("emlx"), Qt::CaseInsensitive) == 0)
        return {ContentTypes::kMailEmlx};
    QString identifier = utiForMIME(mimeForURL(location));
    if (identifier.isEmpty())
        identifier = utiForFilenameExtension(suffix);
    return {identifier.isEmpty() ? ContentTypes::kData : identifier};
}
