#include "app/PdfPrinting.h"

#include "pdf/SmartPDFDocument.h"

#include "foundation/MuraLogger.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTransform>

namespace {

// Pages are drawn at most this finely; printers beyond it gain nothing visible for documents.
constexpr int kMaxDpi = 300;

} // namespace

bool PdfPrinting::printTo(const QString& path, QPrinter& printer)
{
    const SmartPDFDocument::Ptr document = SmartPDFDocument::fromFile(path);
    if (!document || document->pageCount() == 0) {
        MuraLogger::warning(QStringLiteral("#export The PDF to print could not be read"));
        return false;
    }
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const int dpi = qMin(printer.resolution(), kMaxDpi);
    for (int i = 0; i < document->pageCount(); ++i) {
        if (i > 0 && !printer.newPage())
            break;
        const SmartPDFPage::Ptr page = document->page(i);
        if (!page)
            continue;
        // The painter's origin is the top left corner of the printable area.
        const QRectF area(QPointF(0, 0), printer.pageLayout().paintRectPixels(printer.resolution()).size());
        const QSizeF points = page->bounds(PdfDisplayBox::cropBox).size();
        // A landscape page on portrait paper (or the other way round) is turned.
        const bool turn = (points.width() > points.height()) != (area.width() > area.height());
        const auto image =
            page->renderBitmap(qMax(1, int(points.width() * dpi / 72.0)), qMax(1, int(points.height() * dpi / 72.0)));
        if (!image.ok())
            continue;
        QSizeF shown = points * (printer.resolution() / 72.0);
        if (turn)
            shown.transpose();
        const double scale = qMin(1.0, qMin(area.width() / shown.width(), area.height() / shown.height()));
        shown *= scale;
        const QRectF target(area.center() - QPointF(shown.width() / 2, shown.height() / 2), shown);
        painter.save();
        painter.translate(target.center());
        if (turn)
            painter.rotate(90);
        const QSizeF drawn = turn ? shown.transposed() : shown;
        painter.drawImage(QRectF(QPointF(-drawn.width() / 2, -drawn.height() / 2), drawn), image.value());
        painter.restore();
    }
    return painter.end();
}

bool PdfPrinting::print(const QString& path, const QString& jobTitle, QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(jobTitle);
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(jobTitle);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    return printTo(path, printer);
}
