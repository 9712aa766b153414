#pragma once

#include "foundation/Result.h"

#include <QByteArray>
#include <QRectF>
#include <QString>

#include "pdf/PageLimits.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace Poppler {
class Document;
class Page;
} // namespace Poppler

// Why PDF bytes could not be opened.
enum class PdfOpenError {
    notPDF,    // not a PDF, or damaged beyond repair
    encrypted, // needs a password to be read
    noPages,   // the page tree could not be read
};
QString describe(PdfOpenError error);

// One PDF file as it was read: its bytes, parsed once for structure (qpdf) and, on first need, for
// text and rendering (Poppler). A source never changes after opening; pages of documents point
// into it and share it, also when they have moved to another document. Neither parser may be used
// from two threads at once, so every use happens under `lock()`.
class PdfSource
{
public:
    static Result<std::shared_ptr<PdfSource>, PdfOpenError> open(const QByteArray& bytes);

    PdfSource(const PdfSource&) = delete;
    PdfSource& operator=(const PdfSource&) = delete;
    ~PdfSource();

    const QByteArray& bytes() const { return m_bytes; }
    int pageCount() const { return static_cast<int>(m_pages.size()); }

    [[nodiscard]] std::unique_lock<std::mutex> lock() const { return std::unique_lock(m_mutex); }

    // The following need the lock.
    QPDF& qpdf() const { return *m_qpdf; }
    // The page dictionary of page `index`, its attributes inherited from the page tree pushed down.
    QPDFObjectHandle pageObject(int index) const { return m_pages.at(static_cast<size_t>(index)); }
    enum class PageUse { text, drawing };
    // Nothing when Poppler cannot read the bytes although qpdf could, and for a page beyond what
    // is read or drawn (PageLimits): such a page shows empty and has no text. A page whose only
    // excess is an image is given for its text, not for drawing. Pages for their text come from
    // the file without its colour profiles (PdfTextCopy) where it has any.
    Poppler::Page* popplerPage(int index, PageUse use = PageUse::drawing) const;

private:
    // One reading of the bytes by Poppler, made on first need, with its pages.
    struct PopplerFile
    {
        bool tried = false;
        std::unique_ptr<Poppler::Document> document;
        std::vector<std::unique_ptr<Poppler::Page>> pages;
    };

    PdfSource() = default;
    PopplerFile& popplerFile(PageUse use) const;
    static void load(PopplerFile& file, const QByteArray& bytes);

    QByteArray m_bytes;
    std::unique_ptr<QPDF> m_qpdf;
    std::vector<QPDFObjectHandle> m_pages;
    mutable std::mutex m_mutex;
    mutable PopplerFile m_drawn;
    mutable bool m_textCopyTried = false;
    mutable std::optional<PopplerFile> m_read;                        // only where the text copy differs from the file
    mutable std::vector<std::optional<PageLimits::Verdict>> m_limits; // per page, once known
};

// A rectangle of a page dictionary ("/MediaBox", "/CropBox"), normalised; nothing when the entry is
// missing or not four numbers.
std::optional<QRectF> pdfRectangle(QPDFObjectHandle page, const char* key);
// A PDF text object's value as Unicode text.
QString pdfText(QPDFObjectHandle string);
