#pragma once

#include "detail/FoundOverlays.h"
#include "pdf/SmartPDFDocument.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <optional>

// The page images and found values of the shown PDF, made on a worker thread and kept per page
// (images per page and scale), so that painting and hovering only read what is there. The one
// worker keeps the engine's calls on one document in order. Results of a document that is no
// longer shown are dropped.
class PdfPageCache : public QObject
{
    Q_OBJECT
public:
    // The feature script's answer for one page; runs on the worker.
    using FoundSource = std::function<std::optional<QVariantMap>(const SmartPDFPage::Ptr& page)>;
    // Found values are looked for on the first pages only.
    static constexpr int kFoundPageCount = 3;

    explicit PdfPageCache(FoundSource foundSource, QObject* parent = nullptr);
    ~PdfPageCache() override;

    void setDocument(const SmartPDFDocument::Ptr& document);
    const SmartPDFDocument::Ptr& document() const { return m_document; }
    // Forgets what was made of one page (after it was rotated or replaced) or of all.
    void invalidatePage(int page);
    void invalidateAll();

    // The image of the page at `scale` (pixels per point), or a null image while it is being made.
    QImage image(int page, double scale);
    // The found values of the page, or nothing while they are being looked for.
    std::optional<QList<FoundOverlay>> overlays(int page);

    // Waits until the worker is idle; for tests and teardown.
    void waitForWorker();

signals:
    void imageReady(int page);
    void overlaysReady(int page);

private:
    struct ImageKey
    {
        int page;
        int scaleMillis;
        bool operator==(const ImageKey&) const = default;
    };
    friend size_t qHash(const ImageKey& key, size_t seed) { return qHashMulti(seed, key.page, key.scaleMillis); }

    FoundSource m_foundSource;
    SmartPDFDocument::Ptr m_document;
    quint64 m_generation = 0;
    QHash<ImageKey, QImage> m_images;
    QSet<ImageKey> m_pendingImages;
    QHash<int, QList<FoundOverlay>> m_overlays;
    QSet<int> m_pendingOverlays;
    QThreadPool m_worker;
    std::shared_ptr<PdfPageCache*> m_self; // lets late results find out that the cache is gone
};
