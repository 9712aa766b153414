#include "detail/PdfPageCache.h"

#include "foundation/MainThread.h"

#include <QPointer>

#include <cmath>
#include <utility>

PdfPageCache::PdfPageCache(FoundSource foundSource, QObject* parent)
    : QObject(parent), m_foundSource(std::move(foundSource)), m_self(std::make_shared<PdfPageCache*>(this))
{
}

PdfPageCache::~PdfPageCache()
{
    m_self.reset();
    m_worker.cancelAllOperations();
    m_worker.waitUntilAllOperationsAreFinished();
}

void PdfPageCache::setDocument(const SmartPDFDocument::Ptr& document)
{
    if (document == m_document)
        return;
    m_document = document;
    invalidateAll();
}

void PdfPageCache::invalidateAll()
{
    ++m_generation;
    m_images.clear();
    m_pendingImages.clear();
    m_overlays.clear();
    m_pendingOverlays.clear();
}

void PdfPageCache::invalidatePage(int page)
{
    const SmartPDFPage::Ptr pdfPage = m_document ? m_document->page(page) : nullptr;
    if (!pdfPage)
        return;
    // A new generation drops every result on its way; the other pages' kept results stay.
    ++m_generation;
    m_images.removeIf([&](const auto& item) { return item.key().page == pdfPage.get(); });
    m_pendingImages.clear();
    m_overlays.remove(pdfPage.get());
    m_pendingOverlays.clear();
}

void PdfPageCache::prune()
{
    if (!m_document) {
        invalidateAll();
        return;
    }
    const auto gone = [this](const SmartPDFPage::Ptr& page) { return m_document->index(page) < 0; };
    m_images.removeIf([&](const auto& item) { return gone(item.value().page); });
    m_overlays.removeIf([&](const auto& item) { return gone(item.value().page); });
}

QImage PdfPageCache::image(int page, double scale)
{
    if (!m_document || page < 0 || page >= m_document->pageCount() || !(scale > 0))
        return {};
    const SmartPDFPage::Ptr pdfPage = m_document->page(page);
    const ImageKey key{pdfPage.get(), static_cast<int>(std::lround(scale * 1000))};
    const auto found = m_images.constFind(key);
    if (found != m_images.constEnd())
        return found->image;
    if (m_pendingImages.contains(key))
        return {};
    m_pendingImages.insert(key, pdfPage);
    const quint64 generation = m_generation;
    const std::weak_ptr<PdfPageCache*> self = m_self;
    m_worker.addOperation([pdfPage, key, generation, self] {
        QImage image;
        if (pdfPage) {
            const QSizeF size = pdfPage->drawnSize() * (key.scaleMillis / 1000.0);
            auto rendered = pdfPage->renderBitmap(std::max(1, static_cast<int>(std::lround(size.width()))),
                                                  std::max(1, static_cast<int>(std::lround(size.height()))));
            if (rendered.ok())
                image = std::move(rendered.value());
        }
        const std::shared_ptr<PdfPageCache*> alive = self.lock();
        if (!alive)
            return;
        zqRunOnMainAsync(*alive, [self, key, generation, image] {
            const std::shared_ptr<PdfPageCache*> cache = self.lock();
            if (!cache || (*cache)->m_generation != generation)
                return;
            const SmartPDFPage::Ptr page = (*cache)->m_pendingImages.take(key);
            const int index = (*cache)->m_document ? (*cache)->m_document->index(page) : -1;
            if (!page || index < 0)
                return; // edited away while it was drawn
            (*cache)->m_images.insert(key, Image{page, image});
            emit(*cache)->imageReady(index);
        });
    });
    return {};
}

std::optional<QList<FoundOverlay>> PdfPageCache::overlays(int page)
{
    if (!m_document || page < 0 || page >= m_document->pageCount())
        return std::nullopt;
    if (page >= kFoundPageCount)
        return QList<FoundOverlay>();
    const SmartPDFPage::Ptr pdfPage = m_document->page(page);
    const auto found = m_overlays.constFind(pdfPage.get());
    if (found != m_overlays.constEnd())
        return found->overlays;
    if (m_pendingOverlays.contains(pdfPage.get()) || !m_foundSource)
        return std::nullopt;
    m_pendingOverlays.insert(pdfPage.get(), pdfPage);
    const quint64 generation = m_generation;
    const std::weak_ptr<PdfPageCache*> self = m_self;
    const FoundSource source = m_foundSource;
    m_worker.addOperation([pdfPage, page, generation, self, source] {
        const QList<FoundOverlay> result =
            pdfPage ? FoundOverlays::fromAnswer(source(pdfPage), page) : QList<FoundOverlay>();
        const std::shared_ptr<PdfPageCache*> alive = self.lock();
        if (!alive)
            return;
        zqRunOnMainAsync(*alive, [self, pdfPage, generation, result] {
            const std::shared_ptr<PdfPageCache*> cache = self.lock();
            if (!cache || (*cache)->m_generation != generation)
                return;
            (*cache)->m_pendingOverlays.remove(pdfPage.get());
            const int index = (*cache)->m_document ? (*cache)->m_document->index(pdfPage) : -1;
            if (index < 0)
                return; // edited away while it was looked at
            (*cache)->m_overlays.insert(pdfPage.get(), Found{pdfPage, result});
            emit(*cache)->overlaysReady(index);
        });
    });
    return std::nullopt;
}

void PdfPageCache::waitForWorker()
{
    m_worker.waitUntilAllOperationsAreFinished();
}
