/*
 * Turns untidy or loosely typed input (paths, URLs, QVariants, bookmark bytes) into paths and file
 * URLs, tells the type and number of files, and opens regular files. The bookmark functions are a
 * pair: the absolute UTF-8 path that zqFileSecureBookmarkData writes is what zqFileURLFromAny
 * accepts back. The two open functions judge a file only after opening it, and hand over the
 * descriptor only when it proved regular.
 */
#include "foundation/FileUtils.h"

#include "foundation/ContentTypes.h"
#include "foundation/MuraLogger.h"
#include "foundation/TextUtils.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

QString describe(const QVariant& value)
{
    QString text;
    QDebug(&text).nospace() << value;
    return text;
}

bool isSystemFileName(const QString& name)
{
    return name.startsWith(QLatin1Char('.')) || name == QLatin1String("Thumbs.db")
           || name == QLatin1String("desktop.ini") || name.endsWith(QLatin1String(".tmp"));
}

int countFiles(const QString& folder, bool ignoringSystemFiles)
{
    const QDir dir(folder);
    const QFileInfo info(folder);
    // Listing needs the read permission, and reaching the entries needs the execute permission. A
    // sub-folder without them adds 0 and a warning, and the walk goes on with the others.
    if (!info.isReadable() || !info.isExecutable()) {
        MuraLogger::warning(QStringLiteral("#sync #count Error accessing ") + folder
                            + QStringLiteral(": the folder cannot be read"));
        return 0;
    }
    int count = 0;
    // No QDir::Hidden: hidden entries are never counted nor entered. No symbolic links, so a link to
    // a parent folder cannot make the walk endless.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::System);
    for (const QFileInfo& entry : entries) {
        // Folders are entered whatever their name ends in: the system-file test is for files
        // alone, so a file in "x.tmp/" still counts.
        if (entry.isDir()) {
            count += countFiles(entry.filePath(), ignoringSystemFiles);
            continue;
        }
        if (!entry.isFile())
            continue; // sockets, pipes and devices are not regular files
        if (ignoringSystemFiles && isSystemFileName(entry.fileName()))
            continue;
        ++count;
    }
    return count;
}

} // namespace

std::optional<QString> zqGetNormalizedPath(const QString& path)
{
    const QString trimmed = path.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Links are resolved in the part of the path that exists; the rest is only standardised.
    const QString absolute = QDir::cleanPath(QFileInfo(QDir::current(), trimmed).absoluteFilePath());
    // Cuts components off the end until what is left exists, then puts them back behind its
    // canonical form. With /a a link to /x and nothing below it, /a/b/c gives "/c", then "/b/c" as
    // the rest, and /x/b/c as the result. When not even the first component exists, the cleaned
    // path is the answer.
    QString existing = absolute;
    QString rest;
    QString result;
    while (true) {
        const QString canonical = QFileInfo(existing).canonicalFilePath();
        if (!canonical.isEmpty()) {
            result = QDir::cleanPath(canonical + rest);
            break;
        }
        const qsizetype slash = existing.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0) {
            result = absolute;
            break;
        }
        rest.prepend(existing.mid(slash));
        existing.truncate(slash);
    }
    if (result.trimmed().isEmpty()) {
        MuraLogger::warning(QStringLiteral("zqNormalizePath resulted in empty path for input '") + path
                            + QLatin1Char('\''));
        return std::nullopt;
    }
    if (!result.startsWith(QLatin1Char('/'))) {
        MuraLogger::warning(QStringLiteral("zqNormalizePath resulted in relative path for input '") + path
                            + QStringLiteral("': ") + result);
        return std::nullopt;
    }
    return result;
}

std::optional<QString> zqGetLastPathComponent(const QString& path)
{
    if (path.isEmpty()) {
        MuraLogger::warning(QStringLiteral("zqLastPathComponent received nil or empty path"));
        return std::nullopt;
    }
    QString p = path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    if (p == QLatin1String("/"))
        return p;
    return p.section(QLatin1Char('/'), -1);
}

bool zqIsReadableFile(const QUrl& url)
{
    return url.isLocalFile() && zqIsReadableFile(url.toLocalFile());
}

bool zqIsReadableFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.exists() && !info.isDir() && info.isReadable();
}

QString zqContentType(const QUrl& url)
{
    if (!url.isLocalFile())
        return ContentTypes::kData;
    const QFileInfo info(url.toLocalFile());
    if (!info.exists())
        return ContentTypes::kData;
    if (info.isDir())
        return ContentTypes::kFolder;
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(info);
    QString uti = utiForMIME(mime.name());
    // A type without an identifier of its own takes that of a parent type; a parent that is only
    // generic data does not end the search for a more telling one.
    if (uti.isEmpty())
        for (const QString& parent : mime.parentMimeTypes())
            if (uti = utiForMIME(parent); !uti.isEmpty() && uti != ContentTypes::kData)
                break;
    if (uti.isEmpty())
        uti = utiForFilenameExtension(info.suffix());
    return uti.isEmpty() ? ContentTypes::kData : uti;
}

int zqCountFilesRecursively(const QString& folder, bool ignoringSystemFiles)
{
    // isDir() follows links, so a linked folder given here is counted, though links below it are
    // not.
    if (!QFileInfo(folder).isDir())
        return 0;
    return countFiles(folder, ignoringSystemFiles);
}

std::optional<QString> zqFilePathFromAny(const QVariant& value)
{
    // The stored type itself is compared, since QVariant would otherwise convert, say, a number to
    // text and it would pass as a path.
    if (value.metaType() == QMetaType::fromType<QUrl>()) {
        const QUrl url = value.toUrl();
        if (url.isLocalFile())
            return url.toLocalFile();
        return std::nullopt;
    }
    if (value.metaType() == QMetaType::fromType<QString>())
        return value.toString();
    return std::nullopt;
}

std::optional<QUrl> zqFileURLFromAny(const QVariant& value)
{
    const QMetaType type = value.metaType();
    if (type == QMetaType::fromType<QUrl>()) {
        const QUrl url = value.toUrl();
        if (url.isLocalFile())
            return url;
        return std::nullopt;
    }
    if (type == QMetaType::fromType<QByteArray>()) {
        const QByteArray bytes = value.toByteArray();
        // toUtf8() can only give valid UTF-8, so damaged bytes never equal the decoded text
        // encoded again. Empty bytes fail at the missing leading slash.
        const QString path = mura::decodeUtf8(bytes);
        // Only our own bookmarks resolve: an absolute path, valid UTF-8, without NUL bytes.
        // Bookmarks written by other systems end here.
        const bool valid = !bytes.contains('\0') && path.toUtf8() == bytes && path.startsWith(QLatin1Char('/'));
        if (!valid) {
            MuraLogger::warning(QStringLiteral("zqFileURL bookmark extraction for ") + describe(value)
                                + QStringLiteral(" failed: the data is not a bookmark of this system"));
            return std::nullopt;
        }
        return QUrl::fromLocalFile(path);
    }
    if (type == QMetaType::fromType<QString>()) {
        const QString path = value.toString();
        if (path.isEmpty())
            return std::nullopt;
        return QUrl::fromLocalFile(path);
    }
    return std::nullopt;
}

std::optional<QByteArray> zqFileSecureBookmarkData(const std::optional<QUrl>& url)
{
    if (!url)
        return std::nullopt;
    if (!url->isLocalFile() || url->toLocalFile().isEmpty()) {
        MuraLogger::warning(QStringLiteral("zqFileSecureBookmark creation for ") + url->toString()
                            + QStringLiteral(" failed: not a file URL"));
        return std::nullopt;
    }
    // A relative path is completed from the current folder, because resolving the bookmark demands
    // a leading slash. Links stay unresolved.
    return QFileInfo(url->toLocalFile()).absoluteFilePath().toUtf8();
}

RegularFile openRegularFile(const QByteArray& path, bool followLinks)
{
    RegularFile file;
    // O_NONBLOCK lets the opening of a FIFO return so that its type can be checked, and O_NOCTTY
    // keeps a terminal from becoming the controlling one. O_NOFOLLOW makes a link as the last
    // component fail with ELOOP.
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (followLinks ? 0 : O_NOFOLLOW);
    const int fd = ::open(path.constData(), flags);
    if (fd < 0) {
        file.error = errno;
        return file;
    }
    struct stat info = {};
    // Asks the descriptor and not the path, so type and size are those of the opened file even if
    // the path is replaced meanwhile.
    if (::fstat(fd, &info) != 0) {
        // Taken before close(), which may change errno.
        file.error = errno;
        ::close(fd);
        return file;
    }
    if (!S_ISREG(info.st_mode) || info.st_size < 0) {
        ::close(fd);
        return file;
    }
    file.fd = fd;
    file.size = qint64(info.st_size);
    return file;
}

RegularFile openRegularFileBelow(const QByteArray& folder, const QList<QByteArray>& components)
{
    RegularFile file;
    if (components.isEmpty())
        return file;
    int dir = ::open(folder.constData(), O_RDONLY | O_CLOEXEC | O_DIRECTORY);
    // Opens every component but the last as a folder, each relative to the one before, so a folder
    // swapped for a link during the walk is refused too. For a, b, f it steps through a and b and
    // leaves f to the openat after the loop. A failed step ends the loop with dir at -1. Each
    // component has to be a single name, as O_NOFOLLOW looks only at the last part.
    for (qsizetype i = 0; dir >= 0 && i + 1 < components.size(); ++i) {
        const int next = ::openat(dir, components.at(i).constData(), O_RDONLY | O_CLOEXEC | O_DIRECTORY | O_NOFOLLOW);
        ::close(dir);
        dir = next;
    }
    if (dir < 0) {
        file.error = errno;
        return file;
    }
    const int fd =
        ::openat(dir, components.last().constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
    file.error = fd < 0 ? errno : 0;
    ::close(dir);
    if (fd < 0)
        return file;
    struct stat info = {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) {
        file.error = S_ISREG(info.st_mode) ? errno : 0;
        ::close(fd);
        return file;
    }
    file.fd = fd;
    file.size = qint64(info.st_size);
    return file;
}
