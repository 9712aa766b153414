#include "foundation/AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>

#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError(const QString& what, int code)
{
    return what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(code));
}

Failure<FileError> fail(const QString& text)
{
    return Failure{FileError{FileErrorCode::failed, text}};
}

bool writeAll(int fd, QByteArrayView data)
{
    const char* p = data.data();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

} // namespace

FileResult<void> atomicWriteFile(const QString& path, QByteArrayView data)
{
    return atomicWriteFile(path, data, {}, {});
}

namespace {

// The folder for the temporary file: `preferred` when it is on the target folder's file system (a
// rename cannot cross file systems), else the target folder itself.
QString temporaryFolderFor(const QString& targetFolder, const QString& preferred)
{
    if (preferred.isEmpty())
        return targetFolder;
    struct stat target
    {
    };
    struct stat other
    {
    };
    if (::stat(QFile::encodeName(targetFolder).constData(), &target) != 0
        || ::stat(QFile::encodeName(preferred).constData(), &other) != 0 || !S_ISDIR(other.st_mode)
        || target.st_dev != other.st_dev)
        return targetFolder;
    return preferred;
}

const QRegularExpression& temporaryPattern()
{
    // ".<name>.<random>.tmp" or ".<name>.<pid>-<random>.tmp"
    static const QRegularExpression pattern(QStringLiteral(R"(^\..+\.(?:(\d+)-)?[0-9a-z]+\.tmp$)"));
    return pattern;
}

} // namespace

bool isAtomicWriteTemporary(const QString& fileName)
{
    return temporaryPattern().match(fileName).hasMatch();
}

bool atomicWriteTemporaryIsStale(const QString& fileName)
{
    const QRegularExpressionMatch match = temporaryPattern().match(fileName);
    if (!match.hasMatch())
        return false;
    bool ok = false;
    const qint64 pid = match.captured(1).toLongLong(&ok);
    if (!ok || pid <= 0)
        return true;
    if (pid == qint64(::getpid()))
        return false;
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

namespace {

// A temporary file that holds the new bytes of a target and waits to replace it.
struct PendingReplace
{
    QString path;         // the target as given
    QString folder;       // the target's folder, flushed after the replacing
    QByteArray target;    // the target, encoded
    QByteArray temporary; // the temporary file, encoded
    int fd = -1;          // open until it has been flushed
};

// Creates the temporary file for `path` and writes the bytes into it, not yet flushed.
FileResult<PendingReplace> writeTemporary(const QString& path, QByteArrayView data, const QString& temporaryFolder)
{
    const QFileInfo target(path);
    PendingReplace pending;
    pending.path = path;
    pending.folder = target.absolutePath();
    pending.target = QFile::encodeName(target.absoluteFilePath());
    const QString tempFolder = temporaryFolderFor(pending.folder, temporaryFolder);

    // A hidden ".tmp" name: file counts and folder scans that skip system files pass over it.
    for (int attempt = 0; attempt < 100 && pending.fd < 0; ++attempt) {
        const QString name = tempFolder + QStringLiteral("/.") + target.fileName() + QLatin1Char('.')
                             + QString::number(::getpid()) + QLatin1Char('-')
                             + QString::number(QRandomGenerator::global()->generate64(), 36) + QStringLiteral(".tmp");
        pending.temporary = QFile::encodeName(name);
        pending.fd = ::open(pending.temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (pending.fd < 0 && errno != EEXIST)
            return fail(systemError(QStringLiteral("Cannot create a temporary file in ") + tempFolder, errno));
    }
    if (pending.fd < 0)
        return fail(QStringLiteral("Cannot create a temporary file in ") + tempFolder);

    struct stat existing
    {
    };
    if (::stat(pending.target.constData(), &existing) == 0 && S_ISREG(existing.st_mode))
        ::fchmod(pending.fd, existing.st_mode & 07777);
    if (!writeAll(pending.fd, data)) {
        const int code = errno;
        ::close(pending.fd);
        ::unlink(pending.temporary.constData());
        return fail(systemError(QStringLiteral("Cannot write ") + path, code));
    }
    return pending;
}

// Flushes the temporary file to disk and closes it; on failure it is removed.
FileResult<void> flushTemporary(PendingReplace& pending)
{
    const bool flushed = ::fsync(pending.fd) == 0;
    int code = errno;
    const bool closed = ::close(pending.fd) == 0;
    if (flushed)
        code = errno;
    pending.fd = -1;
    if (flushed && closed)
        return {};
    ::unlink(pending.temporary.constData());
    return fail(systemError(
        (flushed ? QStringLiteral("Cannot close ") : QStringLiteral("Cannot flush ")) + pending.path, code));
}

FileResult<void> replaceTarget(const PendingReplace& pending)
{
    if (::rename(pending.temporary.constData(), pending.target.constData()) == 0)
        return {};
    const int code = errno;
    ::unlink(pending.temporary.constData());
    return fail(systemError(QStringLiteral("Cannot replace ") + pending.path, code));
}

// The renames in a folder must reach the disk too, or a crash can bring back the old files.
void flushFolder(const QString& folder)
{
    const int dirFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

} // namespace

FileResult<void> atomicWriteFile(const QString& path, QByteArrayView data, const std::function<bool()>& beforeReplace,
                                 const std::function<void()>& afterReplace, const QString& temporaryFolder)
{
    FileResult<PendingReplace> pending = writeTemporary(path, data, temporaryFolder);
    if (!pending)
        return Failure{pending.error()};
    if (FileResult<void> flushed = flushTemporary(*pending); !flushed)
        return flushed;
    if (beforeReplace && !beforeReplace()) {
        ::unlink(pending->temporary.constData());
        return fail(QStringLiteral("Not replaced: ") + path);
    }
    FileResult<void> replaced = replaceTarget(*pending);
    if (afterReplace)
        afterReplace();
    if (!replaced)
        return replaced;
    flushFolder(pending->folder);
    return {};
}

QList<FileResult<void>> atomicWriteFiles(const QList<AtomicFileWrite>& files,
                                         const std::function<bool()>& beforeReplace,
                                         const std::function<void()>& afterReplace, const QString& temporaryFolder)
{
    QList<FileResult<void>> outcomes;
    QList<std::optional<PendingReplace>> pending;
    outcomes.reserve(files.size());
    pending.reserve(files.size());
    // All bytes first, then all flushes: the file system commits the files written meanwhile with
    // the first flush, so that the later ones find little left to do.
    for (const AtomicFileWrite& file : files) {
        FileResult<PendingReplace> written = writeTemporary(file.path, file.data, temporaryFolder);
        outcomes.append(written ? FileResult<void>() : FileResult<void>(Failure{written.error()}));
        pending.append(written ? std::optional<PendingReplace>(std::move(*written)) : std::nullopt);
    }
    bool any = false;
    for (qsizetype i = 0; i < pending.size(); ++i)
        if (pending[i]) {
            if (FileResult<void> flushed = flushTemporary(*pending[i]); !flushed) {
                outcomes[i] = flushed;
                pending[i].reset();
            } else {
                any = true;
            }
        }
    if (!any)
        return outcomes;
    if (beforeReplace && !beforeReplace()) {
        for (qsizetype i = 0; i < pending.size(); ++i)
            if (pending[i]) {
                ::unlink(pending[i]->temporary.constData());
                outcomes[i] = fail(QStringLiteral("Not replaced: ") + pending[i]->path);
            }
        return outcomes;
    }
    for (qsizetype i = 0; i < pending.size(); ++i)
        if (pending[i])
            if (FileResult<void> replaced = replaceTarget(*pending[i]); !replaced) {
                outcomes[i] = replaced;
                pending[i].reset();
            }
    if (afterReplace)
        afterReplace();
    QStringList folders;
    for (const auto& replaced : pending)
        if (replaced && !folders.contains(replaced->folder))
            folders.append(replaced->folder);
    for (const QString& folder : folders)
        flushFolder(folder);
    return outcomes;
}
