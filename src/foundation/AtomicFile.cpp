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

FileResult<void> atomicWriteFile(const QString& path, QByteArrayView data, const std::function<bool()>& beforeReplace,
                                 const std::function<void()>& afterReplace, const QString& temporaryFolder)
{
    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    const QByteArray targetName = QFile::encodeName(target.absoluteFilePath());
    const QString tempFolder = temporaryFolderFor(folder, temporaryFolder);

    // A hidden ".tmp" name: file counts and folder scans that skip system files pass over it.
    QByteArray tempName;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        const QString name = tempFolder + QStringLiteral("/.") + target.fileName() + QLatin1Char('.')
                             + QString::number(::getpid()) + QLatin1Char('-')
                             + QString::number(QRandomGenerator::global()->generate64(), 36) + QStringLiteral(".tmp");
        tempName = QFile::encodeName(name);
        fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return fail(systemError(QStringLiteral("Cannot create a temporary file in ") + tempFolder, errno));
    }
    if (fd < 0)
        return fail(QStringLiteral("Cannot create a temporary file in ") + tempFolder);

    auto abandon = [&](const QString& what) -> FileResult<void> {
        const int code = errno;
        ::close(fd);
        ::unlink(tempName.constData());
        return fail(systemError(what + QLatin1Char(' ') + path, code));
    };

    struct stat existing
    {
    };
    if (::stat(targetName.constData(), &existing) == 0 && S_ISREG(existing.st_mode))
        ::fchmod(fd, existing.st_mode & 07777);

    if (!writeAll(fd, data))
        return abandon(QStringLiteral("Cannot write"));
    if (::fsync(fd) != 0)
        return abandon(QStringLiteral("Cannot flush"));
    if (::close(fd) != 0) {
        const int code = errno;
        ::unlink(tempName.constData());
        return fail(systemError(QStringLiteral("Cannot close ") + path, code));
    }
    if (beforeReplace && !beforeReplace()) {
        ::unlink(tempName.constData());
        return fail(QStringLiteral("Not replaced: ") + path);
    }
    const bool replaced = ::rename(tempName.constData(), targetName.constData()) == 0;
    const int code = errno;
    if (afterReplace)
        afterReplace();
    if (!replaced) {
        ::unlink(tempName.constData());
        return fail(systemError(QStringLiteral("Cannot replace ") + path, code));
    }
    // The rename itself must reach the disk too, or a crash can bring back the old file.
    const int dirFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return {};
}
