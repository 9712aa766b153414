#include "kit/NamedImage.h"

#include <QFile>

QIcon namedImage(const QString& name)
{
    if (name.isEmpty())
        return {};
    for (const char* suffix : {".svg", ".png", ""}) {
        const QString path = QStringLiteral(":/images/") + name + QLatin1String(suffix);
        if (QFile::exists(path))
            return QIcon(path);
    }
    return QIcon::fromTheme(name);
}
