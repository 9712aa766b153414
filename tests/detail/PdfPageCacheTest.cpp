/*
 * Exercises a cache that draws page images and looks for values on a worker. A first request
 * returns a null image or an empty optional and starts the work; the tests then pump the event
 * loop and ask again until the result is there. The search itself is replaced by a function that
 * counts its runs and returns one fixed amount, so repeated work becomes visible. The later tests
 * swap the document or edit its pages under the cache, to see that outdated results are not handed
 * out.
 */
#include "detail/PdfPageCache.h"

#include "foundation/UndoManager.h"
#include "pdf/SmartPDFDocumentManagerGeneric.h"
#include "support/MainLoop.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

const QString kSample =
    QStringLiteral(PAPYRANT_TEST_DATA "/invoices/pdf-text/corpus/XML-Rechnung/FX/EN16931_Reisekostenabrechnung.pdf");

// Has the shape the cache expects from the search: a success flag and, under info, the list of
// found entries, each with type, value and box.
QVariantMap oneAmount()
{
    const QVariantMap box{{u"x"_qs, 100}, {u"y"_qs, 200}, {u"w"_qs, 40}, {u"h"_qs, 10}};
    const QVariantMap entry{{u"type"_qs, u"amount"_qs}, {u"value"_qs, 12.5}, {u"box"_qs, box}};
    return {{u"success"_qs, true}, {u"info"_qs, QVariantMap{{u"found"_qs, QVariantList{entry}}}}};
}

class PdfPageCacheTest : public ::testing::Test
{
protected:
    // Atomic because the search may run on the worker while a test reads the count. Declared
    // before the cache, so it outlives the callback that raises it.
    std::atomic<int> scriptRuns{0};
    PdfPageCache cache{[this](const SmartPDFPage::Ptr&) -> std::optional<QVariantMap> {
        ++scriptRuns;
        return oneAmount();
    }};
    SmartPDFDocument::Ptr document = SmartPDFDocument::fromFile(kSample);
};

TEST_F(PdfPageCacheTest, PagesAreRenderedOnceForEachScale)
{
    ASSERT_TRUE(document);
    cache.setDocument(document);
    int ready = 0;
    QObject::connect(&cache, &PdfPageCache::imageReady, [&] { ++ready; });
    EXPECT_TRUE(cache.image(0, 1.0).isNull()); // made on the worker
    // Each poll is itself another request for the same page and scale, which is what gives the
    // count of one below its meaning.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !cache.image(0, 1.0).isNull(); }));
    const QImage image = cache.image(0, 1.0);
    const QSizeF points = document->page(0)->drawnSize();
    // At scale 1.0 one point becomes one pixel; the tolerance of 1 allows for rounding to whole
    // pixels.
    EXPECT_NEAR(image.width(), points.width(), 1);
    EXPECT_NEAR(image.height(), points.height(), 1);
    EXPECT_EQ(ready, 1); // asking again while it was made started no second render

    EXPECT_TRUE(cache.image(0, 2.0).isNull());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !cache.image(0, 2.0).isNull(); }));
    EXPECT_NEAR(cache.image(0, 2.0).width(), 2 * points.width(), 1);
    // An equal cacheKey means the same image data, so drawing at 2.0 neither replaced nor redrew
    // the image at 1.0.
    EXPECT_EQ(cache.image(0, 1.0).cacheKey(), image.cacheKey());
    EXPECT_TRUE(cache.image(99, 1.0).isNull());
}

TEST_F(PdfPageCacheTest, FoundValuesAreLookedForOncePerPage)
{
    cache.setDocument(document);
    EXPECT_FALSE(cache.overlays(0));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return cache.overlays(0).has_value(); }));
    for (int i = 0; i < 50; ++i) // painting and hovering only read
        ASSERT_EQ(cache.overlays(0)->size(), 1);
    EXPECT_EQ(scriptRuns, 1);
    EXPECT_EQ(cache.overlays(0)->first().box, QRectF(100, 200, 40, 10));

    // The next read after this starts a second search, which takes the count from 1 to 2.
    cache.invalidatePage(0); // a rotated page is looked at again
    ASSERT_TRUE(testsupport::pumpUntil([&] { return cache.overlays(0).has_value(); }));
    EXPECT_EQ(scriptRuns, 2);
}

TEST_F(PdfPageCacheTest, ResultsOfAnEarlierDocumentAreDropped)
{
    cache.setDocument(document);
    int ready = 0;
    QObject::connect(&cache, &PdfPageCache::overlaysReady, [&] { ++ready; });
    EXPECT_FALSE(cache.overlays(0));
    // The same file loaded again is a new object, so the cache has to tell documents apart by
    // object, not by content.
    cache.setDocument(SmartPDFDocument::fromFile(kSample)); // another document before the answer came
    // The old job has to finish and its answer has to get its chance to be delivered. Without both
    // steps ready could be 0 merely because the answer was still on its way.
    cache.waitForWorker();
    testsupport::pumpFor(20);
    EXPECT_EQ(ready, 0);
    EXPECT_FALSE(cache.overlays(0)); // asked anew for the new document
    ASSERT_TRUE(testsupport::pumpUntil([&] { return ready == 1; }));
}

TEST_F(PdfPageCacheTest, AnEditedPageIsNeverShownWithThePageBeforeIt)
{
    SmartPDFDocumentManagerGeneric model(kSample);
    ASSERT_GE(model.pdfDoc->pageCount(), 1);
    cache.setDocument(model.pdfDoc);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !cache.image(0, 0.5).isNull(); }));
    const QSize upright = cache.image(0, 0.5).size();
    // The overlays must be present before the turn, or their absence at the end would prove
    // nothing.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return cache.overlays(0).has_value(); }));

    // Turned without telling the cache: the old image is not handed out for the new page.
    model.rotate(0, false);
    EXPECT_TRUE(cache.image(0, 0.5).isNull());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !cache.image(0, 0.5).isNull(); }));
    EXPECT_EQ(cache.image(0, 0.5).size(), upright.transposed());
    EXPECT_FALSE(cache.overlays(0).has_value()); // looked for again on the new page
}

// The page actions edit the shown document on the main thread while the worker draws its pages
// and reads their words; under the sanitizers a shared structure that is not guarded shows here.
TEST_F(PdfPageCacheTest, EditsWhileTheWorkerDrawsStayConsistent)
{
    UndoManager undo;
    SmartPDFDocumentManagerGeneric model(kSample);
    model.undoManager = &undo;
    ASSERT_GE(model.pdfDoc->pageCount(), 1);
    cache.setDocument(model.pdfDoc);
    for (int round = 0; round < 12; ++round) {
        // Requests for every page go out at scales 0.30, 0.35 and 0.40 in turn, so the worker has
        // new drawing to do when the edit below comes.
        for (int page = 0; page < model.pdfDoc->pageCount(); ++page) {
            (void)cache.image(page, 0.3 + 0.05 * (round % 3));
            (void)cache.overlays(page);
        }
        // Twelve rounds run each of the four cases three times. The removal keeps at least one
        // page, so page 0 exists for the next rotation.
        switch (round % 4) {
        case 0: model.rotate(0, round % 8 == 0); break;
        case 1: model.append(*SmartPDFDocument::fromFile(kSample)); break;
        case 2:
            if (model.pdfDoc->pageCount() > 1)
                model.remove(model.pdfDoc->pageCount() - 1);
            break;
        case 3: (void)model.dataRepresentation(); break; // the write-back reads every page
        }
        cache.prune();
        // Kept very short on purpose: work still under way then overlaps with the next round's
        // edit.
        testsupport::pumpFor(1);
    }
    // Takes back all recorded edits while results of the rounds may still be arriving; the final
    // check then uses the pages that remain.
    while (undo.canUndo())
        undo.undo();
    cache.prune();
    const int pages = model.pdfDoc->pageCount();
    // The image is asked for before "&& all" is evaluated. The other way round, the first missing
    // page would keep the later ones from being requested in that pass.
    ASSERT_TRUE(testsupport::pumpUntil([&] {
        bool all = true;
        for (int page = 0; page < pages; ++page)
            all = !cache.image(page, 0.5).isNull() && all;
        return all;
    }));
    // Sizes are compared with the pages as they are now, so an image left from a turned state
    // would show up with width and height swapped.
    for (int page = 0; page < pages; ++page) {
        const QSizeF points = model.pdfDoc->page(page)->drawnSize() * 0.5;
        EXPECT_NEAR(cache.image(page, 0.5).width(), points.width(), 1) << page;
        EXPECT_NEAR(cache.image(page, 0.5).height(), points.height(), 1) << page;
    }
}

} // namespace
