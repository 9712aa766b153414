/*
 * Runs the chosen export formats one after another into a single folder and collects what happened
 * in one ExportResult. A format that fails is only noted there and the next one still runs; a
 * progress report that answers false ends the run at that step. The main method hands one step
 * callback to the PDF and originals writers, so all formats share one running count. For a ZIP the
 * folder is a temporary one that is packed at the end, so a run cancelled earlier puts no archive
 * at the target.
 */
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
#include "foundation/Localization.h"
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
    // The comparison includes the slash after the folder, so a sibling that merely starts with the
    // same letters does not pass: below "/x/Tabrino" the path "/x/Tabrino2/a.pdf" is refused. It
    // has to follow cleanPath, which resolves ".." parts; before that, "/x/Tabrino/../a.pdf" would
    // pass.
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
    // Only the last extension is split off, so a taken "a.b.pdf" becomes "a.b 2.pdf", then "a.b
    // 3.pdf".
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

bool ExportWriter::exportJSONFor(const QList<DocumentSchema*>& documents, const QString& path, QString* why)
{
    QVariantList records;
    for (const DocumentSchema* document : documents)
        records << document->toJSONObject();
    const QByteArray bytes = jsonData(records);
    // QSaveFile writes to a temporary file and puts it in place at commit, so a failed open or a
    // short write leaves no partial JSON file at the path.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    MuraLogger::error(QStringLiteral("Error exporting JSON: ") + file.errorString());
    if (why)
        *why = file.errorString();
    return false;
}

bool ExportWriter::writePdfs(const QList<DocumentSchema*>& documents, const QStringList& names, const QString& folder,
                             ExportResult& result, const Step& step) const
{
    const PdfExport pdf(m_options.corners, m_options.paper);
    // The report gives positions in the document list, which are turned into names here.
    const auto missing = [&](const QList<qsizetype>& positions) {
        for (qsizetype position : positions)
            result.withoutPdf << nameOf(*documents[position]);
    };
    if (m_options.pdfMode == 1) {
        const QString path = QDir(folder).filePath(QStringLiteral("Tabrino.pdf"));
        const PdfWriteReport report =
            pdf.exportPDFForPositions(documents, path, m_options.pdfFormatted, m_options.pdfDuplex);
        missing(report.unreadable);
        if (report.written) {
            result.written << QStringLiteral("Tabrino.pdf");
            // Unreadable documents are not in the joined file, so they are taken off its count: 10
            // documents with 2 unreadable give 8.
            result.documentsIn.insert(QStringLiteral("Tabrino.pdf"), int(documents.size() - report.unreadable.size()));
        } else if (report.unreadable.size() < documents.size()) {
            // When every document was unreadable, each is already listed as lacking its PDF, and
            // the file is not reported as a second problem.
            result.failedFiles << QStringLiteral("Tabrino.pdf: ") + lc(QStringLiteral("the file could not be written"));
        }
        return step();
    }
    const QString pdfs = QDir(folder).filePath(QStringLiteral("Tabrino"));
    QDir().mkpath(pdfs);
    int pdfCount = 0;
    for (qsizetype i = 0; i < documents.size(); ++i) {
        // Names and documents run in parallel by position. A position without a name gives an
        // empty string from value(), and a name that inside() refuses counts as a missing PDF, not
        // as an error that ends the export.
        const auto path = inside(pdfs, names.value(i));
        // An export name may contain folders, which must exist before the PDF is written into
        // them.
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
        else
            ++pdfCount;
        // The step is counted for failed documents too, since stepCount() counts one for each
        // document.
        if (!step())
            return false;
    }
    result.written << QStringLiteral("Tabrino");
    result.documentsIn.insert(QStringLiteral("Tabrino"), pdfCount);
    return true;
}

bool ExportWriter::writeOriginals(const QList<DocumentSchema*>& documents, const QString& folder, ExportResult& result,
                                  const Step& step)
{
    const QString originals = QDir(folder).filePath(QStringLiteral("Originals"));
    QDir().mkpath(originals);
    int copied = 0;
    for (const DocumentSchema* document : documents) {
        // A document without an original is no failure and adds nothing to the result, but its
        // step below still counts.
        if (!document->zqAssetOriginalFileUrl().isEmpty()) {
            // Only the part after the last slash is kept, so the originals lie side by side
            // without subfolders: "2024/Bills/Shop" with the extension "jpg" becomes "Shop.jpg".
            // Dropping the folders can make names collide, which unusedFileName() settles with
            // "Shop 2.jpg".
            QString name = document->promisedFileNameTorso().section(QLatin1Char('/'), -1);
            const QString extension = document->zqAssetOriginalPathExtension();
            if (!extension.isEmpty())
                name += QLatin1Char('.') + extension;
            const auto path = inside(originals, name);
            if (path && ExportFiles::copyOriginal(*document, unusedFileName(*path)))
                ++copied;
            else
                result.failedFiles << QStringLiteral("Originals/") + name + QStringLiteral(": ")
                                          + lc(QStringLiteral("the file could not be written"));
        }
        if (!step())
            return false;
    }
    result.documentsIn.insert(QStringLiteral("Originals"), copied);
    return true;
}

// Has to agree with the places that call the step callback, or the progress would end short of the
// total or run past it. With 5 documents, CSV, one PDF per document, originals and ZIP this gives
// 1 + 5 + 5 + 1 = 12.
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

    // Destroying the QTemporaryDir deletes its folder, so it is held at this level to last until
    // the archive has been made. It stays empty when no ZIP is wanted, and the target itself is
    // then the folder.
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
    // Built once and used for both the workbook and the CSV file, so the two get the same columns
    // and sign setting.
    const ExportRows rows(ExportColumns::withTaxRatesOf(m_options.columns, documents), m_options.sign);
    // A chosen file is written whole, with every document, or counted as failed.
    const auto wrote = [&](const char* name, bool ok, int count, const QString& why = QString()) {
        const QString file = QString::fromLatin1(name);
        if (ok) {
            result.written << file;
            result.documentsIn.insert(file, count);
        } else {
            result.failedFiles << file + QStringLiteral(": ")
                                      + (why.isEmpty() ? lc(QStringLiteral("the file could not be written")) : why);
        }
    };
    const int all = static_cast<int>(documents.size());
    const int total = stepCount(documents.size());
    int done = 0;
    // Without a progress callback this is always true and nothing is counted.
    const Step step = [&] { return !m_progress || m_progress(++done, total); };
    const auto cancelled = [&] {
        result.failure = ExportResult::Failure::Cancelled;
        return result;
    };
    if (m_options.datev) {
        int included = 0;
        const bool ok = QYExportDATEV::exportDATEVForPositions(documents, out.filePath(QStringLiteral("DATEV.zip")),
                                                               &result.leftOutOfDatev, &included);
        wrote("DATEV.zip", ok, included);
        if (!step())
            return cancelled();
    }
    if (m_options.xls) {
        wrote("Tabrino.xlsx",
              SpreadsheetExport(rows).exportXLSForPositions(
                  documents, out.filePath(QStringLiteral("Tabrino.xlsx")),
                  static_cast<SpreadsheetExport::GroupBy>(m_options.xlsGrouped)),
              all);
        if (!step())
            return cancelled();
    }
    if (m_options.csv) {
        wrote("Tabrino.csv",
              CsvExport(rows).exportCSVForPositions(documents, out.filePath(QStringLiteral("Tabrino.csv"))), all);
        if (!step())
            return cancelled();
    }
    if (m_options.json) {
        QString why;
        // The last argument is passed by reference and read only inside the lambda, after all
        // arguments have been evaluated. The reason set by exportJSONFor() is therefore there
        // whatever the order of evaluation.
        wrote("Tabrino.json", exportJSONFor(documents, out.filePath(QStringLiteral("Tabrino.json")), &why), all, why);
        if (!step())
            return cancelled();
    }
    // False means only that the user's progress report stopped the run; PDFs that failed are in
    // the result and do not end it.
    if (m_options.pdf && !writePdfs(documents, names, folder, result, step))
        return cancelled();
    if (m_options.original) {
        if (!writeOriginals(documents, folder, result, step))
            return cancelled();
        // Added here and not in writeOriginals(), so the folder is listed only after all documents
        // have been gone through.
        result.written << QStringLiteral("Originals");
    }
    if (m_options.zip && !ZipArchive::zipFolderContent(folder, target))
        result.failure = ExportResult::Failure::Zip;
    // The archive has already been attempted at this point, so the answer is ignored and can no
    // longer cancel the export.
    if (m_options.zip)
        (void)step();
    return result;
}
