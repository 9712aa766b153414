#pragma once

#include "foundation/Operation.h"
#include "library/SampleLibrary.h"

#include <QVariantMap>

#include <atomic>
#include <memory>

class QYTabrinoLibrary;
class ManagedObjectContext;

// Renders one invoice of a sample library's list and attaches the PDF, as "fake.pdf", to the
// document the invoice names. Runs on the library's import queue; the last operation of a list
// deletes the list file, so a library closed before its PDFs are made gets them next time.
class FakePdfOperation : public Operation
{
public:
    // The operations of one list. The queueing side holds one share until it has queued them all.
    struct Batch
    {
        QString listFile;
        std::atomic<int> pending{1};
        std::atomic<bool> incomplete{false};
    };
    // Gives up one share; the last one deletes the list unless an operation did not run.
    static void release(Batch& batch);

    FakePdfOperation(std::shared_ptr<QYTabrinoLibrary> library, std::shared_ptr<ManagedObjectContext> moc,
                     QVariantMap pdfInfo, SampleLibrary::SamplePdfRenderer renderer, std::shared_ptr<Batch> batch);
    ~FakePdfOperation() override;

protected:
    void main() override;

private:
    void attach();

    const std::shared_ptr<QYTabrinoLibrary> m_library; // kept open until the PDF is stored
    const std::shared_ptr<ManagedObjectContext> m_moc;
    const QVariantMap m_pdfInfo;
    const SampleLibrary::SamplePdfRenderer m_renderer;
    const std::shared_ptr<Batch> m_batch;
    bool m_ran = false;
};
