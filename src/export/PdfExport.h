#pragma once

#include "export/FormattedSheet.h"

#include <QList>
#include <QSizeF>
#include <QString>

#include <optional>

class DocumentSchema;
class SettingsSchema;

// The stored templates of the four corner texts of formatted sheets (empty: nothing drawn there).
struct PdfCornerTemplates
{
    QString topLeft;
    QString topRight;
    QString bottomLeft;
    QString bottomRight;

    // The templates of a library's shared settings record.
    static PdfCornerTemplates of(const SettingsSchema& settings);
    // Those of the open library; none without a library.
    static PdfCornerTemplates ofCurrentLibrary();
};

// What a PDF writer made of its inputs.
struct PdfWriteReport
{
    // The file was written; false when nothing could be read (nothing is written then) or the
    // file could not be written.
    bool written = false;
    int pages = 0;
    // Positions of the inputs without a readable PDF: no file, or one that does not open as a PDF.
    QList<qsizetype> unreadable;
};

// The PDF side of the export: the documents' PDFs joined into one file, or every page of every
// document fitted onto sheets of the paper inside a frame with the four corner texts of the
// document's templates ("formatted"). With duplex, each document is completed to an even page count
// with an empty page, so that two-sided printing starts every document on a new sheet.
//
// Sources are read from their files on demand while the output is written, so that thousands of
// documents need no open file each; nothing here keeps state between calls, and the writers may
// run on any thread.
class PdfExport
{
public:
    PdfExport(PdfCornerTemplates corners, QSizeF paper) : m_corners(std::move(corners)), m_paper(paper) {}

    // The paper of the user's region: US Letter in North America and the Philippines, else A4.
    static QSizeF defaultPaperSize();

    // Joined (the documents' PDFs; documents without one are left out) or formatted (one blank
    // framed sheet for a document without a PDF file).
    PdfWriteReport exportPDFForPositions(const QList<DocumentSchema*>& documents, const QString& path, bool formatted,
                                         bool duplex) const;
    // The same into a new file in the temporary folder; its path is the result's, nothing when no
    // file could be made.
    std::optional<QString> exportPDFForPositions(const QList<DocumentSchema*>& documents, bool formatted, bool duplex,
                                                 PdfWriteReport* report = nullptr) const;

    // The pages of the PDF files in order into one file; a file that does not open is left out.
    static PdfWriteReport writeJoinedPDF(const QString& path, const QStringList& inputs, bool duplex);

    // Formatted sheets of the documents. `numbers` switches frame and corner texts on; without it
    // each page is fitted onto the whole paper.
    PdfWriteReport pdfForPositions(const QList<DocumentSchema*>& documents, bool duplex, bool numbers,
                                   const QString& path) const;

    // The same for inputs given as files with their corner texts (an empty path: one blank sheet).
    struct SheetSource
    {
        QString path;
        CornerTexts texts;
    };
    static PdfWriteReport writeFormattedPDF(const QString& path, const QList<SheetSource>& sources, QSizeF paper,
                                            bool duplex, bool numbers);
    // The files and corner texts of the documents (texts only with `numbers`), read on the
    // documents' thread, for writeFormattedPDF() on any other.
    QList<SheetSource> sheetSources(const QList<DocumentSchema*>& documents, bool numbers) const;
    QSizeF paper() const { return m_paper; }

private:
    CornerTexts cornerTextsFor(const DocumentSchema& document) const;

    PdfCornerTemplates m_corners;
    QSizeF m_paper;
};
