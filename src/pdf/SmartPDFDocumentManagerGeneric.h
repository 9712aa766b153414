#pragma once

#include "pdf/Image.h"
#include "pdf/SmartFoundContent.h"
#include "pdf/SmartPDFDocument.h"
#include "pdf/SmartPDFPage.h"
#include "pdf/SmartPDFPageMeta.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <limits>
#include <memory>
#include <optional>
#include <vector>

class UndoManager;

// Told of announced content changes and of every page the model generates.
class SmartPDFDocumentManagerDelegate
{
public:
    virtual ~SmartPDFDocumentManagerDelegate() = default;
    virtual void didChangeDocumentContent() = 0;
    // The page is complete; the delegate may still adjust it before it is handed back.
    virtual void didCreatePage(SmartPDFPage& page) = 0;
};

// Texts of the model's two notices, posted on the main thread with the document as object.
inline const QString PDFDocumentBytesChanged = QStringLiteral("SmartPDFDocumentBytesChanged");
inline const QString PDFDocumentContentChanged = QStringLiteral("SmartPDFDocumentContentChanged");

// The editable PDF model: one document plus one page meta record per page (entry i describes page
// i), undoable page operations, the document's byte size before and after editing, and notices.
//
// Page identity. A page is its page object (SmartPDFPage::Ptr, see there); a record is its id. The
// model never copies a page behind its caller's back: a page removed and put back by undo, moved,
// or inserted from another document is the same object, and its record keeps its id. Only
// regenerating a page from its record (generatePage, updateMeta, rotate, replace with force) makes
// a new page object, under the same record id.
//
// Threads. The model may be driven from a worker thread (the import's recognition step). Every
// change of the pages and the record list, every undo registration and every notice and delegate
// call runs on the main thread, the caller waiting for it; loading, adopting and writing a
// document run on the caller's thread. The main thread must therefore never wait for a thread
// that is using the model. Look-ups read without a lock and are meant for the thread that drives
// the model.
class SmartPDFDocumentManagerGeneric
{
public:
    // The platform's index of an element that is absent: beyond every page.
    static constexpr qint64 NSNotFound = std::numeric_limits<qint64>::max();

    SmartPDFDocumentManagerGeneric();
    // Loads the file; the model is made also when that fails, holding an empty document.
    explicit SmartPDFDocumentManagerGeneric(const QString& path);
    ~SmartPDFDocumentManagerGeneric();
    SmartPDFDocumentManagerGeneric(const SmartPDFDocumentManagerGeneric&) = delete;
    SmartPDFDocumentManagerGeneric& operator=(const SmartPDFDocumentManagerGeneric&) = delete;

    std::weak_ptr<SmartPDFDocumentManagerDelegate> delegate;
    SmartPDFDocument::Ptr pdfDoc;
    std::vector<SmartPDFPageMeta> pagesMeta;
    int silent = 0; // while above 0, content changes are recorded but not announced
    qint64 originalBytes = 0;
    qint64 documentBytes = 0;
    bool needsUpdateDocumentBytes = false;
    const QString id;
    UndoManager* undoManager = nullptr; // not owned; nothing means no undo
    QString pdfProducer = QStringLiteral("Pagevise.app");

    // Loading and writing (on the caller's thread).
    [[nodiscard]] bool load(const QByteArray& data);
    [[nodiscard]] bool load(const QString& path);
    // Adopts the document: clears the undo history, writes the producer, one new record per page.
    void setDocument(SmartPDFDocument::Ptr document);
    // Adopts a document read elsewhere from `bytes` bytes, as load() does with what it read.
    void adopt(SmartPDFDocument::Ptr document, qint64 bytes);
    // Undoable replacement of the whole document by other bytes; unreadable bytes change nothing.
    // The records are rebuilt for the new pages as setDocument() does, so that there is one record
    // per page; undo replaces the document again by its previous bytes, by the same rule.
    void replaceDocument(const QByteArray& data);
    // The document as PDF bytes with Producer and Creator set to `pdfProducer`; PDF/A-2b when asked.
    std::optional<QByteArray> dataRepresentation(bool forcePDFA = false);
    std::optional<QByteArray> data(bool pdfa) { return dataRepresentation(pdfa); }

    // Byte bookkeeping and notices.
    void setDocumentBytes(qint64 count);
    void updateDocumentBytes();
    void didChangeDocument();
    // Returns once the main thread has run what was queued before.
    void wait();

    // Look-ups.
    SmartPDFPage::Ptr page(qint64 index) const;
    std::optional<SmartPDFPageMeta> meta(qint64 index) const;
    std::optional<SmartPDFPageMeta> meta(const QString& id) const;
    qint64 pageIndex(const QString& id) const;

    // Single pages.
    void replace(qint64 index, SmartPDFPage::Ptr page, const SmartPDFPageMeta& meta, bool force);
    void _insert(SmartPDFPage::Ptr page, qint64 index, SmartPDFPageMeta meta);
    void _remove(qint64 index);
    void remove(qint64 index) { _remove(index); }
    void remove(const SmartPDFPage::Ptr& page);
    QString insert(SmartPDFPage::Ptr page, qint64 index, SmartPDFPageMeta meta);
    QString append(SmartPDFPage::Ptr page);
    QString insert(const Image& image, qint64 index, SmartPDFPageMeta meta);
    QString append(const Image& image, SmartPDFPageMeta meta);

    // Several pages, each operation one undo step.
    QStringList insert(const SmartPDFDocument& document, qint64 index);
    QStringList append(const SmartPDFDocument& document) { return insert(document, -1); }
    void move(const std::vector<qint64>& indices, qint64 target);
    void rotate(qint64 index, bool left);

    // Page generation, without undo of its own.
    SmartPDFPage::Ptr generatePage(const SmartPDFPageMeta& meta);
    SmartPDFPage::Ptr createPage(const SmartPDFPageMeta& meta) { return generatePage(meta); }
    void updateMeta(const SmartPDFPageMeta& meta, bool force);

    // Summaries.
    SmartFoundDocument foundDocument() const;
    QVariantMap debugInfo() const;

private:
    void notifyContentChanged();
    void registerUndo(std::function<void(SmartPDFDocumentManagerGeneric&)> step);
    std::vector<SmartPDFPageMeta> metasFor(const SmartPDFDocument& document) const;
    std::optional<Image> sidecarImage(const SmartPDFPage& page);
    SmartPDFPage::Ptr pageFromOriginal(const SmartPDFPageMeta& meta);

    // Undo steps hold this, so that a step outliving the model does nothing.
    std::shared_ptr<SmartPDFDocumentManagerGeneric*> m_self;
};
