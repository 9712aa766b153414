#pragma once

#include "pdf/PdfSource.h"
#include "pdf/SmartFoundContent.h"
#include "pdf/SmartPDFPage.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <optional>

// A PDF document: an ordered list of page objects (SmartPDFPage, see there for page identity),
// the information attributes and free tags. Opening reads the file once; the document itself is
// only the list, so inserting, removing and moving pages never touches a file, and writing builds
// a new file from the pages' content.
class SmartPDFDocument
{
public:
    using Ptr = std::shared_ptr<SmartPDFDocument>;

    // An empty document without pages or attributes.
    SmartPDFDocument();
    // Nothing when the bytes or the file cannot be read as a PDF.
    static Ptr fromData(const QByteArray& data);
    static Ptr fromFile(const QString& path);
    // A local file's URL, as the document detail opens its PDF; nothing for other URLs.
    static Ptr fromURL(const QUrl& url);
    // The same, saying why.
    static Result<Ptr, PdfOpenError> open(const QByteArray& data);

    // Free tags of the document; the engine reads "sidecar".
    QVariantMap userInfo;

    int pageCount() const { return static_cast<int>(m_pages.size()); }
    // The page at `index`; nothing out of range.
    SmartPDFPage::Ptr page(int index) const;
    SmartPDFPage::Ptr smartPage(int index) const { return page(index); }
    SmartPDFPage::Ptr pageAtIndex(int index) const { return page(index); }
    QList<SmartPDFPage::Ptr> smartPages() const { return m_pages; }
    // The position of this very page object; -1 when it is not in this document.
    int index(const SmartPDFPage::Ptr& page) const;
    // `index` from 0 to pageCount(); other indices and null pages are refused (false).
    bool insertPage(SmartPDFPage::Ptr page, int index);
    // Nothing when the index is out of range.
    SmartPDFPage::Ptr removePage(int index);

    // The Info attributes. Text values come back as QString; values of other types (numbers,
    // names, dictionaries) as their PDF syntax in a QByteArray, and are written back as they were.
    // Nothing when the document has no Info dictionary.
    const std::optional<QVariantMap>& attributes() const { return m_attributes; }
    void setAttributes(std::optional<QVariantMap> attributes) { m_attributes = std::move(attributes); }

    // The attribute under "Title", "Author", "Creator", "Producer" when it is text; the empty text
    // otherwise. Setting stores the text (also an empty one) and keeps the other attributes.
    QString title() const { return textAttribute(QStringLiteral("Title")); }
    QString author() const { return textAttribute(QStringLiteral("Author")); }
    QString creator() const { return textAttribute(QStringLiteral("Creator")); }
    QString producer() const { return textAttribute(QStringLiteral("Producer")); }
    void setTitle(const QString& text) { setTextAttribute(QStringLiteral("Title"), text); }
    void setAuthor(const QString& text) { setTextAttribute(QStringLiteral("Author"), text); }
    void setCreator(const QString& text) { setTextAttribute(QStringLiteral("Creator"), text); }
    void setProducer(const QString& text) { setTextAttribute(QStringLiteral("Producer"), text); }

    // The text of all pages, separated by line feeds; nothing when no page has text.
    std::optional<QString> string() const;

    // The document as PDF bytes: every page copied from its source with its rotation, annotations
    // and text layer, and the attributes as the Info dictionary. Nothing when it cannot be written.
    // A copy of a page that carries its found content along (a clone) is written without the
    // layer (`textLayers` false), so that the words are not written over it twice later.
    std::optional<QByteArray> dataRepresentation(bool textLayers = true) const;

    // Found content of the pages (author and creator always present, source "pdf").
    // The lines of every page.
    SmartFoundDocument extractFoundDocument() const;
    // The found content stored on a page when it has items, the lines of the page otherwise.
    SmartFoundDocument foundDocument() const;
    // The words of the first maxPageCount pages and the text of the whole document.
    SmartFoundDocument extractFoundWords(int maxPageCount) const;
    // The same with the words of the last page after them when it is not among the first (an
    // invoice's totals stand on its last page); it is then the last of the pages.
    SmartFoundDocument extractFoundWordsAndLastPage(int maxPageCount) const;

private:
    QString textAttribute(const QString& key) const;
    void setTextAttribute(const QString& key, const QString& text);
    SmartFoundDocument foundBase() const;

    QList<SmartPDFPage::Ptr> m_pages;
    std::optional<QVariantMap> m_attributes;
};
