/*
 * Covers the life of the model's document: taking one in, swapping it as a whole, writing it out
 * and telling others about changes. Both load functions end in adopt(), which goes through
 * setDocument() and then records the byte size. Page list and record list are exchanged together
 * inside one main-thread block, so main-thread code meets them only as a matching pair. Page edits
 * end in didChangeDocument(), which marks the size as stale; updateDocumentBytes() measures it
 * later on demand.
 */
#include "pdf/SmartPDFDocumentManagerGeneric.h"

#include "pdf/ImageEncoding.h"
#include "pdf/PdfAConformance.h"

#include "foundation/MainThread.h"
#include "foundation/MuraLogger.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UndoManager.h"

#include <QFile>
#include <QUuid>

SmartPDFDocumentManagerGeneric::SmartPDFDocumentManagerGeneric()
    : pdfDoc(std::make_shared<SmartPDFDocument>()),
      id(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()),
      m_self(std::make_shared<SmartPDFDocumentManagerGeneric*>(this))
{
}

SmartPDFDocumentManagerGeneric::SmartPDFDocumentManagerGeneric(const QString& path) : SmartPDFDocumentManagerGeneric()
{
    (void)load(path); // a model that could not load holds the empty document
}

SmartPDFDocumentManagerGeneric::~SmartPDFDocumentManagerGeneric() = default;

// The bytes are parsed before anything is touched, so unreadable data returns false and leaves the
// present document, records and undo history in place.
bool SmartPDFDocumentManagerGeneric::load(const QByteArray& data)
{
    SmartPDFDocument::Ptr document = SmartPDFDocument::fromData(data);
    if (!document)
        return false;
    adopt(std::move(document), data.size());
    return true;
}

void SmartPDFDocumentManagerGeneric::adopt(SmartPDFDocument::Ptr document, qint64 bytes)
{
    if (!document)
        return;
    originalBytes = bytes;
    // The document goes in first: the notice of setDocumentBytes() carries pdfDoc as its object,
    // which must be the new document by then.
    setDocument(std::move(document));
    setDocumentBytes(originalBytes);
}

bool SmartPDFDocumentManagerGeneric::load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        MuraLogger::warning(QStringLiteral("Error loading document from ") + path);
        return false;
    }
    return load(file.readAll());
}

std::vector<SmartPDFPageMeta> SmartPDFDocumentManagerGeneric::metasFor(const SmartPDFDocument& document) const
{
    std::vector<SmartPDFPageMeta> metas;
    metas.reserve(static_cast<size_t>(document.pageCount()));
    // A page that cannot be had still gets a record, since entry i must keep describing page i.
    for (int i = 0; i < document.pageCount(); ++i) {
        SmartPDFPageMeta meta;
        meta.fresh = false;
        if (SmartPDFPage::Ptr page = document.page(i)) {
            meta.originalPage = page;
            meta.originalAnnotations = page->annotations();
            meta.originalPageRotation = page->rotation();
            meta.recordOriginalPageHasTextLater();
        }
        metas.push_back(std::move(meta));
    }
    return metas;
}

void SmartPDFDocumentManagerGeneric::setDocument(SmartPDFDocument::Ptr document)
{
    if (!document)
        return;
    document->setProducer(pdfProducer);
    std::vector<SmartPDFPageMeta> metas = metasFor(*document);
    zqRunOnMainSync([&] {
        // Recorded steps address pages by index and would hit the wrong pages of another document.
        if (undoManager)
            undoManager->removeAllActions();
        pdfDoc = std::move(document);
        pagesMeta = std::move(metas);
    });
}

void SmartPDFDocumentManagerGeneric::replaceDocument(const QByteArray& data)
{
    SmartPDFDocument::Ptr document = SmartPDFDocument::fromData(data);
    if (!document)
        return;
    originalBytes = data.size();
    // The old bytes are taken before the swap. If they cannot be written, the replacement still
    // happens, but no undo step is registered.
    const std::optional<QByteArray> previous = pdfDoc->dataRepresentation();
    document->setProducer(pdfProducer);
    std::vector<SmartPDFPageMeta> metas = metasFor(*document);
    zqRunOnMainSync([&] {
        if (previous)
            registerUndo([bytes = *previous](SmartPDFDocumentManagerGeneric& model) { model.replaceDocument(bytes); });
        pdfDoc = std::move(document);
        pagesMeta = std::move(metas);
    });
    setDocumentBytes(originalBytes);
}

std::optional<QByteArray> SmartPDFDocumentManagerGeneric::dataRepresentation(bool forcePDFA)
{
    pdfDoc->setProducer(pdfProducer);
    pdfDoc->setCreator(pdfProducer);
    std::optional<QByteArray> data = pdfDoc->dataRepresentation();
    if (!data || !forcePDFA)
        return data;
    // The conversion works on the finished bytes and leaves pdfDoc as it is.
    return PdfAConformance::apply(*data);
}

void SmartPDFDocumentManagerGeneric::setDocumentBytes(qint64 count)
{
    // Cleared even if the count turns out equal; only a changed count is posted.
    needsUpdateDocumentBytes = false;
    MuraLogger::verbose(QStringLiteral("setDocumentBytes ") + formattedByteCount(count));
    if (count == documentBytes)
        return;
    documentBytes = count;
    zqRunOnMainSync([&] {
        MuraLogger::verbose(QStringLiteral("notify setDocumentBytes ") + formattedByteCount(count));
        NotificationCenter::defaultCenter().post(PDFDocumentBytesChanged, pdfDoc.get());
    });
}

void SmartPDFDocumentManagerGeneric::updateDocumentBytes()
{
    if (!needsUpdateDocumentBytes)
        return;
    zqRunOnMainSync([&] {
        // Asked again on the main thread, because another call may have done the work while this
        // one waited. If writing fails the flag stays set, and the next call tries again.
        if (!needsUpdateDocumentBytes)
            return;
        if (const std::optional<QByteArray> data = dataRepresentation(false))
            setDocumentBytes(data->size());
    });
}

void SmartPDFDocumentManagerGeneric::didChangeDocument()
{
    // Set also while silent, so the size is measured anew even if no notice goes out.
    needsUpdateDocumentBytes = true;
    if (silent > 0) {
        MuraLogger::verbose(QStringLiteral("Did change document (silently)"));
        return;
    }
    MuraLogger::verbose(QStringLiteral("Did change document (will notify!)"));
    zqRunOnMainSync([&] { notifyContentChanged(); });
}

void SmartPDFDocumentManagerGeneric::notifyContentChanged()
{
    if (auto d = delegate.lock())
        d->didChangeDocumentContent();
    NotificationCenter::defaultCenter().post(PDFDocumentContentChanged, pdfDoc.get());
}

void SmartPDFDocumentManagerGeneric::wait()
{
    zqRunOnMainSync([] { MuraLogger::verbose(QStringLiteral("Wait until PDF manipulations are done")); });
}

void SmartPDFDocumentManagerGeneric::registerUndo(std::function<void(SmartPDFDocumentManagerGeneric&)> step)
{
    if (!undoManager)
        return;
    undoManager->registerUndo([self = std::weak_ptr(m_self), step = std::move(step)] {
        if (auto model = self.lock())
            step(**model);
    });
}
