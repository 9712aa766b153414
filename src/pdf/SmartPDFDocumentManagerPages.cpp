// The page operations of the editable PDF model: look-ups, single-page and several-page changes
// with their undo steps, and page generation from records.
#include "pdf/SmartPDFDocumentManagerGeneric.h"

#include "pdf/ImageOptimization.h"

#include "foundation/MainThread.h"
#include "foundation/MuraLogger.h"
#include "foundation/UndoManager.h"

#include <algorithm>

namespace {

QString number(qint64 index)
{
    return QString::number(index);
}

} // namespace

// The range is tested in 64 bits before the cast to int, so NSNotFound gives null instead of
// wrapping round to a real page.
SmartPDFPage::Ptr SmartPDFDocumentManagerGeneric::page(qint64 index) const
{
    if (index < 0 || index >= pdfDoc->pageCount())
        return nullptr;
    return pdfDoc->page(static_cast<int>(index));
}

// Hands out a copy. Changing it leaves the model alone until it comes back through updateMeta() or
// replace().
std::optional<SmartPDFPageMeta> SmartPDFDocumentManagerGeneric::meta(qint64 index) const
{
    if (index < 0 || index >= static_cast<qint64>(pagesMeta.size()))
        return std::nullopt;
    return pagesMeta[static_cast<size_t>(index)];
}

std::optional<SmartPDFPageMeta> SmartPDFDocumentManagerGeneric::meta(const QString& metaId) const
{
    for (const SmartPDFPageMeta& m : pagesMeta)
        if (m.id == metaId)
            return m;
    return std::nullopt;
}

qint64 SmartPDFDocumentManagerGeneric::pageIndex(const QString& metaId) const
{
    for (size_t i = 0; i < pagesMeta.size(); ++i)
        if (pagesMeta[i].id == metaId)
            return static_cast<qint64>(i);
    return NSNotFound;
}

// Puts another page object and record at an index. An index without a page, a missing new page or
// the page already there changes nothing, which also covers NSNotFound from pageIndex(). The undo
// step calls replace() again with the old pair, and that call registers its own reverse.
void SmartPDFDocumentManagerGeneric::replace(qint64 index, SmartPDFPage::Ptr newPage, const SmartPDFPageMeta& newMeta,
                                             bool force)
{
    MuraLogger::verbose(QStringLiteral("Replace at:") + number(index));
    const SmartPDFPage::Ptr current = page(index);
    if (!current || !newPage || index >= static_cast<qint64>(pagesMeta.size()))
        return;
    if (current == newPage) {
        MuraLogger::verbose(QStringLiteral("Replacing pages only allowed with different page object, not equal ones!"));
        return;
    }
    if (force) {
        // A page of its own, read back from its written form.
        SmartPDFDocument single;
        // If writing or reading back fails at some point, the page goes in as it was given.
        if (single.insertPage(newPage, 0))
            if (const std::optional<QByteArray> data = single.dataRepresentation())
                if (SmartPDFDocument::Ptr copy = SmartPDFDocument::fromData(*data))
                    if (SmartPDFPage::Ptr first = copy->page(0))
                        newPage = first;
    }
    zqRunOnMainSync([&] {
        const auto i = static_cast<size_t>(index);
        // Registered before the assignment below, because it copies the old record out of
        // pagesMeta.
        registerUndo([index, oldPage = current, oldMeta = pagesMeta[i], force](SmartPDFDocumentManagerGeneric& model) {
            MuraLogger::verbose(QStringLiteral("Undo step replace at:") + number(index));
            model.replace(index, oldPage, oldMeta, force);
        });
        pagesMeta[i] = newMeta;
        // Works on pdfDoc directly and not through _remove() and _insert(), which would each
        // register an undo step and announce a change. Removing first keeps the index valid: if
        // page 2 of 3 pages (counted from 0) goes, 2 remain, and inserting at 2 appends.
        pdfDoc->removePage(static_cast<int>(index));
        pdfDoc->insertPage(newPage, static_cast<int>(index));
        didChangeDocument();
    });
}

// Inserts one page with its record, -1 meaning the end. Count and position are worked out on the
// main thread, where the lists change, so that the answer still holds when the page goes in. A
// refused index is logged and changes neither list.
void SmartPDFDocumentManagerGeneric::_insert(SmartPDFPage::Ptr newPage, qint64 index, SmartPDFPageMeta newMeta)
{
    MuraLogger::verbose(QStringLiteral("Insert at: ") + number(index));
    zqRunOnMainSync([&] {
        const qint64 count = pdfDoc->pageCount();
        const qint64 at = index == -1 ? count : index;
        // The record list must take the record at the same place as the page.
        if (!newPage || at < 0 || at > count || at > static_cast<qint64>(pagesMeta.size())) {
            MuraLogger::verbose(QStringLiteral("Tried to insert a page out of index: ") + number(index));
            return;
        }
        newMeta.prepareForInsertion();
        pdfDoc->insertPage(newPage, static_cast<int>(at));
        pagesMeta.insert(pagesMeta.begin() + at, std::move(newMeta));
        registerUndo([at](SmartPDFDocumentManagerGeneric& model) {
            MuraLogger::verbose(QStringLiteral("Undo step insert at:") + number(at));
            model._remove(at);
        });
        didChangeDocument();
    });
}

void SmartPDFDocumentManagerGeneric::_remove(qint64 index)
{
    MuraLogger::verbose(QStringLiteral("Remove at: ") + number(index));
    zqRunOnMainSync([&] {
        const SmartPDFPage::Ptr removed = page(index);
        if (!removed) {
            MuraLogger::verbose(QStringLiteral("Tried to remove a page out of index: ") + number(index));
            return;
        }
        const std::optional<SmartPDFPageMeta> removedMeta = meta(index);
        // The step shares ownership of the page object, which keeps it alive while it is outside
        // the document.
        registerUndo([index, removed, removedMeta](SmartPDFDocumentManagerGeneric& model) {
            MuraLogger::verbose(QStringLiteral("Undo step remove at:") + number(index));
            model._insert(removed, index, removedMeta.value_or(SmartPDFPageMeta()));
        });
        if (removedMeta)
            pagesMeta.erase(pagesMeta.begin() + index);
        pdfDoc->removePage(static_cast<int>(index));
        didChangeDocument();
    });
}

void SmartPDFDocumentManagerGeneric::remove(const SmartPDFPage::Ptr& target)
{
    const int index = pdfDoc->index(target);
    _remove(index < 0 ? NSNotFound : index);
}

// A record without a source image takes the page itself as its original, from which generatePage()
// can rebuild it later. The id is read before the record is moved away, and it comes back also if
// _insert() refused the index; pageIndex() tells whether the page is really there.
QString SmartPDFDocumentManagerGeneric::insert(SmartPDFPage::Ptr newPage, qint64 index, SmartPDFPageMeta newMeta)
{
    if (!newMeta.originalImage && newPage) {
        newMeta.originalPage = newPage;
        newMeta.originalAnnotations = newPage->annotations();
    }
    const QString metaId = newMeta.id;
    _insert(std::move(newPage), index, std::move(newMeta));
    return metaId;
}

QString SmartPDFDocumentManagerGeneric::append(SmartPDFPage::Ptr newPage)
{
    return insert(std::move(newPage), -1, SmartPDFPageMeta());
}

QString SmartPDFDocumentManagerGeneric::insert(const Image& image, qint64 index, SmartPDFPageMeta newMeta)
{
    if (!newMeta.originalImage)
        newMeta.originalImage = image;
    const QString metaId = newMeta.id;
    if (SmartPDFPage::Ptr imagePage = SmartPDFPage::fromImage(image))
        _insert(std::move(imagePage), index, std::move(newMeta));
    return metaId;
}

QString SmartPDFDocumentManagerGeneric::append(const Image& image, SmartPDFPageMeta newMeta)
{
    return insert(image, -1, std::move(newMeta));
}

// An empty result makes insert() take the source page as it is. It comes both from a failed walk,
// which is logged, and from a page without a decodable image.
std::optional<Image> SmartPDFDocumentManagerGeneric::sidecarImage(const SmartPDFPage& source)
{
    // The scan of a page is its largest image; the order in which the resources list the images
    // says nothing.
    auto image = source.largestEmbeddedImage();
    if (!image) {
        MuraLogger::warning(QStringLiteral("Problem extracting images ") + describe(image.error()));
        return std::nullopt;
    }
    return *image;
}

QStringList SmartPDFDocumentManagerGeneric::insert(const SmartPDFDocument& document, qint64 index)
{
    MuraLogger::verbose(QStringLiteral("Insert document at: ") + number(index));
    // The pages and their records are made on the caller's thread: rebuilding a page from its
    // scan decodes the image, which must not hold up the main thread.
    const bool sidecar = document.userInfo.contains(QStringLiteral("sidecar"));
    std::vector<std::pair<SmartPDFPage::Ptr, SmartPDFPageMeta>> made;
    for (const SmartPDFPage::Ptr& source : document.smartPages()) {
        if (!source)
            continue;
        SmartPDFPageMeta newMeta;
        SmartPDFPage::Ptr page;
        if (std::optional<Image> image = sidecar ? sidecarImage(*source) : std::nullopt) {
            newMeta.originalImage = *image;
            page = SmartPDFPage::fromImage(*image);
        } else {
            newMeta.originalPage = source;
            newMeta.originalAnnotations = source->annotations();
            page = source;
        }
        // A page that could not be made takes no place, so the next one goes where it would have.
        if (page)
            made.emplace_back(std::move(page), std::move(newMeta));
    }
    QStringList ids;
    zqRunOnMainSync([&] {
        // Checked once for the whole document before the first page goes in, so a bad index
        // inserts nothing and returns no ids.
        qint64 at = index == -1 ? pdfDoc->pageCount() : index;
        if (at < 0 || at > pdfDoc->pageCount()) {
            MuraLogger::warning(QStringLiteral("Tried to insert a page out of index: ") + number(index));
            return;
        }
        // While silent is raised, each _insert() only marks the size as stale. Grouping joins
        // their steps into one, and the single notice follows after silent is lowered.
        ++silent;
        if (undoManager)
            undoManager->beginUndoGrouping();
        for (auto& [page, newMeta] : made) {
            ids.append(newMeta.id);
            _insert(page, at++, std::move(newMeta));
        }
        if (undoManager)
            undoManager->endUndoGrouping();
        --silent;
        didChangeDocument();
    });
    return ids;
}

// Moves pages by taking them all out and putting them back in the order given, as one undo group
// with one notice. The target is an insertion point in the document as it was before the move.
// Example: pages A B C D E, indices 1 and 3, target 4. Two indices lie below 4, so the target
// becomes 2; after the removal A C E remain, B goes in at 2 and D at 3, giving A C B D E.
void SmartPDFDocumentManagerGeneric::move(const std::vector<qint64>& indices, qint64 target)
{
    ++silent;
    zqRunOnMainSync([&] {
        if (undoManager)
            undoManager->beginUndoGrouping();
    });
    // Each page once, in the order given.
    std::vector<qint64> unique;
    for (qint64 i : indices)
        if (std::find(unique.begin(), unique.end(), i) == unique.end())
            unique.push_back(i);
    // Pages and records are collected before the first removal, while the indices still fit.
    std::vector<std::pair<SmartPDFPage::Ptr, std::optional<SmartPDFPageMeta>>> moved;
    for (qint64 i : unique)
        moved.emplace_back(page(i), meta(i));
    // The target counted in the document after the removals.
    target -= std::count_if(unique.begin(), unique.end(), [&](qint64 i) { return i < target; });
    // Removal runs from the highest index down, since each removal shifts only the pages behind
    // it.
    std::vector<qint64> ascending = unique;
    std::sort(ascending.begin(), ascending.end());
    for (auto it = ascending.rbegin(); it != ascending.rend(); ++it)
        _remove(*it);
    for (auto& [movedPage, movedMeta] : moved) {
        if (!movedPage || !movedMeta)
            continue;
        if (!movedMeta->originalImage) {
            movedMeta->originalPage = movedPage;
            movedMeta->originalAnnotations = movedPage->annotations();
        }
        _insert(movedPage, target, *movedMeta);
        ++target;
    }
    zqRunOnMainSync([&] {
        if (undoManager)
            undoManager->endUndoGrouping();
    });
    --silent;
    didChangeDocument();
}

// The record's rotation is a sum, not the last turn: two left turns from 0 give -180, which
// setRotation() folds to 180 on an otherwise upright page. The page is then built anew from its
// original.
void SmartPDFDocumentManagerGeneric::rotate(qint64 index, bool left)
{
    std::optional<SmartPDFPageMeta> turned = meta(index);
    if (!turned)
        return;
    turned->rotation += left ? -90 : 90;
    updateMeta(*turned, true);
}

// Builds first, replaces second: if no page can be made, the present one stays. The place is found
// through the record's id, so an unknown id ends in NSNotFound and replace() ignores it.
void SmartPDFDocumentManagerGeneric::updateMeta(const SmartPDFPageMeta& updated, bool force)
{
    if (SmartPDFPage::Ptr generated = generatePage(updated))
        replace(pageIndex(updated.id), std::move(generated), updated, force);
}

// Needs a record with originalPage set; generatePage() checks that. The result is either an image
// page, when squeezing is asked for and pays off, or a clone.
SmartPDFPage::Ptr SmartPDFDocumentManagerGeneric::pageFromOriginal(const SmartPDFPageMeta& m)
{
    SmartPDFPage& original = *m.originalPage;
    // Recognised text over a page that has text of its own: the image must carry it, whatever
    // the sizes say.
    const bool textSafe = m.foundPage && m.originalPageHasText();
    if (m.squeeze) {
        if (std::optional<SmartImageMeta> squeezed = optimizeImage(original, *m.squeeze)) {
            bool useImage = true;
            if (!textSafe) {
                // The image wins if it is no larger than the page: an original of 300,000 bytes
                // gives way to an image of 200,000, one of 150,000 does not. An original that
                // cannot be written gives way too.
                const std::optional<QByteArray> own = original.dataRepresentation();
                useImage = !own || own->size() >= squeezed->count;
            }
            if (useImage) {
                if (SmartPDFPage::Ptr imagePage = SmartPDFPage::fromImage(squeezed->image)) {
                    // The text survives as the invisible layer of the image.
                    imagePage->foundPage = m.foundPage ? m.foundPage : original.extractFoundPage();
                    // The rendered image shows the original rotation already.
                    imagePage->textRotation = m.textRotation - m.originalPageRotation;
                    if (m.originalAnnotations)
                        for (const PdfAnnotation& annotation : *m.originalAnnotations)
                            imagePage->addAnnotation(annotation);
                    return imagePage;
                }
            }
        }
    }
    // The clone carries the original's annotations already.
    SmartPDFPage::Ptr clone = m.originalPage->clone();
    // The record decides, also where it is empty: clone() has copied these fields from the
    // original, and they are overwritten.
    clone->foundPage = m.foundPage;
    clone->textRotation = m.textRotation;
    return clone;
}

// Builds a page from its record alone, without touching the lists. An original image goes before
// an original page if both are set; with neither there is nothing to build from, and the result is
// null.
SmartPDFPage::Ptr SmartPDFDocumentManagerGeneric::generatePage(const SmartPDFPageMeta& m)
{
    SmartPDFPage::Ptr generated;
    if (m.originalImage) {
        const SmartImageMeta squeezed = optimizeImage(*m.originalImage, m.squeeze.get());
        generated = SmartPDFPage::fromImage(squeezed.image);
        if (!generated)
            return nullptr;
        generated->foundPage = m.foundPage;
        generated->textRotation = m.textRotation;
        if (m.originalAnnotations)
            for (const PdfAnnotation& annotation : *m.originalAnnotations)
                generated->addAnnotation(annotation);
    } else if (m.originalPage) {
        generated = pageFromOriginal(m);
    } else {
        return nullptr;
    }
    // The record's rotation comes on top of the page's own: 90 in the original and -90 in the
    // record give 0.
    generated->setRotation(generated->rotation() + m.rotation);
    if (auto d = delegate.lock())
        zqRunOnMainSync([&] { d->didCreatePage(*generated); });
    return generated;
}

SmartFoundDocument SmartPDFDocumentManagerGeneric::foundDocument() const
{
    QList<SmartFoundPage> pages;
    // A record without found content adds an empty page, so entry i still belongs to page i.
    for (const SmartPDFPageMeta& m : pagesMeta)
        pages.append(m.foundPage.value_or(SmartFoundPage()));
    SmartFoundDocument document;
    document.pages = pages;
    return document;
}

QVariantMap SmartPDFDocumentManagerGeneric::debugInfo() const
{
    QVariantList pages;
    for (int i = 0; i < pdfDoc->pageCount(); ++i) {
        const SmartPDFPage::Ptr p = page(i);
        const std::optional<SmartPDFPageMeta> m = meta(i);
        if (!p || !m) {
            pages.append(QVariantMap());
            continue;
        }
        const QVariantMap metaInfo{{QStringLiteral("id"), m->id},
                                   {QStringLiteral("fresh"), m->fresh},
                                   {QStringLiteral("rotation"), m->rotation},
                                   {QStringLiteral("textRotation"), m->textRotation},
                                   {QStringLiteral("originalPageRotation"), m->originalPageRotation},
                                   {QStringLiteral("originalPageHasText"), m->originalPageHasText()},
                                   {QStringLiteral("squeeze"), m->squeeze ? m->squeeze->id : QString()}};
        const std::optional<QString> text = p->string();
        pages.append(QVariantMap{
            {QStringLiteral("meta"), metaInfo},
            {QStringLiteral("page"), QVariantMap{{QStringLiteral("stringCount"), text ? text->size() : 0}}}});
    }
    return {{QStringLiteral("count"), pdfDoc->pageCount()}, {QStringLiteral("pages"), pages}};
}
