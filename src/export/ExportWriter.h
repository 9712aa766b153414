#pragma once

#include "export/ExportOptions.h"

#include <QList>
#include <QString>
#include <QStringList>

class DocumentSchema;

// What an export wrote, and what kept it from writing.
struct ExportResult
{
    enum class Failure {
        None,
        FolderCreation, // the target folder could not be made: nothing was written
        Zip,            // the archive could not be written
    };
    Failure failure = Failure::None;
    int documents = 0;
    // Titles (or uids) of documents whose PDF could not be written.
    QStringList withoutPdf;
    // The files and folders written at the top of the export, in the order they were written.
    QStringList written;
};

// Writes the chosen formats of an export into a new folder, or a ZIP file with the same content at
// its top level: "Tabrino.xlsx", "Tabrino.csv", "Tabrino.json", one PDF per document in "Tabrino"
// (under each document's unique export name, with its folders) and the original files in
// "Originals". Whatever already stands at the target is moved to the trash first. Names that come
// from documents never leave the export folder.
class ExportWriter
{
public:
    explicit ExportWriter(ExportOptions options) : m_options(std::move(options)) {}

    ExportResult exportForPositions(const QList<DocumentSchema*>& documents, const QString& target) const;
    // The documents' records as one JSON array; false when the file could not be written (logged).
    static bool exportJSONFor(const QList<DocumentSchema*>& documents, const QString& path);

private:
    void writePdfs(const QList<DocumentSchema*>& documents, const QStringList& names, const QString& folder,
                   ExportResult& result) const;
    static void writeOriginals(const QList<DocumentSchema*>& documents, const QString& folder);

    ExportOptions m_options;
};
