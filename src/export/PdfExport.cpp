#include "export/PdfExport.h"

#include "export/CornerFont.h"
#include "export/JoinedPdfWriter.h"
#include "export/token/DocumentTokenObject.h"
#include "export/token/QYToken.h"

#include "model/AttributeKeys.h"
#include "model/DocumentSchema.h"
#include "model/LibraryServices.h"
#include "model/SettingsSchema.h"

#include "pdf/PdfPageTree.h"

#include "foundation/AppInfo.h"
#include "foundation/MuraLogger.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPageSize>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QUrl>

#include <qpdf/Constants.h>
#include <qpdf/FileInputSource.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <memory>
#include <optional>
#include <vector>

namespace {

using Pdfs = std::vector<std::unique_ptr<QPDF>>;

// A PDF file opened for copying its pages; nothing when it does not open as a PDF with pages. The
// file stays open until the part its pages go into is written.
std::unique_ptr<QPDF> openPdf(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return nullptr;
    auto pdf = std::make_unique<QPDF>();
    pdf->setSuppressWarnings(true);
    try {
        pdf->processInputSource(std::make_shared<FileInputSource>(QFile::encodeName(path).constData()));
        if (!PdfPageTree::isWithinDepth(*pdf) || QPDFPageDocumentHelper(*pdf).getAllPages().empty())
            return nullptr;
    } catch (const std::exception& e) {
        MuraLogger::info(QStringLiteral("#pdf cannot read ") + path + QStringLiteral(": ")
                         + QString::fromUtf8(e.what()));
        return nullptr;
    }
    return pdf;
}

QString pdfPath(const DocumentSchema& document)
{
    const QUrl url = document.zqAssetFileUrl();
    const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
    return !path.isEmpty() && QFileInfo(path).isFile() ? path : QString();
}

QPDFObjectHandle::Rectangle rectangle(const QRectF& r)
{
    return {r.left(), r.top(), r.right(), r.bottom()};
}

// One formatted sheet showing `page` (none: a blank sheet), with frame and texts when `texts` is
// given.
void appendSheet(QPDF& out, const FormattedSheet& sheet, QPDFPageObjectHelper* page, const CornerTexts* texts,
                 const QPDFObjectHandle& font, CornerFont* cornerFont)
{
    QPDFObjectHandle dictionary = QPDFObjectHandle::newDictionary();
    dictionary.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
    dictionary.replaceKey("/MediaBox", QPDFObjectHandle::newFromRectangle(rectangle(sheet.paper)));
    QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
    QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
    fonts.replaceKey("/F1", font);
    std::string content;
    if (page) {
        QPDFObjectHandle form = page->getFormXObjectForPage();
        // The page is shown as its media box shows it, not only its trim box.
        form.replaceKey("/BBox", QPDFObjectHandle::newFromRectangle(page->getMediaBox().getArrayAsRectangle()));
        const QRectF fit = texts ? sheet.content : sheet.paper;
        content = "q\n"
                  + QPDFPageObjectHelper(dictionary).placeFormXObject(form, "/Fx1", rectangle(fit), true, true, false)
                  + "Q\n";
        xobjects.replaceKey("/Fx1", out.copyForeignObject(form));
    }
    if (texts)
        content += sheet.frameAndTexts(*texts, cornerFont).toStdString();
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/XObject", xobjects);
    resources.replaceKey("/Font", fonts);
    dictionary.replaceKey("/Resources", resources);
    dictionary.replaceKey("/Contents", QPDFObjectHandle::newStream(&out, content));
    QPDFPageDocumentHelper(out).addPage(QPDFPageObjectHelper(out.makeIndirectObject(dictionary)), false);
}

// The formatted output, built in parts: the sheets of every kPartSize sources go into a part file
// of its own, written as soon as it is full, so that no more than that many sources are open (and
// held in memory) at once; the parts are joined into the output one after the other at the end. An
// output of fewer sources is written at once.
class PartedOutput
{
public:
    static constexpr size_t kPartSize = 250;

    PartedOutput() : m_cornerFont(CornerFont::load()) { start(); }

    QPDF& pdf() { return *m_out; }
    // The font of the corner texts, one object per part: the system's Unicode font, embedded with
    // the glyphs the part uses; Helvetica when the system has none.
    const QPDFObjectHandle& font() const { return m_font; }
    CornerFont* cornerFont() const { return m_cornerFont.get(); }
    // A source whose pages went into the current part: kept until the part is written.
    void keep(std::unique_ptr<QPDF> source)
    {
        m_sources.push_back(std::move(source));
        if (m_sources.size() >= kPartSize)
            writePart();
    }
    // Throws what qpdf throws.
    void finish(const QString& path, const QString& title, const QString& creator)
    {
        if (m_parts.isEmpty()) {
            embedFont();
            writeFile(*m_out, path, title, creator);
            return;
        }
        if (!QPDFPageDocumentHelper(*m_out).getAllPages().empty())
            writePart();
        m_sources.clear();
        JoinedPdfWriter joined(path);
        for (const QString& part : std::as_const(m_parts))
            (void)joined.append(part);
        if (!joined.finish(title, creator))
            throw std::runtime_error("the file could not be written");
    }

    static void writeFile(QPDF& out, const QString& path, const QString& title, const QString& creator)
    {
        if (!title.isEmpty() || !creator.isEmpty()) {
            QPDFObjectHandle info = QPDFObjectHandle::newDictionary();
            if (!title.isEmpty())
                info.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(title.toStdString()));
            if (!creator.isEmpty())
                info.replaceKey("/Creator", QPDFObjectHandle::newUnicodeString(creator.toStdString()));
            out.getTrailer().replaceKey("/Info", out.makeIndirectObject(info));
        }
        const QByteArray file = QFile::encodeName(path); // the writer keeps the pointer
        QPDFWriter writer(out, file.constData());
        writer.setObjectStreamMode(qpdf_o_generate);
        writer.write();
    }

private:
    void start()
    {
        m_out = std::make_unique<QPDF>();
        m_out->emptyPDF();
        m_out->setSuppressWarnings(true);
        // The Unicode font is filled in when the part is written, with the glyphs used by then.
        m_font = m_out->makeIndirectObject(
            m_cornerFont ? QPDFObjectHandle::newDictionary()
                         : QPDFObjectHandle::parse(
                             "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
    }
    void embedFont()
    {
        if (m_cornerFont)
            m_cornerFont->embedInto(*m_out, m_font);
    }
    void writePart()
    {
        if (!m_folder)
            m_folder.emplace();
        m_parts << m_folder->filePath(QString::number(m_parts.size()) + QStringLiteral(".pdf"));
        embedFont();
        writeFile(*m_out, m_parts.last(), {}, {});
        m_sources.clear();
        start();
    }

    std::unique_ptr<CornerFont> m_cornerFont;
    std::unique_ptr<QPDF> m_out;
    QPDFObjectHandle m_font;
    Pdfs m_sources;
    std::optional<QTemporaryDir> m_folder;
    QStringList m_parts;
};

// Writes the output: the sources its pages came from are read now.
bool finish(PartedOutput& out, const QString& path, const QString& title, const QString& creator)
{
    try {
        out.finish(path, title, creator);
        return true;
    } catch (const std::exception& e) {
        MuraLogger::error(QStringLiteral("#pdf cannot write ") + path + QStringLiteral(": ")
                          + QString::fromUtf8(e.what()));
        QFile::remove(path);
        return false;
    }
}

QString appTitle()
{
    return QStringLiteral("Tabrino - ") + QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
}

QString appCreator()
{
    return QStringLiteral("Tabrino/") + zqAppVersion() + QStringLiteral(" (EXPORT)");
}

} // namespace

PdfCornerTemplates PdfCornerTemplates::ofCurrentLibrary()
{
    PdfCornerTemplates templates;
    auto services = libraryServices();
    LibraryServices::Library* library = services ? services->currentLibrary() : nullptr;
    SettingsSchema* settings = library ? library->settingsShare() : nullptr;
    return settings ? of(*settings) : templates;
}

PdfCornerTemplates PdfCornerTemplates::of(const SettingsSchema& settings)
{
    return {settings.stringValue(attr::sTemplatePDFTopLeft), settings.stringValue(attr::sTemplatePDFTopRight),
            settings.stringValue(attr::sTemplatePDFBottomLeft), settings.stringValue(attr::sTemplatePDFBottomRight)};
}

QSizeF PdfExport::defaultPaperSize()
{
    const QLocale::Territory territory = QLocale().territory();
    const bool letter = territory == QLocale::UnitedStates || territory == QLocale::Canada
                        || territory == QLocale::Mexico || territory == QLocale::Philippines;
    return QPageSize(letter ? QPageSize::Letter : QPageSize::A4).size(QPageSize::Point);
}

PdfWriteReport PdfExport::writeJoinedPDF(const QString& path, const QStringList& inputs, bool duplex)
{
    PdfWriteReport report;
    JoinedPdfWriter out(path);
    bool opened = false;
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        const QString& input = inputs[i];
        JoinedPdfWriter::Appended appended;
        try {
            if (!input.isEmpty() && QFileInfo(input).isFile())
                appended = out.append(input);
        } catch (const std::exception& e) {
            MuraLogger::info(QStringLiteral("#pdf cannot read ") + input + QStringLiteral(": ")
                             + QString::fromUtf8(e.what()));
        }
        if (appended.pages == 0) {
            report.unreadable << i;
            continue;
        }
        opened = true;
        report.pages += appended.pages;
        if (duplex && appended.pages % 2 == 1) {
            out.appendEmptyPage(appended.lastMediaBox);
            ++report.pages;
        }
    }
    if (!opened) {
        out.discard();
        return report;
    }
    report.written = out.finish({}, {});
    if (!report.written)
        MuraLogger::error(QStringLiteral("#pdf cannot write ") + path);
    return report;
}

PdfWriteReport PdfExport::writeFormattedPDF(const QString& path, const QList<SheetSource>& inputs, QSizeF paper,
                                            bool duplex, bool numbers)
{
    PdfWriteReport report;
    const FormattedSheet sheet(paper);
    PartedOutput out;
    try {
        for (qsizetype i = 0; i < inputs.size(); ++i) {
            const SheetSource& input = inputs[i];
            const CornerTexts* texts = numbers ? &input.texts : nullptr;
            if (input.path.isEmpty()) {
                // No file: one blank sheet, framed and with its texts, and for two-sided printing
                // its empty back, so that the next document starts on a sheet of its own.
                report.unreadable << i;
                appendSheet(out.pdf(), sheet, nullptr, texts, out.font(), out.cornerFont());
                ++report.pages;
                if (duplex) {
                    appendSheet(out.pdf(), sheet, nullptr, nullptr, out.font(), out.cornerFont());
                    ++report.pages;
                }
                continue;
            }
            std::unique_ptr<QPDF> source = openPdf(input.path);
            if (!source) {
                report.unreadable << i;
                continue;
            }
            // Annotations meant for printing become part of the page, so that the sheet shows them.
            QPDFPageDocumentHelper(*source).flattenAnnotations(an_print);
            std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(*source).getAllPages();
            for (QPDFPageObjectHelper& page : pages)
                appendSheet(out.pdf(), sheet, &page, texts, out.font(), out.cornerFont());
            report.pages += static_cast<int>(pages.size());
            if (duplex && pages.size() % 2 == 1) {
                // The filler sheet stays empty: no frame, no texts.
                appendSheet(out.pdf(), sheet, nullptr, nullptr, out.font(), out.cornerFont());
                ++report.pages;
            }
            out.keep(std::move(source));
        }
    } catch (const std::exception& e) {
        MuraLogger::error(QStringLiteral("#pdf cannot lay out the PDFs: ") + QString::fromUtf8(e.what()));
        return report;
    }
    if (report.pages == 0)
        return report;
    report.written = finish(out, path, appTitle(), appCreator());
    return report;
}

CornerTexts PdfExport::cornerTextsFor(const DocumentSchema& document) const
{
    const DocumentTokenObject object(document);
    const auto evaluated = [&](const QString& storedTemplate) {
        return storedTemplate.isEmpty() ? QString()
                                        : QYToken::stringForObject(object, storedTemplate).value_or(QString());
    };
    return {evaluated(m_corners.topLeft), evaluated(m_corners.topRight), evaluated(m_corners.bottomLeft),
            evaluated(m_corners.bottomRight)};
}

QList<PdfExport::SheetSource> PdfExport::sheetSources(const QList<DocumentSchema*>& documents, bool numbers) const
{
    QList<SheetSource> sources;
    sources.reserve(documents.size());
    for (const DocumentSchema* document : documents)
        sources.append({pdfPath(*document), numbers ? cornerTextsFor(*document) : CornerTexts{}});
    return sources;
}

PdfWriteReport PdfExport::pdfForPositions(const QList<DocumentSchema*>& documents, bool duplex, bool numbers,
                                          const QString& path) const
{
    return writeFormattedPDF(path, sheetSources(documents, numbers), m_paper, duplex, numbers);
}

PdfWriteReport PdfExport::exportPDFForPositions(const QList<DocumentSchema*>& documents, const QString& path,
                                                bool formatted, bool duplex) const
{
    if (formatted)
        return pdfForPositions(documents, duplex, true, path);
    QStringList inputs;
    inputs.reserve(documents.size());
    for (const DocumentSchema* document : documents)
        inputs.append(pdfPath(*document));
    return writeJoinedPDF(path, inputs, duplex);
}

std::optional<QString> PdfExport::exportPDFForPositions(const QList<DocumentSchema*>& documents, bool formatted,
                                                        bool duplex, PdfWriteReport* report) const
{
    QTemporaryFile file(QDir(QDir::tempPath()).filePath(QStringLiteral("papyrant-XXXXXX.pdf")));
    file.setAutoRemove(false);
    if (!file.open())
        return std::nullopt;
    const QString path = file.fileName();
    file.close();
    const PdfWriteReport written = exportPDFForPositions(documents, path, formatted, duplex);
    if (report)
        *report = written;
    if (!written.written) {
        QFile::remove(path);
        return std::nullopt;
    }
    return path;
}
