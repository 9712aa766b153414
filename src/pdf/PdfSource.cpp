#include "pdf/PdfSource.h"

#include "pdf/PageLimits.h"
#include "pdf/PdfPageTree.h"
#include "pdf/PdfTextCopy.h"

#include "foundation/MuraLogger.h"

#include <poppler/qt6/poppler-qt6.h>

#include <qpdf/QPDFExc.hh>

#include <cmath>

namespace {

// Poppler reports damaged input on stderr; here it goes to the log, where it helps when a user's
// file misbehaves, and stays quiet otherwise.
void popplerMessage(const QString& message, const QVariant&)
{
    MuraLogger::debug(QStringLiteral("#pdf poppler: ") + message);
}

// An empty one-page PDF with a correct cross-reference table.
QByteArray emptyPdf()
{
    QByteArray out = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (const char* body : {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>"}) {
        offsets.append(out.size());
        out += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    }
    const qsizetype table = out.size();
    out += "xref\n0 4\n0000000000 65535 f\r\n";
    for (const qsizetype offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n\r\n";
    return out + "trailer\n<< /Size 4 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(table) + "\n%%EOF\n";
}

// Set up once before Poppler's first document: its messages go to the log, and its global
// parameters (encodings and character names read from files) stay. Poppler makes them with its
// first open document and drops them with its last, so imports that open one file after
// another would read them again for every file; a small document kept open keeps them.
void preparePoppler()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Poppler::setDebugErrorFunction(popplerMessage, QVariant());
        // Kept until the process ends, never destroyed: nothing of Poppler's is torn down late.
        static Poppler::Document* const keeper = Poppler::Document::loadFromData(emptyPdf()).release();
        if (!keeper)
            MuraLogger::debug(QStringLiteral("#pdf poppler's settings are read with every document"));
    });
}

} // namespace

QString describe(PdfOpenError error)
{
    switch (error) {
    case PdfOpenError::notPDF: return QStringLiteral("notPDF");
    case PdfOpenError::encrypted: return QStringLiteral("encrypted");
    case PdfOpenError::noPages: return QStringLiteral("noPages");
    }
    return {};
}

Result<std::shared_ptr<PdfSource>, PdfOpenError> PdfSource::open(const QByteArray& bytes)
{
    // Both parsers look for the header within the first kilobyte; without one it is no PDF.
    if (!bytes.left(1024).contains("%PDF-"))
        return Failure{PdfOpenError::notPDF};
    std::shared_ptr<PdfSource> source(new PdfSource);
    source->m_bytes = bytes;
    source->m_qpdf = std::make_unique<QPDF>();
    QPDF& pdf = *source->m_qpdf;
    pdf.setSuppressWarnings(true);
    try {
        pdf.processMemoryFile("document", source->m_bytes.constData(), static_cast<size_t>(source->m_bytes.size()));
    } catch (const QPDFExc& e) {
        MuraLogger::debug(QStringLiteral("#pdf cannot open: ") + QString::fromUtf8(e.what()));
        return Failure{e.getErrorCode() == qpdf_e_password ? PdfOpenError::encrypted : PdfOpenError::notPDF};
    } catch (const std::exception& e) {
        MuraLogger::debug(QStringLiteral("#pdf cannot open: ") + QString::fromUtf8(e.what()));
        return Failure{PdfOpenError::notPDF};
    }
    try {
        if (!PdfPageTree::isWithinDepth(pdf)) {
            MuraLogger::warning(QStringLiteral("#pdf refused: the page tree is nested too deeply"));
            return Failure{PdfOpenError::noPages};
        }
        // Pages then carry their media box, resources and rotation themselves, so that each can be
        // copied into another file on its own.
        pdf.pushInheritedAttributesToPage();
        source->m_pages = pdf.getAllPages();
    } catch (const std::exception& e) {
        MuraLogger::debug(QStringLiteral("#pdf cannot read the pages: ") + QString::fromUtf8(e.what()));
        return Failure{PdfOpenError::noPages};
    }
    source->m_limits.assign(source->m_pages.size(), std::nullopt);
    return source;
}

PdfSource::~PdfSource() = default;

void PdfSource::load(PopplerFile& file, const QByteArray& bytes)
{
    file.tried = true;
    preparePoppler();
    file.document = Poppler::Document::loadFromData(bytes);
    if (file.document && file.document->isLocked())
        file.document.reset();
    if (file.document)
        file.pages.resize(static_cast<size_t>(file.document->numPages()));
}

PdfSource::PopplerFile& PdfSource::popplerFile(PageUse use) const
{
    if (use == PageUse::text && !m_textCopyTried) {
        m_textCopyTried = true;
        if (std::optional<QByteArray> copy = PdfTextCopy::make(*m_qpdf, m_bytes)) {
            PopplerFile read;
            load(read, *copy);
            // Should Poppler read the copy differently from the file, the file is read.
            if (read.document && read.pages.size() == static_cast<size_t>(pageCount()))
                m_read = std::move(read);
        }
    }
    if (use == PageUse::text && m_read)
        return *m_read;
    if (!m_drawn.tried)
        load(m_drawn, m_bytes);
    return m_drawn;
}

Poppler::Page* PdfSource::popplerPage(int index, PageUse use) const
{
    if (index < 0 || index >= pageCount())
        return nullptr;
    PopplerFile& file = popplerFile(use);
    if (!file.document || index >= file.document->numPages())
        return nullptr;
    std::optional<PageLimits::Verdict>& verdict = m_limits[static_cast<size_t>(index)];
    if (!verdict) {
        verdict = PageLimits::check(pageObject(index));
        if (*verdict == PageLimits::Verdict::contentTooLarge)
            MuraLogger::warning(QStringLiteral("#pdf page %1 is beyond what is read or drawn").arg(index + 1));
        else if (*verdict == PageLimits::Verdict::imageTooLarge)
            MuraLogger::warning(
                QStringLiteral("#pdf page %1 draws an image beyond what is drawn; only its text is read")
                    .arg(index + 1));
    }
    const bool usable = *verdict == PageLimits::Verdict::within
                        || (*verdict == PageLimits::Verdict::imageTooLarge && use == PageUse::text);
    if (!usable)
        return nullptr;
    auto& page = file.pages[static_cast<size_t>(index)];
    if (!page)
        page = file.document->page(index);
    return page.get();
}

std::optional<QRectF> pdfRectangle(QPDFObjectHandle page, const char* key)
{
    try {
        QPDFObjectHandle box = page.getKey(key);
        if (!box.isArray() || box.getArrayNItems() != 4)
            return std::nullopt;
        double v[4];
        for (int i = 0; i < 4; ++i) {
            QPDFObjectHandle n = box.getArrayItem(i);
            if (!n.isNumber())
                return std::nullopt;
            v[i] = n.getNumericValue();
            if (!std::isfinite(v[i]))
                return std::nullopt;
        }
        const double x1 = std::min(v[0], v[2]);
        const double y1 = std::min(v[1], v[3]);
        return QRectF(x1, y1, std::max(v[0], v[2]) - x1, std::max(v[1], v[3]) - y1);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

QString pdfText(QPDFObjectHandle string)
{
    try {
        return QString::fromStdString(string.getUTF8Value());
    } catch (const std::exception&) {
        return {};
    }
}
