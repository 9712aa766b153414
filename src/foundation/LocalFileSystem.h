#pragma once

#include "foundation/FileSystem.h"

// The file system of this computer, over the atomic-write helper.
class LocalFileSystem : public FileSystem
{
public:
    FileResult<void> readFile(const QString& path, qint64 maxBytes, QByteArray& data) override;
    FileResult<void> writeFileAtomically(const QString& path, QByteArrayView data) override;
    FileResult<void> writeFileAtomically(const QString& path, QByteArrayView data,
                                         const std::function<bool()>& beforeReplace,
                                         const std::function<void()>& afterReplace) override;
    FileResult<void> writeFileAtomically(const QString& path, QByteArrayView data,
                                         const std::function<bool()>& beforeReplace,
                                         const std::function<void()>& afterReplace,
                                         const QString& temporaryFolder) override;
    QList<FileResult<void>> writeFilesAtomically(const QList<AtomicFileWrite>& files,
                                                 const std::function<bool()>& beforeReplace,
                                                 const std::function<void()>& afterReplace,
                                                 const QString& temporaryFolder) override;
    FileResult<void> rename(const QString& from, const QString& to) override;
    FileResult<void> remove(const QString& path) override;
    FileResult<void> makeFolders(const QString& path) override;
    QList<FileEntry> list(const QString& folder, ListDepth depth) override;
    FileStat stat(const QString& path) override;
};
