#include "app/ImportPackage.h"

#include "app/AppIdentity.h"
#include "foundation/XmlPropertyList.h"

#include "foundation/MuraLogger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool ImportPackage::isImportPackage(const QString& path)
{
    const QFileInfo info(path);
    return info.isDir() && info.suffix() == AppIdentity::kImportPackageExtension;
}

ImportPackage ImportPackage::read(const QString& packagePath)
{
    ImportPackage package;
    QFile infoFile(packagePath + QStringLiteral("/Info.plist"));
    if (infoFile.open(QIODevice::ReadOnly)) {
        const auto plist = infoFile.size() <= kMaxInfoBytes
                               ? XmlPropertyList::parse(infoFile.read(kMaxInfoBytes))
                               : PropertyListResult<QVariant>(Failure{PropertyListError{}});
        if (plist && plist->metaType().id() == QMetaType::QVariantMap) {
            const QVariantMap info = plist->toMap();
            if (info.value(QStringLiteral("note")).metaType().id() == QMetaType::QString)
                package.note = info.value(QStringLiteral("note")).toString();
            for (const QVariant& item : info.value(QStringLiteral("urls")).toList()) {
                if (package.urls.size() >= kMaxUrls) {
                    ++package.urlsPastLimit;
                    continue;
                }
                const QUrl url(item.toString(), QUrl::StrictMode);
                if (url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"))
                    && !url.host().isEmpty()) {
                    package.urls.append(url);
                } else {
                    ++package.refusedUrls;
                    MuraLogger::warning(QStringLiteral("#open Import package: refused the URL ") + item.toString()
                                        + QStringLiteral(" (only web addresses are taken)"));
                }
            }
            if (package.urlsPastLimit > 0)
                MuraLogger::warning(QStringLiteral("#open Import package: took the first %1 web addresses, left out %2")
                                        .arg(kMaxUrls)
                                        .arg(package.urlsPastLimit));
        } else {
            MuraLogger::warning(QStringLiteral("#open Import package: unreadable Info.plist in ") + packagePath
                                + QStringLiteral(": ") + (plist ? QString() : plist.error().message));
        }
    }
    const QString files = QFileInfo(packagePath + QStringLiteral("/Files")).canonicalFilePath();
    if (files.isEmpty())
        return package;
    const QDir dir(files);
    for (const QString& name : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
        const QString canonical = QFileInfo(dir.filePath(name)).canonicalFilePath();
        if (canonical.isEmpty() || !canonical.startsWith(files + QLatin1Char('/'))) {
            MuraLogger::warning(QStringLiteral("#open Import package: refused ") + name
                                + QStringLiteral(", which points outside the package"));
            continue;
        }
        package.urls.append(QUrl::fromLocalFile(canonical));
    }
    return package;
}
