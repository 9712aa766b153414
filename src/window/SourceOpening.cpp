#include "window/SourceOpening.h"

#include "import/ImportTypes.h"

#include <QDesktopServices>
#include <QFileInfo>

SourceOpening::Decision SourceOpening::forAddress(const QString& address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty())
        return {Action::open, url};
    return {};
}

SourceOpening::Decision SourceOpening::forFile(const QString& path)
{
    if (path.isEmpty())
        return {};
    // The file that links finally name decides, not the name of the link.
    const QString real = QFileInfo(path).canonicalFilePath();
    if (real.isEmpty())
        return {};
    const QFileInfo file(real);
    const QUrl folder = QUrl::fromLocalFile(file.isDir() ? file.absoluteFilePath() : file.absolutePath());
    if (!file.isFile() || file.isExecutable())
        return {Action::revealFolder, folder};
    const QString type = ImportTypes::typeForExtension(file.suffix());
    const bool document =
        !type.isEmpty()
        && (ImportTypes::conforms(type, ImportTypes::kPDF) || ImportTypes::conforms(type, ImportTypes::kImage)
            || ImportTypes::conforms(type, ImportTypes::kEmailMessage)
            || ImportTypes::conforms(type, ImportTypes::kXML))
        && !ImportTypes::conforms(type, ImportTypes::kHTML);
    if (!document)
        return {Action::revealFolder, folder};
    return {Action::open, QUrl::fromLocalFile(file.absoluteFilePath())};
}

bool SourceOpening::perform(const Decision& decision)
{
    if (decision.action == Action::refuse || !decision.target.isValid())
        return false;
    return QDesktopServices::openUrl(decision.target);
}
