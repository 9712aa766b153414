#include "app/PdfImportModule.h"

#include "library/QYTabrinoLibrary.h"

#include "model/DocumentSchema.h"

#include "foundation/MainThread.h"
#include "foundation/MuraLogger.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Notifications.h"
#include "foundation/Trash.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {

bool looksLikePdf(const QByteArray& head)
{
    return head.startsWith("%PDF-");
}

} // namespace

PdfImportModule::PdfImportModule() : m_queue(QStringLiteral("import"), 1)
{
    m_queue.setSuspended(true);
}

PdfImportModule::~PdfImportModule()
{
    m_queue.cancelAllOperations();
    m_queue.setSuspended(false);
    // A running import hops to the main thread to make its record: the main loop keeps turning
    // while it ends.
    while (m_queue.operationCount() > 0) {
        if (isMainThread())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
        else
            m_queue.waitUntilAllOperationsAreFinished();
    }
}

void PdfImportModule::setLibrary(const std::shared_ptr<QYTabrinoLibrary>& library)
{
    m_library = library;
}

void PdfImportModule::configure()
{
    m_queue.setSuspended(false);
}

void PdfImportModule::addImportWithData(const QByteArray& data, const QString& uti)
{
    (void)importData(data, uti, ImportSessionOptions{});
}

int PdfImportModule::importUrls(const QList<QUrl>& urls, const ImportSessionOptions& session)
{
    int queued = 0;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile()) {
            MuraLogger::warning(QStringLiteral("#import Not imported (only local files for now): ")
                                + url.toDisplayString());
            continue;
        }
        const QFileInfo info(url.toLocalFile());
        QStringList files;
        if (info.isDir()) {
            QDirIterator it(info.absoluteFilePath(), QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
            while (it.hasNext())
                files << it.next();
            files.sort();
        } else {
            files << info.absoluteFilePath();
        }
        for (const QString& file : files) {
            queuePdf(file, session);
            ++queued;
        }
    }
    return queued;
}

int PdfImportModule::importData(const QByteArray& data, const QString& uti, const ImportSessionOptions& session)
{
    if (uti != QLatin1String("com.adobe.pdf") || !looksLikePdf(data)) {
        MuraLogger::warning(QStringLiteral("#import Not imported (only PDF data for now): ") + uti);
        return 0;
    }
    m_queue.addOperation([this, data, notes = session.notes] {
        zqRunOnMainSync([&] { createDocument(data, QStringLiteral("Import.pdf"), notes); });
    });
    return 1;
}

int PdfImportModule::importJson(const QVariant& /*records*/, const ImportSessionOptions& /*session*/)
{
    MuraLogger::warning(QStringLiteral("#import Not imported (JSON records are not handled yet)"));
    return 0;
}

void PdfImportModule::queuePdf(const QString& path, const ImportSessionOptions& session)
{
    m_queue.addOperation([this, path, session] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileBytes) {
            MuraLogger::warning(QStringLiteral("#import Cannot read ") + path);
            return;
        }
        const QByteArray bytes = file.readAll();
        if (!looksLikePdf(bytes)) {
            MuraLogger::warning(QStringLiteral("#import Not imported (not a PDF): ") + path);
            return;
        }
        const QString name = QFileInfo(path).fileName();
        zqRunOnMainSync([&] { createDocument(bytes, name, session.notes); });
        if (session.deleteAfterImport.contains(path) && !moveItemToTrash(path))
            MuraLogger::warning(QStringLiteral("#import Could not move to the trash: ") + path);
    });
}

void PdfImportModule::createDocument(const QByteArray& pdf, const QString& fileName, const QString& notes)
{
    auto library = m_library.lock();
    if (!library || !library->moc())
        return;
    ManagedObjectContext* moc = library->moc().get();
    DocumentSchema* document = DocumentSchema::zqMakeDocumentSchema(moc);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    document->setValue(QStringLiteral("title"), QFileInfo(fileName).completeBaseName());
    document->setValue(QStringLiteral("importGroupDate"), now);
    document->setValue(QStringLiteral("busy"), false);
    if (!notes.isEmpty())
        document->setValue(QStringLiteral("notes"), notes);
    if (!document->zqAssetSetSyncWithData(pdf, fileName, QStringLiteral("application/pdf"))) {
        MuraLogger::error(QStringLiteral("#import Could not store the file of ") + fileName);
        moc->deleteObject(document);
        return;
    }
    moc->zqSaveAndHandleError();
    MuraLogger::info(QStringLiteral("#import Imported ") + fileName);
    NotificationCenter::defaultCenter().post(NOTIFICATION_didImportItem, nullptr,
                                             {{QStringLiteral("docUID"), document->uid()}});
}
