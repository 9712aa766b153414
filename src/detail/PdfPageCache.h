#pragma once

#include "detail/FoundOverlays.h"
#include "foundation/OperationQueue.h"
#include "pdf/SmartPDFDocument.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

// The page images and found values of the shown PDF, made on a worker thread and kept per page
// (images per page and scale), so that painting and hovering only read what is there. The one
// worker keeps the engine's calls on one document in order. Results of a document that is no
// longer shown are dropped.
//
// Edits and the worker. The page actions edit the shown document on the main thread while the
// worker draws. The worker never reads the document: each job takes the page object it is for,
// and a page object does not change once it is in a document (an edit puts a new object in its
// place; undo puts the old one back), while its file's parsers are used under that file's lock.
// Results are kept by page object, not by position, so an edited page is never shown with the
// image or values of the page that stood there before, whenever the edit is noticed.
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
    // Forgets what was made of one page or of all.
    void invalidatePage(int page);
    void invalidateAll();
    // Forgets what was made of pages that are no longer in the document (after an edit).
    void prune();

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
        const SmartPDFPage* page;
        int scaleMillis;
        bool operator==(const ImageKey&) const = default;
    };
    friend size_t qHash(const ImageKey& key, size_t seed) { return qHashMulti(seed, key.page, key.scaleMillis); }
    // The entries hold their page, so that no other page can take its address while it is kept.
    struct Image
    {
        SmartPDFPage::Ptr page;
        QImage image;
    };
    struct Found
    {
        SmartPDFPage::Ptr page;
        QList<FoundOverlay> overlays;
    };

    FoundSource m_foundSource;
    SmartPDFDocument::Ptr m_document;
    quint64 m_generation = 0;
    QHash<ImageKey, Image> m_images;
    QHash<ImageKey, SmartPDFPage::Ptr> m_pendingImages;
    QHash<const SmartPDFPage*, Found> m_overlays;
    QHash<const SmartPDFPage*, SmartPDFPage::Ptr> m_pendingOverlays;
    OperationQueue m_worker{QStringLiteral("page images"), 1, Executor::rendering()};
    std::shared_ptr<PdfPageCache*> m_self; // lets late results find out that the cache is gone
};
