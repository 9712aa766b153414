#pragma once

#include "export/ExportOptions.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class DocumentSchema;

// What an export wrote, and what kept it from writing.
struct ExportResult
{
    enum class Failure {
        None,
        FolderCreation, // the target folder could not be made: nothing was written
        Zip,            // the archive could not be written
        Cancelled,      // stopped by its progress report: what was written is incomplete
        Placing,        // written, but it could not be moved to where it was asked for
        Reading,        // the documents could not be read: nothing was written
    };
    Failure failure = Failure::None;
    int documents = 0;
    // Titles (or uids) of documents whose PDF is missing or unreadable, or could not be written.
    QStringList withoutPdf;
    // Documents the DATEV package leaves out, as "<title>: <reason>".
    QStringList leftOutOfDatev;
    // The files and folders written at the top of the export, in the order they were written.
    QStringList written;
    // How many documents each of them holds.
    QHash<QString, int> documentsIn;
    // Chosen files that could not be written (or only in part), as "<name>: <reason>"; the rest of
    // the export is written all the same.
    QStringList failedFiles;
};

// Writes the chosen formats of an export into a new folder, or a ZIP file with the same content at
// its top level: "DATEV.zip", "Tabrino.xlsx", "Tabrino.csv", "Tabrino.json", the PDFs (joined or
// formatted into "Tabrino.pdf", or one per document in "Tabrino" under each document's unique
// export name, with its folders) and the original files in "Originals". Whatever already stands at the target is moved
// to the trash first. Names that come from documents never leave the export folder.
class ExportWriter
{
public:
    explicit ExportWriter(ExportOptions options) : m_options(std::move(options)) {}

    // Told after each step (a whole file, one document's PDF or original, the archive) with the
    // steps done and all steps; answering false stops the export, which then fails as Cancelled.
    using Progress = std::function<bool(int done, int total)>;
    void setProgress(Progress progress) { m_progress = std::move(progress); }

    ExportResult exportForPositions(const QList<DocumentSchema*>& documents, const QString& target) const;
    // The documents' records as one JSON array; false when the file could not be written (logged,
    // and the reason given in `why`).
    static bool exportJSONFor(const QList<DocumentSchema*>& documents, const QString& path, QString* why = nullptr);

private:
    // A step of the export is done; false when the export is to stop.
    using Step = std::function<bool()>;
    bool writePdfs(const QList<DocumentSchema*>& documents, const QStringList& names, const QString& folder,
                   ExportResult& result, const Step& step) const;
    static bool writeOriginals(const QList<DocumentSchema*>& documents, const QString& folder, ExportResult& result,
                               const Step& step);
    int stepCount(qsizetype documents) const;

    ExportOptions m_options;
    Progress m_progress;
};
