#include "app/ImportPackage.h"

#include "app/AppIdentity.h"
#include "foundation/XmlPropertyList.h"

#include "foundation/MuraLogger.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {

// Whether everything below `folder` is a plain file or folder: the import of a folder takes the
// files that links in it point to.
bool holdsOnlyPlainFiles(const QString& folder)
{
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink() || !(info.isFile() || info.isDir()))
            return false;
    }
    return true;
}

} // namespace

bool ImportPackage::isImportPackage(const QString& path)
{
    const QFileInfo info(path);
    return info.isDir() && info.suffix() == AppIdentity::kImportPackageExtension;
}

ImportPackage ImportPackage::read(const QString& packagePath)
{
    ImportPackage package;
    const QString infoPath = packagePath + QStringLiteral("/Info.plist");
    QFile infoFile(infoPath);
    if (QFileInfo(infoPath).isSymLink())
        MuraLogger::warning(QStringLiteral("#open Import package: refused the link Info.plist in ") + packagePath);
    else if (infoFile.open(QIODevice::ReadOnly)) {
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
    // "Files" must be the package's own folder: a link there would hand over any folder of this
    // computer, and a link among its entries any file.
    const QString root = QFileInfo(packagePath).canonicalFilePath();
    const QFileInfo filesInfo(packagePath + QStringLiteral("/Files"));
    if (root.isEmpty() || (!filesInfo.exists() && !filesInfo.isSymLink()))
        return package;
    const QString files = filesInfo.canonicalFilePath();
    if (filesInfo.isSymLink() || !filesInfo.isDir() || files != root + QStringLiteral("/Files")) {
        MuraLogger::warning(QStringLiteral("#open Import package: refused the folder Files of ") + packagePath
                            + QStringLiteral(", which is not a folder of the package"));
        return package;
    }
    const QDir dir(files);
    for (const QString& name :
         dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name)) {
        const QFileInfo entry(dir.filePath(name));
        const QString canonical = entry.canonicalFilePath();
        if (entry.isSymLink() || !(entry.isFile() || entry.isDir()) || canonical.isEmpty()
            || canonical != files + QLatin1Char('/') + name) {
            MuraLogger::warning(QStringLiteral("#open Import package: refused ") + name
                                + QStringLiteral(", which is a link, no file or outside the package"));
            continue;
        }
        if (entry.isDir() && !holdsOnlyPlainFiles(canonical)) {
            MuraLogger::warning(QStringLiteral("#open Import package: refused the folder ") + name
                                + QStringLiteral(", which holds a link or a special file"));
            continue;
        }
        package.urls.append(QUrl::fromLocalFile(canonical));
    }
    return package;
}
