#pragma once

#include "app/ShellImport.h"

#include "library/LibraryModules.h"

#include "foundation/OperationQueue.h"

#include <memory>

// The import of the open library as far as the shell needs it until the import subsystem takes its
// place: PDF files (and folders of them) and PDF data become documents whose file is stored in the
// package; other kinds are refused with a logged reason. Files are read on the "import" queue,
// records made on the main thread.
class PdfImportModule : public LibraryImportModule, public ShellImport
{
public:
    PdfImportModule();
    ~PdfImportModule() override;

    // --- LibraryImportModule ---
    void setLibrary(const std::shared_ptr<QYTabrinoLibrary>& library) override;
    OperationQueue* importQueue() override { return &m_queue; }
    void configure() override;
    void addImportWithData(const QByteArray& data, const QString& uti) override;

    // --- ShellImport ---
    int importUrls(const QList<QUrl>& urls, const ImportSessionOptions& session) override;
    int importData(const QByteArray& data, const QString& uti, const ImportSessionOptions& session) override;
    int importJson(const QVariant& records, const ImportSessionOptions& session) override;

    static constexpr qint64 kMaxFileBytes = 512ll * 1024 * 1024;

private:
    void queuePdf(const QString& path, const ImportSessionOptions& session);
    void createDocument(const QByteArray& pdf, const QString& fileName, const QString& notes);

    std::weak_ptr<QYTabrinoLibrary> m_library;
    OperationQueue m_queue;
};
