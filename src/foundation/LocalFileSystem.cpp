#include "foundation/LocalFileSystem.h"

#include "foundation/AtomicFile.h"
#include "foundation/FileUtils.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

FileStat statOf(const QFileInfo& info)
{
    FileStat stat;
    stat.isLink = info.isSymLink();
    if (!info.exists())
        return stat;
    stat.kind = info.isDir() ? FileKind::folder : info.isFile() ? FileKind::file : FileKind::other;
    stat.size = stat.kind == FileKind::file ? info.size() : 0;
    return stat;
}

FileResult<void> failed(const QString& message)
{
    return Failure{FileError{FileErrorCode::failed, message}};
}

} // namespace

FileResult<void> FileSystem::writeFileAtomically(const QString& path, QByteArrayView data,
                                                 const std::function<bool()>& beforeReplace,
                                                 const std::function<void()>& afterReplace)
{
    if (beforeReplace && !beforeReplace()) {
        if (afterReplace)
            afterReplace();
        return Failure{FileError{FileErrorCode::failed, QStringLiteral("Not replaced: ") + path}};
    }
    FileResult<void> written = writeFileAtomically(path, data);
    if (afterReplace)
        afterReplace();
    return written;
}

FileResult<void> FileSystem::writeFileAtomically(const QString& path, QByteArrayView data,
                                                 const std::function<bool()>& beforeReplace,
                                                 const std::function<void()>& afterReplace, const QString&)
{
    return writeFileAtomically(path, data, beforeReplace, afterReplace);
}

QList<FileResult<void>> FileSystem::writeFilesAtomically(const QList<AtomicFileWrite>& files,
                                                         const std::function<bool()>& beforeReplace,
                                                         const std::function<void()>& afterReplace,
                                                         const QString& temporaryFolder)
{
    QList<FileResult<void>> outcomes;
    if (files.isEmpty())
        return outcomes;
    const bool replace = !beforeReplace || beforeReplace();
    for (const AtomicFileWrite& file : files)
        outcomes.append(replace ? writeFileAtomically(file.path, file.data, {}, {}, temporaryFolder)
                                : FileResult<void>(Failure{
                                    FileError{FileErrorCode::failed, QStringLiteral("Not replaced: ") + file.path}}));
    if (afterReplace)
        afterReplace();
    return outcomes;
}

std::shared_ptr<FileSystem> FileSystem::local()
{
    // Holds no state: one instance serves every user.
    static const std::shared_ptr<FileSystem> instance = std::make_shared<LocalFileSystem>();
    return instance;
}

FileResult<void> LocalFileSystem::readFile(const QString& path, qint64 maxBytes, QByteArray& data)
{
    data.clear();
    const auto tooLarge = [&] {
        data.clear();
        return Failure{FileError{FileErrorCode::tooLarge, QStringLiteral("file larger than %1 bytes").arg(maxBytes)}};
    };
    const auto broken = [&](const QFile& file) {
        data.clear();
        return failed(file.errorString());
    };
    // Only a regular file: see openRegularFile.
    const RegularFile opened = openRegularFile(QFile::encodeName(path));
    if (!opened.isOpen()) {
        if (opened.error == 0)
            return failed(QStringLiteral("not a regular file"));
        return Failure{FileError{opened.error == ENOENT ? FileErrorCode::notFound : FileErrorCode::failed,
                                 QString::fromLocal8Bit(std::strerror(opened.error))}};
    }
    const int fd = opened.fd;
    // Unbuffered: the bytes go straight from the file into the one array of the file's size.
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return failed(file.errorString());
    }
    const qint64 expected = file.size();
    if (expected > maxBytes)
        return tooLarge();
    data = QByteArray(expected, Qt::Uninitialized);
    qint64 filled = 0;
    while (filled < expected) {
        const qint64 count = file.read(data.data() + filled, expected - filled);
        if (count < 0)
            return broken(file);
        if (count == 0)
            break; // the file was cut short after its size was looked at
        filled += count;
    }
    if (filled < expected) {
        data.truncate(filled);
        return {};
    }
    // The file may have grown after its size was looked at: what follows is read as well.
    char next = 0;
    const qint64 more = file.read(&next, 1);
    if (more < 0)
        return broken(file);
    if (more == 0)
        return {};
    if (data.size() + 1 > maxBytes)
        return tooLarge();
    data.append(next);
    // At most one byte beyond the cap, so that a file growing without end cannot fill memory.
    const QByteArray rest = file.read(maxBytes - data.size() + 1);
    if (file.error() != QFileDevice::NoError)
        return broken(file);
    if (data.size() + rest.size() > maxBytes)
        return tooLarge();
    data.append(rest);
    return {};
}

FileResult<void> LocalFileSystem::writeFileAtomically(const QString& path, QByteArrayView data)
{
    if (auto written = atomicWriteFile(path, data); !written)
        return failed(written.error().message);
    return {};
}

FileResult<void> LocalFileSystem::writeFileAtomically(const QString& path, QByteArrayView data,
                                                      const std::function<bool()>& beforeReplace,
                                                      const std::function<void()>& afterReplace)
{
    return writeFileAtomically(path, data, beforeReplace, afterReplace, {});
}

FileResult<void> LocalFileSystem::writeFileAtomically(const QString& path, QByteArrayView data,
                                                      const std::function<bool()>& beforeReplace,
                                                      const std::function<void()>& afterReplace,
                                                      const QString& temporaryFolder)
{
    if (auto written = atomicWriteFile(path, data, beforeReplace, afterReplace, temporaryFolder); !written)
        return failed(written.error().message);
    return {};
}

QList<FileResult<void>> LocalFileSystem::writeFilesAtomically(const QList<AtomicFileWrite>& files,
                                                              const std::function<bool()>& beforeReplace,
                                                              const std::function<void()>& afterReplace,
                                                              const QString& temporaryFolder)
{
    QList<FileResult<void>> outcomes = atomicWriteFiles(files, beforeReplace, afterReplace, temporaryFolder);
    for (FileResult<void>& outcome : outcomes)
        if (!outcome)
            outcome = failed(outcome.error().message);
    return outcomes;
}

FileResult<void> LocalFileSystem::rename(const QString& from, const QString& to)
{
    // The system's rename: replaces `to` in one step, unlike QFile::rename.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return {};
    const int code = errno;
    return Failure{FileError{code == ENOENT ? FileErrorCode::notFound : FileErrorCode::failed,
                             QStringLiteral("Cannot rename ") + from + QStringLiteral(" to ") + to
                                 + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(code))}};
}

FileResult<void> LocalFileSystem::remove(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return {};
    if (info.isDir() && !info.isSymLink()) {
        if (QDir(path).removeRecursively())
            return {};
        return failed(QStringLiteral("Cannot remove the folder ") + path);
    }
    QFile file(path);
    if (file.remove())
        return {};
    return failed(QStringLiteral("Cannot remove ") + path + QStringLiteral(": ") + file.errorString());
}

FileResult<void> LocalFileSystem::makeFolders(const QString& path)
{
    if (QDir().mkpath(path))
        return {};
    return failed(QStringLiteral("Cannot create the folder ") + path);
}

QList<FileEntry> LocalFileSystem::list(const QString& folder, ListDepth depth)
{
    QList<FileEntry> entries;
    const QDir base(folder);
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    depth == ListDepth::everything ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext()) {
        const QString path = it.next();
        entries.append({base.relativeFilePath(path), statOf(it.fileInfo())});
    }
    return entries;
}

FileStat LocalFileSystem::stat(const QString& path)
{
    return statOf(QFileInfo(path));
}
