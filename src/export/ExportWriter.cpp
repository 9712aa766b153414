#include "export/ExportWriter.h"

#include "export/ExportColumns.h"

#include "export/CsvExport.h"
#include "export/ExportFiles.h"
#include "export/PdfExport.h"
#include "export/QYExportDATEV.h"
#include "export/SpreadsheetExport.h"
#include "export/ZipArchive.h"

#include "model/DocumentSchema.h"

#include "foundation/Identifiers.h"
#include "foundation/JsonWriter.h"
#include "foundation/MuraLogger.h"
#include "foundation/TextUtils.h"
#include "foundation/Trash.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// `relative` below `folder`, or nothing when it would lead out of it.
std::optional<QString> inside(const QString& folder, const QString& relative)
{
    const QString clean = mura::stringBySanitizingFileNameAcceptFolderSlashes(relative);
    if (clean.isEmpty())
        return std::nullopt;
    const QString path = QDir::cleanPath(QDir(folder).filePath(clean));
    if (!path.startsWith(QDir::cleanPath(folder) + QLatin1Char('/')))
        return std::nullopt;
    return path;
}

// The same name with " 2", " 3", … before its extension while something stands there.
QString unusedFileName(const QString& path)
{
    if (!QFileInfo::exists(path))
        return path;
    const QFileInfo info(path);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const QString stem = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
    for (int n = 2;; ++n) {
        const QString candidate = info.dir().filePath(QStringLiteral("%1 %2%3").arg(stem).arg(n).arg(suffix));
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

QString nameOf(const DocumentSchema& document)
{
    const QString title = document.title();
    return title.isEmpty() ? document.uid() : title;
}

} // namespace

bool ExportWriter::exportJSONFor(const QList<DocumentSchema*>& documents, const QString& path)
{
    QVariantList records;
    for (const DocumentSchema* document : documents)
        records << document->toJSONObject();
    const QByteArray bytes = jsonData(records);
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    MuraLogger::error(QStringLiteral("Error exporting JSON: ") + file.errorString());
    return false;
}

bool ExportWriter::writePdfs(const QList<DocumentSchema*>& documents, const QStringList& names, const QString& folder,
                             ExportResult& result, const Step& step) const
{
    const PdfExport pdf(m_options.corners, m_options.paper);
    const auto missing = [&](const QList<qsizetype>& positions) {
        for (qsizetype position : positions)
            result.withoutPdf << nameOf(*documents[position]);
    };
    if (m_options.pdfMode == 1) {
        const QString path = QDir(folder).filePath(QStringLiteral("Tabrino.pdf"));
        const PdfWriteReport report =
            pdf.exportPDFForPositions(documents, path, m_options.pdfFormatted, m_options.pdfDuplex);
        missing(report.unreadable);
        if (report.written)
            result.written << QStringLiteral("Tabrino.pdf");
        return step();
    }
    const QString pdfs = QDir(folder).filePath(QStringLiteral("Tabrino"));
    QDir().mkpath(pdfs);
    for (qsizetype i = 0; i < documents.size(); ++i) {
        const auto path = inside(pdfs, names.value(i));
        if (path)
            QDir().mkpath(QFileInfo(*path).absolutePath());
        bool written = false;
        if (path && m_options.pdfFormatted) {
            // One document's sheets never get a filler page.
            const PdfWriteReport report = pdf.exportPDFForPositions({documents[i]}, *path, true, false);
            written = report.written && report.unreadable.isEmpty();
        } else if (path) {
            written = ExportFiles::copyPdf(*documents[i], *path);
        }
        if (!written)
            result.withoutPdf << nameOf(*documents[i]);
        if (!step())
            return false;
    }
    result.written << QStringLiteral("Tabrino");
    return true;
}

bool ExportWriter::writeOriginals(const QList<DocumentSchema*>& documents, const QString& folder, const Step& step)
{
    const QString originals = QDir(folder).filePath(QStringLiteral("Originals"));
    QDir().mkpath(originals);
    for (const DocumentSchema* document : documents) {
        if (!document->zqAssetOriginalFileUrl().isEmpty()) {
            QString name = document->promisedFileNameTorso().section(QLatin1Char('/'), -1);
            const QString extension = document->zqAssetOriginalPathExtension();
            if (!extension.isEmpty())
                name += QLatin1Char('.') + extension;
            const auto path = inside(originals, name);
            if (path)
                (void)ExportFiles::copyOriginal(*document, unusedFileName(*path));
        }
        if (!step())
            return false;
    }
    return true;
}

int ExportWriter::stepCount(qsizetype documents) const
{
    // One joined PDF is one step; PDFs one per document and the originals are one step a document.
    const int pdfs = !m_options.pdf ? 0 : m_options.pdfMode == 1 ? 1 : int(documents);
    const int originals = m_options.original ? int(documents) : 0;
    return int(m_options.datev) + int(m_options.xls) + int(m_options.csv) + int(m_options.json) + int(m_options.zip)
           + pdfs + originals;
}

ExportResult ExportWriter::exportForPositions(const QList<DocumentSchema*>& documents, const QString& target) const
{
    ExportResult result;
    result.documents = static_cast<int>(documents.size());
    const QStringList names = DocumentSchema::uniquePromisedFileNamesForDocumentEntities(documents, false);
    if (QFileInfo::exists(target))
        (void)moveItemToTrash(target);

    std::optional<QTemporaryDir> staging;
    QString folder = target;
    if (m_options.zip) {
        staging.emplace();
        folder = QDir(staging->path()).filePath(zqUUID());
    }
    if (!QDir().mkpath(folder)) {
        result.failure = ExportResult::Failure::FolderCreation;
        return result;
    }
    const QDir out(folder);
    const ExportRows rows(ExportColumns::withTaxRatesOf(m_options.columns, documents), m_options.sign);
    const auto wrote = [&](const char* name) { result.written << QString::fromLatin1(name); };
    const int total = stepCount(documents.size());
    int done = 0;
    const Step step = [&] { return !m_progress || m_progress(++done, total); };
    const auto cancelled = [&] {
        result.failure = ExportResult::Failure::Cancelled;
        return result;
    };
    if (m_options.datev && QYExportDATEV::exportDATEVForPositions(documents, out.filePath(QStringLiteral("DATEV.zip"))))
        wrote("DATEV.zip");
    if (m_options.datev && !step())
        return cancelled();
    if (m_options.xls
        && SpreadsheetExport(rows).exportXLSForPositions(documents, out.filePath(QStringLiteral("Tabrino.xlsx")),
                                                         static_cast<SpreadsheetExport::GroupBy>(m_options.xlsGrouped)))
        wrote("Tabrino.xlsx");
    if (m_options.xls && !step())
        return cancelled();
    if (m_options.csv && CsvExport(rows).exportCSVForPositions(documents, out.filePath(QStringLiteral("Tabrino.csv"))))
        wrote("Tabrino.csv");
    if (m_options.csv && !step())
        return cancelled();
    if (m_options.json && exportJSONFor(documents, out.filePath(QStringLiteral("Tabrino.json"))))
        wrote("Tabrino.json");
    if (m_options.json && !step())
        return cancelled();
    if (m_options.pdf && !writePdfs(documents, names, folder, result, step))
        return cancelled();
    if (m_options.original) {
        if (!writeOriginals(documents, folder, step))
            return cancelled();
        wrote("Originals");
    }
    if (m_options.zip && !ZipArchive::zipFolderContent(folder, target))
        result.failure = ExportResult::Failure::Zip;
    if (m_options.zip)
        (void)step();
    return result;
}
