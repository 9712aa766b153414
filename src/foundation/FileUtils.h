#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <optional>

// Small file helpers shared by import, observed folders, migration and sync. They log problems
// and answer with nothing, false, the generic data type or zero instead of failing.

// An absolute, standardised path with symbolic links resolved; nothing for a blank text, or (with a
// warning) when the result is empty or relative. Surrounding white space is not part of the path.
std::optional<QString> zqGetNormalizedPath(const QString& path);

// The last component of a path ("/a/b/" gives "b", "/" gives "/"); nothing, with a warning, for an
// empty path.
std::optional<QString> zqGetLastPathComponent(const QString& path);

// True only for a local file that exists, is not a folder and is readable by this process.
bool zqIsReadableFile(const QUrl& url);
bool zqIsReadableFile(const QString& path);

// The type identifier of a local file from its content and name; "public.folder" for a folder and
// "public.data" when it cannot be told.
QString zqContentType(const QUrl& url);

// The number of regular files below `folder` (hidden entries and symbolic links never counted or
// followed). With `ignoringSystemFiles` also skips names starting with ".", "Thumbs.db",
// "desktop.ini" and names ending in ".tmp". 0 when the folder cannot be read.
int zqCountFilesRecursively(const QString& folder, bool ignoringSystemFiles);

// The path of a local file URL, a text unchanged, anything else nothing.
std::optional<QString> zqFilePathFromAny(const QVariant& value);

// A local file URL unchanged, bookmark bytes resolved, a text taken as a path; anything else nothing.
std::optional<QUrl> zqFileURLFromAny(const QVariant& value);

// Bookmark bytes for a local file URL. There are no security-scoped bookmarks on this system, so a
// bookmark is the absolute path in UTF-8; it resolves even when the file has gone meanwhile.
std::optional<QByteArray> zqFileSecureBookmarkData(const std::optional<QUrl>& url);

// A regular file opened for reading without waiting: a FIFO would block until a writer comes, a
// device (a link to /dev/zero) would never end. `fd` is the open descriptor (the caller closes
// it), or -1 with `error` the system's error number, 0 when the file is there but not regular.
struct RegularFile
{
    int fd = -1;
    qint64 size = 0;
    int error = 0;

    bool isOpen() const { return fd >= 0; }
};
// `followLinks` false refuses a path whose last component is a symbolic link.
[[nodiscard]] RegularFile openRegularFile(const QByteArray& path, bool followLinks = true);
// A regular file at `components` below `folder` (itself taken as it is), none of whose components
// may be a symbolic link: a linked folder on the way would reach any file of this computer.
[[nodiscard]] RegularFile openRegularFileBelow(const QByteArray& folder, const QList<QByteArray>& components);
