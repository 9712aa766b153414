#include "export/ReportPdfJoin.h"

#include "foundation/MuraLogger.h"

#include <QFileInfo>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <memory>
#include <vector>

int ReportPdfJoin::join(const QStringList& sources, const QString& target)
{
    try {
        QPDF out;
        out.emptyPDF();
        QPDFPageDocumentHelper pages(out);
        // The sources stay open until the target is written: their pages are copied lazily.
        std::vector<std::unique_ptr<QPDF>> opened;
        int count = 0;
        for (const QString& source : sources) {
            if (!QFileInfo(source).isFile())
                continue;
            auto pdf = std::make_unique<QPDF>();
            try {
                pdf->setSuppressWarnings(true);
                const QByteArray sourceName = QFile::encodeName(source);
                pdf->processFile(sourceName.constData());
                for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(*pdf).getAllPages()) {
                    pages.addPage(page, false);
                    ++count;
                }
            } catch (const std::exception& error) {
                MuraLogger::warning(QStringLiteral("#pdf a PDF to join is left out: ")
                                    + QString::fromUtf8(error.what()));
                continue;
            }
            opened.push_back(std::move(pdf));
        }
        if (opened.empty())
            return -1;
        // The writer keeps the file name it is given until it writes.
        const QByteArray targetName = QFile::encodeName(target);
        QPDFWriter writer(out, targetName.constData());
        writer.write();
        return count;
    } catch (const std::exception& error) {
        MuraLogger::warning(QStringLiteral("#pdf the joined PDF was not written: ") + QString::fromUtf8(error.what()));
        return -1;
    }
}
