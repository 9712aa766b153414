#pragma once

#include "foundation/FileSystem.h"

// The file system of this computer, over the atomic-write helper.
class LocalFileSystem : public FileSystem
{
public:
    FileStatus readFile(const QString& path, qint64 maxBytes, QByteArray& data) override;
    FileStatus writeFileAtomically(const QString& path, QByteArrayView data) override;
    FileStatus writeFileAtomically(const QString& path, QByteArrayView data, const std::function<bool()>& beforeReplace,
                                   const std::function<void()>& afterReplace) override;
    FileStatus writeFileAtomically(const QString& path, QByteArrayView data, const std::function<bool()>& beforeReplace,
                                   const std::function<void()>& afterReplace, const QString& temporaryFolder) override;
    FileStatus rename(const QString& from, const QString& to) override;
    FileStatus remove(const QString& path) override;
    FileStatus makeFolders(const QString& path) override;
    QList<FileEntry> list(const QString& folder, ListDepth depth) override;
    FileStat stat(const QString& path) override;
};
