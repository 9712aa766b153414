#pragma once

#include "import/ocr/PageRecognizer.h"
#include "import/ocr/RecognitionProgress.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class Executor;
class SmartPDFDocumentManagerGeneric;

// Makes a scanned document searchable: the document (a PDF, or an image that becomes a page of
// its own) goes into an editable PDF model, the words of its first pages are recognised, each
// recognised page gets them as an invisible text layer, and the document comes back as PDF data.
//
// The first pages are recognised at once, each on a thread of the pool with its own engine, which
// also makes the page's image, while the caller takes their answers in page order. Each wait has
// a time limit, so a recognition that never answers costs its page's words but cannot hold up the
// import. The caller may cancel through the progress; the work then stops before the next page
// and gives nothing.
class SearchablePDFMaker
{
public:
    // At most this many pages of a document are recognised; later pages keep their content.
    static constexpr int kMaxRecognizedPages = 3;
    static constexpr std::chrono::milliseconds kDefaultTimeLimit = std::chrono::minutes(2);

    SearchablePDFMaker();

    // What recognises the pages (the engine unless set), the pool their recognitions run on (the
    // recognition pool unless set), the time limit of each page's wait and how many of
    // the first pages are recognised (kMaxRecognizedPages unless set).
    void setRecognizer(std::shared_ptr<PageRecognizer> recognizer) { m_recognizer = std::move(recognizer); }
    void setPool(Executor* pool) { m_pool = pool; }
    void setTimeLimit(std::chrono::milliseconds limit) { m_timeLimit = limit; }
    void setPageLimit(int pages) { m_pageLimit = pages; }

    // `data` of the content type `uti` as a searchable PDF; nothing when the type is neither PDF
    // nor image, the bytes do not open as one, the progress was cancelled or the model cannot be
    // written. Without a progress the maker uses one of its own. Synchronous; off the main thread
    // (the model's changes hop to the main thread and wait for it).
    std::optional<QByteArray> make(const QByteArray& data, const QString& uti,
                                   RecognitionProgress* progress = nullptr) const;

    // The recognition step on a loaded model: the text layers of its first pages. False when
    // cancelled.
    bool recognizePages(SmartPDFDocumentManagerGeneric& model, RecognitionProgress& progress) const;

private:
    std::shared_ptr<PageRecognizer> m_recognizer;
    Executor* m_pool;
    std::chrono::milliseconds m_timeLimit = kDefaultTimeLimit;
    int m_pageLimit = kMaxRecognizedPages;
};

// SearchablePDFMaker with the engine, the recognition pool and the default time limit.
std::optional<QByteArray> makeSearchablePDF(const QByteArray& data, const QString& uti,
                                            RecognitionProgress* progress = nullptr);
