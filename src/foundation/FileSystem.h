#pragma once

#include "foundation/AtomicFile.h"
#include "foundation/FileError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>

#include <memory>

enum class FileKind { missing, file, folder, other };

// What a path names; `kind` and `size` are those of a link's target, `isLink` says it was a link.
struct FileStat
{
    FileKind kind = FileKind::missing;
    bool isLink = false;
    qint64 size = 0;

    bool exists() const { return kind != FileKind::missing; }
    bool isFile() const { return kind == FileKind::file; }
    bool isFolder() const { return kind == FileKind::folder; }
};

// One entry of a listing: its path relative to the folder listed ("1/0.dat" in a deep listing).
struct FileEntry
{
    QString name;
    FileStat stat;
};

enum class ListDepth { children, everything };

// Every file operation on a library package and the engine's own files goes through one of these,
// so that tests can make a chosen operation fail and check that nothing is lost. Implementations
// may be used from several threads at once.
class FileSystem
{
public:
    virtual ~FileSystem() = default;

    // The whole file, at most `maxBytes` of it (a larger file is refused with tooLarge, so that a
    // damaged package cannot exhaust memory).
    virtual FileResult<void> readFile(const QString& path, qint64 maxBytes, QByteArray& data) = 0;
    // Replaces the file so that readers and a crash see the old or the complete new bytes: a
    // temporary file in the same folder, flushed, renamed over the target. The folder must exist.
    virtual FileResult<void> writeFileAtomically(const QString& path, QByteArrayView data) = 0;
    // The same, with `beforeReplace` asked right before the new bytes replace the target (false:
    // nothing is written, a failure) and `afterReplace` called after it, also when it failed; the
    // local file system writes and flushes the bytes before it asks. This default asks first.
    virtual FileResult<void> writeFileAtomically(const QString& path, QByteArrayView data,
                                                 const std::function<bool()>& beforeReplace,
                                                 const std::function<void()>& afterReplace);
    // The same, with the temporary file in `temporaryFolder` where the file system allows it (a
    // folder outside the synced package). This default writes it beside the target.
    virtual FileResult<void> writeFileAtomically(const QString& path, QByteArrayView data,
                                                 const std::function<bool()>& beforeReplace,
                                                 const std::function<void()>& afterReplace,
                                                 const QString& temporaryFolder);
    // Several files replaced as above, `beforeReplace` asked once before the first replaces its
    // target and `afterReplace` called once after the last; the local file system flushes them to
    // disk together. Outcomes in the order of `files`. This default writes one after the other.
    virtual QList<FileResult<void>> writeFilesAtomically(const QList<AtomicFileWrite>& files,
                                                         const std::function<bool()>& beforeReplace,
                                                         const std::function<void()>& afterReplace,
                                                         const QString& temporaryFolder);
    virtual FileResult<void> rename(const QString& from, const QString& to) = 0;
    // Removes a file or link; a folder with everything in it. A path that is not there is ok.
    virtual FileResult<void> remove(const QString& path) = 0;
    // Creates the folder and the missing folders above it; ok when it exists.
    virtual FileResult<void> makeFolders(const QString& path) = 0;
    // The entries of a folder, hidden ones included; an everything-listing also gives the entries
    // of sub-folders, never entering a linked folder. Empty when the folder cannot be read.
    virtual QList<FileEntry> list(const QString& folder, ListDepth depth) = 0;
    virtual FileStat stat(const QString& path) = 0;

    // The computer's file system.
    static std::shared_ptr<FileSystem> local();
};
