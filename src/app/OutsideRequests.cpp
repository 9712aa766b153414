#include "app/OutsideRequests.h"

#include "app/AppIdentity.h"
#include "app/ImportPackage.h"
#include "app/OutsideUrl.h"

#include "import/QYImportGrandTotal.h"

#include "foundation/ErrorAlert.h"
#include "foundation/Localization.h"
#include "foundation/MuraLogger.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString describe(const QStringList& items)
{
    return QLatin1Char('(') + items.join(QStringLiteral(", ")) + QLatin1Char(')');
}

} // namespace

bool OutsideRequests::isLibraryPackage(const QString& path)
{
    const QFileInfo info(path);
    return info.isDir() && info.suffix() == AppIdentity::kLibraryExtension;
}

bool OutsideRequests::isImportFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.suffix() == AppIdentity::kImportFileExtension;
}

bool OutsideRequests::isMoveAfterImportFile(const QString& path, const QString& tempRoot)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.isSymLink() || !info.fileName().startsWith(QLatin1String("TabrinoMove-")))
        return false;
    const QString root = QFileInfo(tempRoot).canonicalFilePath();
    return !root.isEmpty() && info.canonicalFilePath().startsWith(root + QLatin1Char('/'));
}

void OutsideRequests::openURLs(const QList<QUrl>& urls)
{
    QStringList texts;
    for (const QUrl& url : urls)
        texts << url.toDisplayString();
    MuraLogger::info(QStringLiteral("#open application openURLs ") + describe(texts));

    for (const QUrl& url : urls) {
        if (!OutsideUrl::isOwnScheme(url))
            continue;
        const OutsideUrl request = OutsideUrl::parse(url);
        switch (request.kind) {
        case OutsideUrl::Kind::Import:
            if (!m_target.confirmLinkImport(request.pdf.size())) {
                MuraLogger::info(QStringLiteral("#open The user declined the import of a link"));
                return;
            }
            m_target.openDefaultLibrary(true, [this, pdf = request.pdf] { m_target.importPdfData(pdf); });
            return;
        case OutsideUrl::Kind::Support: m_target.showSupportForm(request.threadId); return;
        case OutsideUrl::Kind::Refused:
            MuraLogger::warning(QStringLiteral("#open Refused the URL ") + url.scheme() + QStringLiteral("://")
                                + url.host() + QStringLiteral(": ") + request.reason);
            return;
        case OutsideUrl::Kind::NotOwnScheme: break;
        }
    }
    QStringList paths;
    for (const QUrl& url : urls) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
        else
            MuraLogger::warning(QStringLiteral("#open Refused the URL ") + url.toDisplayString()
                                + QStringLiteral(": neither an own scheme nor a file"));
    }
    if (!paths.isEmpty())
        openFiles(paths);
}

void OutsideRequests::openFiles(const QStringList& paths)
{
    MuraLogger::info(QStringLiteral("#open FILENAMES ") + describe(paths));
    QStringList libraries;
    QStringList items;
    bool display = true;
    for (const QString& entry : paths) {
        const QString path = QFileInfo(entry).absoluteFilePath();
        if (isLibraryPackage(path)) {
            libraries << path;
        } else if (isImportFile(path)) {
            items << path;
            display = true;
        } else if (ImportPackage::isImportPackage(path)) {
            items << path;
            display = false;
        } else if (isMoveAfterImportFile(path, QDir::tempPath())) {
            items << path;
            display = false;
        } else {
            items << path;
        }
    }
    if (!libraries.isEmpty()) {
        m_target.openLibrary(libraries.last(), display, [this, items] {
            if (!items.isEmpty())
                m_target.queueOnMain([this, items] { openFiles(items); });
        });
        return;
    }
    if (items.isEmpty())
        return;
    m_target.openDefaultLibrary(display, [this, items] {
        m_target.queueOnMain([this, items] { importItems(items, ImportSessionOptions{}); });
    });
}

void OutsideRequests::importItems(const QStringList& items, ImportSessionOptions session)
{
    QList<QUrl> urls;
    for (const QString& item : items) {
        if (isImportFile(item)) {
            // The file itself is not imported, only the invoices it lists.
            const auto records = QYImportGrandTotal::invoicesFromFile(item);
            if (records)
                m_target.importInvoiceRecords(*records);
            else
                zqShowErrorAlert(lc(records.error()));
            continue;
        }
        if (ImportPackage::isImportPackage(item)) {
            const ImportPackage package = ImportPackage::read(item);
            if (!package.note.isEmpty())
                session.notes = package.note;
            if (package.urlsPastLimit > 0)
                zqShowErrorAlert(
                    lc(QStringLiteral("import.packageUrlsPastLimit"))
                        .replace(QStringLiteral("%1"), QString::number(package.urlsPastLimit + ImportPackage::kMaxUrls))
                        .replace(QStringLiteral("%2"), QString::number(ImportPackage::kMaxUrls)));
            urls << package.urls;
            continue;
        }
        urls << QUrl::fromLocalFile(item);
        if (isMoveAfterImportFile(item, QDir::tempPath()))
            session.deleteAfterImport.insert(item);
    }
    m_target.importUrls(urls, session);
}
