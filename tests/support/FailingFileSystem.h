#pragma once

#include "foundation/LocalFileSystem.h"

#include <QList>
#include <QRegularExpression>

#include <mutex>

namespace testsupport {

// The computer's file system, except that chosen operations on chosen paths fail as the system
// would fail them (nothing is written, renamed, removed or read). Safe to use from several threads.
class FailingFileSystem : public FileSystem
{
public:
    enum class Operation { read, write, rename, remove, makeFolders };

    // Fails `times` operations of this kind on paths matching `pathPattern` (a regular
    // expression searched in the path; for a rename the source path), after letting `skip` of
    // them pass. `times` < 0: fails every one from then on.
    void failOn(Operation operation, const QString& pathPattern, int times = 1, int skip = 0);
    // How many operations were made to fail so far.
    int failureCount() const;

    FileResult<void> readFile(const QString& path, qint64 maxBytes, QByteArray& data) override;
    FileResult<void> writeFileAtomically(const QString& path, QByteArrayView data) override;
    // A failing write fails before its temporary file is made.
    FileResult<void> writeFileAtomically(const QString& path, QByteArrayView data,
                                         const std::function<bool()>& beforeReplace,
                                         const std::function<void()>& afterReplace,
                                         const QString& temporaryFolder) override;
    FileResult<void> rename(const QString& from, const QString& to) override;
    FileResult<void> remove(const QString& path) override;
    FileResult<void> makeFolders(const QString& path) override;
    QList<FileEntry> list(const QString& folder, ListDepth depth) override;
    FileStat stat(const QString& path) override;

private:
    struct Rule
    {
        Operation operation;
        QRegularExpression pattern;
        int times;
        int skip;
    };
    // True when a rule makes the call fail.
    bool shouldFail(Operation operation, const QString& path);

    LocalFileSystem m_real;
    mutable std::mutex m_lock;
    QList<Rule> m_rules;
    int m_failures = 0;
};

} // namespace testsupport
