#pragma once

#include "app/ShellImport.h"

#include <memory>

class ImportBatchEnd;
class QYImport;
class QYImportSession;
using QYImportSessionPtr = std::shared_ptr<QYImportSession>;

// The shell's requests handed to the import module of the open library: each request becomes a
// batch (a session) with the options the request carries. Main thread.
class LibraryImport : public ShellImport
{
public:
    explicit LibraryImport(std::shared_ptr<QYImport> module) : m_module(std::move(module)) {}
    // The requests to a library's import module; nullptr when it has none.
    static std::unique_ptr<ShellImport> of(const std::shared_ptr<QYImport>& module);

    int importUrls(const QList<QUrl>& urls, const ImportSessionOptions& session) override;
    int importUrl(const QUrl& url, const ImportSessionOptions& session) override;
    int importData(const QByteArray& data, const QString& uti, const ImportSessionOptions& session) override;
    int importJson(const QVariant& records, const ImportSessionOptions& session) override;

private:
    void release(const ImportSessionOptions& session);
    // The end of a batch: the module's notification, and before it the session's `finished`.
    std::shared_ptr<ImportBatchEnd> batchEnd(const QYImportSessionPtr& batch, const ImportSessionOptions& session);

    std::shared_ptr<QYImport> m_module;
};
