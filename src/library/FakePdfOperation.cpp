/*
 * Renders one sample PDF and stores it on its document through a private context, saving to the
 * parent only if the asset changed. Constructor and destructor take and give back a share of the
 * batch, so the list file's removal follows operation lifetimes, not just main().
 */
#include "library/FakePdfOperation.h"

#include "foundation/MuraLogger.h"
#include "library/QYTabrinoLibrary.h"
#include "model/DocumentSchema.h"

#include <QFile>

FakePdfOperation::FakePdfOperation(std::shared_ptr<QYTabrinoLibrary> library, std::shared_ptr<ManagedObjectContext> moc,
                                   QVariantMap pdfInfo, SampleLibrary::SamplePdfRenderer renderer,
                                   std::shared_ptr<Batch> batch)
    : m_library(std::move(library)),
      m_moc(std::move(moc)),
      m_pdfInfo(std::move(pdfInfo)),
      m_renderer(std::move(renderer)),
      m_batch(std::move(batch))
{
    // With the queueing side's own share, three operations make pending 4, so early finishers
    // cannot bring it to 0 while others are still being queued.
    ++m_batch->pending;
}

FakePdfOperation::~FakePdfOperation()
{
    // A cancelled operation leaves the list for the next opening.
    if (!m_ran)
        m_batch->incomplete = true;
    // Must follow the incomplete flag, since this release may be the last and reads it.
    release(*m_batch);
}

void FakePdfOperation::release(Batch& batch)
{
    if (--batch.pending == 0 && !batch.incomplete)
        (void)QFile::remove(batch.listFile);
}

void FakePdfOperation::main()
{
    if (isCancelled())
        return;
    attach();
    // Also reached when attach() stored nothing, so a failed rendering does not keep the list.
    m_ran = true;
}

void FakePdfOperation::attach()
{
    const std::optional<QByteArray> pdf = m_renderer ? m_renderer(m_pdfInfo) : std::nullopt;
    const QVariant id = m_pdfInfo.value(QStringLiteral("id"));
    if (!pdf || id.metaType().id() != QMetaType::QString)
        return;
    const std::shared_ptr<ManagedObjectContext> priv = m_moc->zqPrivateMOC();
    bool changed = false;
    priv->performAndWait([&] {
        auto* doc = BaseSchema::zqGetRecord<DocumentSchema>(priv.get(), id.toString());
        if (doc && !doc->zqIsDeleted())
            changed = doc->zqAssetSetSyncWithData(*pdf, QStringLiteral("fake.pdf"), QStringLiteral("application/pdf"));
    });
    if (changed && !priv->zqSaveToParent())
        MuraLogger::warning(QStringLiteral("Error saving privateMoc: the sample PDF of ") + id.toString());
}
