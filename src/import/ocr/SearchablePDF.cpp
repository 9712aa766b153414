/*
 * Passes a PDF or an image through an editable page model and gives it back as PDF data with the
 * recognised words added. `make` fills the model, either from the PDF or with one page per decoded
 * image, and `recognizePages` then walks it twice: once to start the recognitions, once to collect
 * their answers in the same order and replace the pages. The progress's cancel flag is shared with
 * the tasks and checked between steps. A cancelled walk may leave the model partly changed, so
 * `make` then returns nothing.
 */
#include "import/ocr/SearchablePDF.h"

#include "foundation/Executor.h"
#include "import/ocr/PageImageMaker.h"
#include "import/ocr/RecognitionTask.h"
#include "import/ocr/ScanImages.h"

#include "pdf/SmartPDFDocumentManagerGeneric.h"

#include "foundation/ContentTypes.h"
#include "foundation/MuraLogger.h"

namespace {

const QString kPdfType = QStringLiteral("com.adobe.pdf");

bool isImageType(const QString& uti)
{
    // The general image type is matched by name and the specific ones through their MIME type;
    // whether the bytes can really be read is left to ScanImages.
    return uti == QLatin1String("public.image") || mimeForUTI(uti).startsWith(QLatin1String("image/"));
}

// A page of the walk: its record as the walk began, and the recognition under way for it.
struct PageWork
{
    SmartPDFPageMeta record;
    std::shared_ptr<RecognitionTask> task; // none: the page has no image to recognise
};

} // namespace

SearchablePDFMaker::SearchablePDFMaker() : m_recognizer(PageRecognizer::engine()), m_pool(&Executor::recognition())
{
}

std::optional<QByteArray> SearchablePDFMaker::make(const QByteArray& data, const QString& uti,
                                                   RecognitionProgress* progress) const
{
    SmartPDFDocumentManagerGeneric model;
    RecognitionProgress ownProgress;
    RecognitionProgress& used = progress ? *progress : ownProgress;

    if (uti == kPdfType) {
        SmartPDFDocument::Ptr document = SmartPDFDocument::fromData(data);
        if (!document)
            return std::nullopt;
        model.originalBytes = data.size();
        model.setDocument(document);
        model.setDocumentBytes(data.size());
    } else if (isImageType(uti)) {
        const QList<Image> images = ScanImages::read(data);
        if (images.isEmpty())
            return std::nullopt;
        for (const Image& image : images)
            model.insert(image, -1, SmartPDFPageMeta());
    } else {
        return std::nullopt;
    }

    if (!recognizePages(model, used))
        return std::nullopt;
    return model.data(false);
}

bool SearchablePDFMaker::recognizePages(SmartPDFDocumentManagerGeneric& model, RecognitionProgress& progress) const
{
    // A copy, because the replacements below change the model while the walk still needs the
    // records as they were.
    const std::vector<SmartPDFPageMeta> records = model.pagesMeta;
    // Each page is worth 100 units, so the third finished page of ten sets 300 of 1000.
    progress.setTotalUnitCount(100 * qint64(records.size()));
    qint64 processed = 0;
    const auto countProcessed = [&] { progress.setCompletedUnitCount(100 * ++processed); };
    const auto stopAll = [](const QList<PageWork>& work) {
        for (const PageWork& page : work)
            if (page.task)
                page.task->cancel();
    };

    // The pages to recognise, all started at once; each page's image is made on the thread that
    // recognises it.
    QList<PageWork> work;
    for (const SmartPDFPageMeta& record : records) {
        if (progress.isCancelled()) {
            stopAll(work);
            return false;
        }
        // Tested before the limit, so a record without a page in the model does not use up one of
        // the places.
        if (model.pageIndex(record.id) == SmartPDFDocumentManagerGeneric::NSNotFound)
            continue;
        if (work.size() >= m_pageLimit)
            continue;
        std::optional<PageImageMaker> maker = PageImageMaker::forRecord(record);
        if (!maker)
            MuraLogger::warning(QStringLiteral("#ocr No matching original found!"));
        // A page without a maker still takes a place, with no task, and is only counted in the
        // second loop. The lambda owns its maker because it runs later, on the pool's thread.
        work.append(PageWork{record, maker
                                         ? RecognitionTask::start([maker = std::move(*maker)] { return maker.make(); },
                                                                  m_recognizer, m_pool, progress.cancelFlag())
                                         : nullptr});
    }

    // Their answers, in page order. A cancel that came while waiting for a page stops before
    // that page is given its text layer: the work gives nothing anyway.
    for (const PageWork& page : work) {
        if (progress.isCancelled()) {
            stopAll(work);
            return false;
        }
        if (!page.task) {
            countProcessed();
            continue;
        }
        // The limit starts anew with each wait, so three pages at two minutes can take about six
        // minutes at worst.
        const RecognitionTask::Outcome outcome = page.task->wait(m_timeLimit);
        if (progress.isCancelled()) {
            stopAll(work);
            return false;
        }
        SmartPDFPageMeta updated = page.record;
        // Empty after an error or a time-out; the page is then still rebuilt, just without
        // recognised words.
        updated.foundPage = outcome.page;
        updated.textRotation = updated.rotation + updated.originalPageRotation;
        SmartPDFPage::Ptr generated = model.createPage(updated);
        if (!generated) {
            countProcessed();
            continue;
        }
        // The index is looked up by id right before its use, not kept from the first loop across
        // the waits.
        model.replace(model.pageIndex(updated.id), generated, updated, true);
        countProcessed();
    }
    return true;
}

std::optional<QByteArray> makeSearchablePDF(const QByteArray& data, const QString& uti, RecognitionProgress* progress)
{
    return SearchablePDFMaker().make(data, uti, progress);
}
