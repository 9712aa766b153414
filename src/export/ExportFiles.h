#pragma once

#include <QByteArray>
#include <QString>

class DocumentSchema;

// The many small files of an export, written plainly: the export's folder is new and a ZIP's
// staging folder is thrown away, so each file needs no flush to disk of its own (the library's
// atomic writes make one per file, which for thousands of documents is most of the export's time).
namespace ExportFiles {

// The document's PDF, or its original file, copied to the path; false when it has none or the
// copy failed (logged).
bool copyPdf(const DocumentSchema& document, const QString& path);
bool copyOriginal(const DocumentSchema& document, const QString& path);
// False when the file could not be written (logged).
bool write(const QString& path, const QByteArray& bytes);

} // namespace ExportFiles
