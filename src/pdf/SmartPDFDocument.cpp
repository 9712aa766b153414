/*
 * Turns PDF bytes into a list of page objects plus Info attributes, and turns that list back into
 * bytes or into found text. open() parses the bytes once and gives every page the same source and
 * its index in it; the other loaders end in open(). Edits change only the list and the attribute
 * map, and dataRepresentation() later copies each page into a fresh qpdf document. Sources are
 * shared and guarded by a mutex that cannot be locked twice by one thread, so the places where
 * locks are taken and released matter.
 */
#include "pdf/SmartPDFDocument.h"

#include "pdf/ForeignObjects.h"

#include "foundation/MuraLogger.h"

#include <QFile>

#include <algorithm>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

namespace {

// A missing /Info comes back from qpdf as a null object, so it takes the same exit as one of the
// wrong type. A failure midway also gives nothing, not the attributes read so far.
std::optional<QVariantMap> readInfo(const PdfSource& source)
{
    const auto lock = source.lock();
    try {
        QPDFObjectHandle info = source.qpdf().getTrailer().getKey("/Info");
        if (!info.isDictionary())
            return std::nullopt;
        QVariantMap attributes;
        for (auto [key, value] : info.ditems()) {
            // PDF names carry a leading slash, which is cut here and put back by infoDictionary():
            // "/Title" is stored as "Title".
            const QString name = QString::fromStdString(key.substr(1));
            if (value.isString())
                attributes.insert(name, pdfText(value));
            else if (!value.isNull())
                attributes.insert(name, QByteArray::fromStdString(value.unparseResolved()));
        }
        return attributes;
    } catch (const std::exception& e) {
        MuraLogger::debug(QStringLiteral("#pdf cannot read the document information: ") + QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

// The inverse of readInfo(): the type held in the QVariant decides the form, QString becoming a
// PDF text string and QByteArray being parsed as PDF syntax. Values of other types are skipped
// without a message.
QPDFObjectHandle infoDictionary(QPDF& pdf, const QVariantMap& attributes)
{
    QPDFObjectHandle info = QPDFObjectHandle::newDictionary();
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) {
        std::string key(1, '/');
        key += it.key().toStdString();
        if (it.value().typeId() == QMetaType::QString) {
            info.replaceKey(key, QPDFObjectHandle::newUnicodeString(it.value().toString().toStdString()));
        } else if (it.value().typeId() == QMetaType::QByteArray) {
            try {
                info.replaceKey(key, QPDFObjectHandle::parse(it.value().toByteArray().toStdString()));
            } catch (const std::exception&) {
                // A value that no longer parses is left out rather than written damaged.
            }
        }
    }
    // The trailer's /Info entry has to be an indirect reference, so the dictionary is made an
    // object of its own.
    return pdf.makeIndirectObject(info);
}

// Copies one page into `out` and puts the engine's own state of it over the copy.
void writePage(QPDF& out, const SmartPDFPage& page, bool textLayer)
{
    QPDFObjectHandle copy;
    {
        const auto lock = page.source()->lock();
        // A page already in `out` (the same page twice) is copied anew by qpdf, so the handle is
        // taken from the page list rather than from the copy.
        QPDFPageDocumentHelper(out).addPage(QPDFPageObjectHelper(page.source()->pageObject(page.sourceIndex())), false);
        // The page was appended at the end, so the last page is the new copy. The lock ends with
        // this block because an added annotation below may come from this same source and locks it
        // again.
        copy = out.getAllPages().back();
    }
    // A page without /Rotate counts as unrotated, so 0 is expressed by removing the key.
    if (page.rotation() == 0)
        copy.removeKey("/Rotate");
    else
        copy.replaceKey("/Rotate", QPDFObjectHandle::newInteger(page.rotation()));
    const QList<PdfAnnotation> annotations = page.annotations();
    // This count is where the added annotations start, which relies on annotations() listing the
    // page's own first. With 2 in the copy and 3 in the list, only index 2 is appended; without an
    // array the loop starts at 0.
    const int own = [&] {
        QPDFObjectHandle annots = copy.getKey("/Annots");
        return annots.isArray() ? annots.getArrayNItems() : 0;
    }();
    // Annotations of the source page came along with the copy; the added ones come from elsewhere.
    for (qsizetype i = own; i < annotations.size(); ++i) {
        const PdfAnnotation& annotation = annotations[i];
        if (!annotation.source)
            continue;
        QPDFObjectHandle foreign;
        {
            const auto lock = annotation.source->lock();
            foreign = copyForeignObject(out, annotation.object);
        }
        // Looked up again in each round, so that an array created for the first added annotation
        // is found by the next.
        QPDFObjectHandle annots = copy.getKey("/Annots");
        if (!annots.isArray()) {
            annots = QPDFObjectHandle::newArray();
            copy.replaceKey("/Annots", annots);
        }
        // /P names the page an annotation sits on, which is now the copy in `out`.
        foreign.replaceKey("/P", copy);
        annots.appendItem(foreign);
    }
    QPDFPageObjectHelper helper(copy);
    if (textLayer)
        page.writeInvisibleText(out, helper);
}

} // namespace

SmartPDFDocument::SmartPDFDocument() = default;

Result<SmartPDFDocument::Ptr, PdfOpenError> SmartPDFDocument::open(const QByteArray& data)
{
    auto source = PdfSource::open(data);
    if (!source)
        return Failure{source.error()};
    auto document = std::make_shared<SmartPDFDocument>();
    const std::shared_ptr<const PdfSource> shared = source.value();
    document->m_attributes = readInfo(*shared);
    document->m_pages.reserve(shared->pageCount());
    for (int i = 0; i < shared->pageCount(); ++i)
        document->m_pages.append(std::make_shared<SmartPDFPage>(shared, i));
    return document;
}

SmartPDFDocument::Ptr SmartPDFDocument::fromData(const QByteArray& data)
{
    auto result = open(data);
    if (!result) {
        MuraLogger::verbose(QStringLiteral("#pdf cannot open the document: ") + describe(result.error()));
        return nullptr;
    }
    return std::move(result).value();
}

SmartPDFDocument::Ptr SmartPDFDocument::fromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    return fromData(file.readAll());
}

SmartPDFDocument::Ptr SmartPDFDocument::fromURL(const QUrl& url)
{
    return url.isLocalFile() ? fromFile(url.toLocalFile()) : nullptr;
}

SmartPDFPage::Ptr SmartPDFDocument::page(int index) const
{
    if (index < 0 || index >= m_pages.size())
        return nullptr;
    return m_pages[index];
}

int SmartPDFDocument::index(const SmartPDFPage::Ptr& page) const
{
    // Compares pointers, not content, and gives the first position if the same page object is in
    // the list twice.
    return page ? static_cast<int>(m_pages.indexOf(page)) : -1;
}

bool SmartPDFDocument::insertPage(SmartPDFPage::Ptr page, int index)
{
    // An index equal to the size appends. Refusing null here lets the loops over m_pages
    // dereference each entry unchecked.
    if (!page || index < 0 || index > m_pages.size())
        return false;
    m_pages.insert(index, std::move(page));
    return true;
}

SmartPDFPage::Ptr SmartPDFDocument::removePage(int index)
{
    if (index < 0 || index >= m_pages.size())
        return nullptr;
    // The page object survives removal, so a move is removePage() followed by insertPage(). The
    // later index counts the shortened list: to move page 0 of 3 to the end, insert at 2.
    return m_pages.takeAt(index);
}

QString SmartPDFDocument::textAttribute(const QString& key) const
{
    if (!m_attributes)
        return {};
    const QVariant value = m_attributes->value(key);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

void SmartPDFDocument::setTextAttribute(const QString& key, const QString& text)
{
    // Without attributes this starts an empty map, so the document gains an Info dictionary when
    // it is next written.
    QVariantMap attributes = m_attributes.value_or(QVariantMap());
    attributes.insert(key, text);
    m_attributes = std::move(attributes);
}

std::optional<QString> SmartPDFDocument::string() const
{
    QStringList texts;
    bool any = false;
    for (const auto& page : m_pages) {
        const std::optional<QString> text = page->string();
        any = any || text.has_value();
        // A page without text still adds an empty entry, which keeps its place: "a", nothing, "b"
        // becomes "a", an empty line, "b".
        texts.append(text.value_or(QString()));
    }
    if (!any)
        return std::nullopt;
    return texts.join(QLatin1Char('\n'));
}

std::optional<QByteArray> SmartPDFDocument::dataRepresentation(bool textLayers) const
{
    try {
        QPDF out;
        out.emptyPDF();
        out.setSuppressWarnings(true);
        // This must be finished before the locks below are gathered, because writePage() takes and
        // releases the same locks itself.
        for (const auto& page : m_pages)
            writePage(out, *page, textLayers);
        if (m_attributes)
            out.getTrailer().replaceKey("/Info", infoDictionary(out, *m_attributes));
        // qpdf reads the data of copied streams from their files only now, so every source stays
        // locked while the file is written; in one order by address, so that two writers sharing
        // sources cannot wait for each other.
        std::vector<const PdfSource*> sources;
        for (const auto& page : m_pages) {
            sources.push_back(page->source().get());
            for (const PdfAnnotation& annotation : page->annotations())
                if (annotation.source)
                    sources.push_back(annotation.source.get());
        }
        std::sort(sources.begin(), sources.end());
        // Sorting put equal pointers side by side, so each source remains once. Three pages of one
        // file need one lock; a second attempt on the same mutex would block this thread.
        sources.erase(std::unique(sources.begin(), sources.end()), sources.end());
        std::vector<std::unique_lock<std::mutex>> locks;
        locks.reserve(sources.size());
        for (const PdfSource* source : sources)
            locks.push_back(source->lock());
        QPDFWriter writer(out);
        writer.setOutputMemory();
        // The file's ID is derived from its content instead of the time of writing.
        writer.setDeterministicID(true);
        writer.write();
        std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
        // The bytes are copied, as the buffer is released on return.
        return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()),
                          static_cast<qsizetype>(buffer->getSize()));
    } catch (const std::exception& e) {
        MuraLogger::warning(QStringLiteral("#pdf cannot write the document: ") + QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

SmartFoundDocument SmartPDFDocument::foundBase() const
{
    SmartFoundDocument document;
    document.author = author();
    document.creator = creator();
    document.source = QStringLiteral("pdf");
    // Set to an empty list rather than left absent, since the callers go straight through
    // `pages->`.
    document.pages = QList<SmartFoundPage>();
    return document;
}

SmartFoundDocument SmartPDFDocument::extractFoundDocument() const
{
    SmartFoundDocument document = foundBase();
    document.pages->reserve(m_pages.size());
    for (const auto& page : m_pages)
        document.pages->append(page->extractFoundPage());
    return document;
}

SmartFoundDocument SmartPDFDocument::foundDocument() const
{
    SmartFoundDocument document = foundBase();
    document.pages->reserve(m_pages.size());
    for (const auto& page : m_pages) {
        // A stored page with absent or empty items counts as not recognised yet, so its lines are
        // extracted instead.
        if (page->foundPage && page->foundPage->items && !page->foundPage->items->isEmpty())
            document.pages->append(*page->foundPage);
        else
            document.pages->append(page->extractFoundPage());
    }
    return document;
}

SmartFoundDocument SmartPDFDocument::extractFoundWords(int maxPageCount) const
{
    SmartFoundDocument document = foundBase();
    document.text = string();
    // Limits the count to the pages there are: with 5 pages, -1 gives 0, 3 stays 3 and 9 gives 5.
    // The text above covers the whole document regardless.
    const qsizetype count = std::clamp<qsizetype>(maxPageCount, 0, m_pages.size());
    document.pages->reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        document.pages->append(m_pages[i]->extractFoundWords());
    return document;
}

SmartFoundDocument SmartPDFDocument::extractFoundWordsAndLastPage(int maxPageCount) const
{
    SmartFoundDocument document = extractFoundWords(maxPageCount);
    // With 5 pages and a maximum of 3, the result holds pages 0, 1, 2 and 4, so a position in it
    // is not always a page index. With 3 pages the last is already included, and a maximum of 0 or
    // less adds none. The size check also ensures that last() has a page to return.
    if (maxPageCount > 0 && m_pages.size() > maxPageCount)
        document.pages->append(m_pages.last()->extractFoundWords());
    return document;
}
