/*
 * Decides what may be opened for a web address or an imported file, and opens nothing itself. Each
 * function returns a Target whose default kind is Refuse, so every early return of {} is a
 * refusal. A file passes from existence through its attributes to its detected type, and one that
 * exists but fails a test yields its folder instead.
 */
#include "window/SourceOpening.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QSet>

namespace {

// The document types an import takes in.
bool isDocumentType(const QString& path)
{
    static const QSet<QString> types = {
        QStringLiteral("application/pdf"), QStringLiteral("image/png"),       QStringLiteral("image/jpeg"),
        QStringLiteral("image/tiff"),      QStringLiteral("image/gif"),       QStringLiteral("image/heif"),
        QStringLiteral("image/heic"),      QStringLiteral("image/webp"),      QStringLiteral("application/xml"),
        QStringLiteral("text/xml"),        QStringLiteral("message/rfc822"),  QStringLiteral("text/plain"),
        QStringLiteral("text/csv"),        QStringLiteral("application/json")};
    // By name and content, so that a script named like a document is still a script.
    return types.contains(QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchDefault).name());
}

} // namespace

SourceOpening::Target SourceOpening::forAddress(const QString& urlString)
{
    const QUrl url(urlString.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // An address written without a scheme parses as a bare path with no host, so it is refused
    // here rather than completed.
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        return {};
    return {Kind::Open, url};
}

SourceOpening::Target SourceOpening::forFile(const QUrl& fileUrl)
{
    if (!fileUrl.isLocalFile())
        return {};
    const QFileInfo info(fileUrl.toLocalFile());
    if (!info.exists())
        return {};
    const QUrl folder = QUrl::fromLocalFile(info.absolutePath());
    // The link test is needed besides isFile(), which follows a link to its target and would
    // accept it. A dangling link was already refused by exists().
    if (info.isSymLink() || !info.isFile() || info.isExecutable() || !isDocumentType(info.absoluteFilePath()))
        return {Kind::ShowFolder, folder};
    return {Kind::Open, QUrl::fromLocalFile(info.absoluteFilePath())};
}
