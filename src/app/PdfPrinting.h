#pragma once

#include <QString>

class QPrinter;
class QWidget;

// Prints a PDF file through the print dialog: each page drawn at the printer's resolution, turned
// when its orientation differs from the paper's, and scaled down to fit the printable area (never
// enlarged), centred.
namespace PdfPrinting {

// Asks with the print dialog on `parent`, then prints; false when the file does not open as a PDF
// or the dialog was cancelled.
bool print(const QString& path, const QString& jobTitle, QWidget* parent);
// Prints onto a printer already set up (the dialog's, or a PDF file printer in tests).
bool printTo(const QString& path, QPrinter& printer);

} // namespace PdfPrinting
