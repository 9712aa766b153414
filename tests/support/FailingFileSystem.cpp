#include "support/FailingFileSystem.h"

namespace testsupport {

namespace {

FileResult<void> injected(const QString& what, const QString& path)
{
    return Failure{
        FileError{FileErrorCode::failed, what + QLatin1Char(' ') + path + QStringLiteral(": injected failure")}};
}

} // namespace

void FailingFileSystem::failOn(Operation operation, const QString& pathPattern, int times, int skip)
{
    std::lock_guard guard(m_lock);
    m_rules.append({operation, QRegularExpression(pathPattern), times, skip});
}

int FailingFileSystem::failureCount() const
{
    std::lock_guard guard(m_lock);
    return m_failures;
}

bool FailingFileSystem::shouldFail(Operation operation, const QString& path)
{
    std::lock_guard guard(m_lock);
    for (Rule& rule : m_rules) {
        if (rule.operation != operation || rule.times == 0 || !rule.pattern.match(path).hasMatch())
            continue;
        if (rule.skip > 0) {
            --rule.skip;
            continue;
        }
        if (rule.times > 0)
            --rule.times;
        ++m_failures;
        return true;
    }
    return false;
}

FileResult<void> FailingFileSystem::readFile(const QString& path, qint64 maxBytes, QByteArray& data)
{
    if (shouldFail(Operation::read, path)) {
        data.clear();
        return injected(QStringLiteral("Cannot read"), path);
    }
    return m_real.readFile(path, maxBytes, data);
}

FileResult<void> FailingFileSystem::writeFileAtomically(const QString& path, QByteArrayView data)
{
    if (shouldFail(Operation::write, path))
        return injected(QStringLiteral("Cannot write"), path);
    return m_real.writeFileAtomically(path, data);
}

FileResult<void> FailingFileSystem::writeFileAtomically(const QString& path, QByteArrayView data,
                                                        const std::function<bool()>& beforeReplace,
                                                        const std::function<void()>& afterReplace,
                                                        const QString& temporaryFolder)
{
    if (shouldFail(Operation::write, path))
        return injected(QStringLiteral("Cannot write"), path);
    return m_real.writeFileAtomically(path, data, beforeReplace, afterReplace, temporaryFolder);
}

FileResult<void> FailingFileSystem::rename(const QString& from, const QString& to)
{
    if (shouldFail(Operation::rename, from))
        return injected(QStringLiteral("Cannot rename"), from);
    return m_real.rename(from, to);
}

FileResult<void> FailingFileSystem::remove(const QString& path)
{
    if (shouldFail(Operation::remove, path))
        return injected(QStringLiteral("Cannot remove"), path);
    return m_real.remove(path);
}

FileResult<void> FailingFileSystem::makeFolders(const QString& path)
{
    if (shouldFail(Operation::makeFolders, path))
        return injected(QStringLiteral("Cannot create the folder"), path);
    return m_real.makeFolders(path);
}

QList<FileEntry> FailingFileSystem::list(const QString& folder, ListDepth depth)
{
    return m_real.list(folder, depth);
}

FileStat FailingFileSystem::stat(const QString& path)
{
    return m_real.stat(path);
}

} // namespace testsupport
