#include "app/LibraryActions.h"

#include "app/LibraryImport.h"
#include "app/LibraryPanels.h"
#include "app/LibrarySession.h"
#include "app/WebLinks.h"

#include "import/ImportTypes.h"
#include "import/QYImport.h"
#include "import/QYImportGrandTotal.h"

#include "library/QYTabrinoLibrary.h"

#include "model/AttributeKeys.h"
#include "model/CategorySchema.h"
#include "model/ContactSchema.h"
#include "model/DocumentSchema.h"
#include "model/FetchPredicates.h"
#include "model/TagSchema.h"

#include "foundation/ErrorAlert.h"
#include "foundation/Localization.h"
#include "foundation/MainThread.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Notifications.h"

#include <QDateTime>

LibraryActions::LibraryActions(const std::shared_ptr<LibrarySession>& session)
    : m_session(session), m_library(session ? session->library() : nullptr)
{
}

void LibraryActions::doImport(QWidget* window)
{
    importFiles(LibraryPanels::runImportPanel(window));
}

void LibraryActions::doImportFolder(QWidget* window)
{
    importFiles(LibraryPanels::runImportFolderPanel(window));
}

void LibraryActions::doImportWebAddress(QWidget* window)
{
    if (const std::optional<QUrl> address = LibraryPanels::runWebAddressPanel(window))
        importUrls({*address});
}

void LibraryActions::importFiles(const QStringList& paths)
{
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    importUrls(urls);
}

void LibraryActions::importUrls(const QList<QUrl>& urls)
{
    // The panels are modal: the library may have closed while one was open.
    const auto session = m_session.lock();
    if (urls.isEmpty() || !session)
        return;
    if (const auto import = LibraryImport::of(session->import()))
        (void)import->importUrls(urls, ImportSessionOptions{});
}

void LibraryActions::handleData(const QByteArray& data)
{
    zqRunOnMainAsync([weak = m_session, data] {
        const auto session = weak.lock();
        if (session && session->import())
            session->import()->addImportWithData(data, ImportTypes::kPNG);
    });
}

void LibraryActions::doImportFromGrandTotal(QWidget* window)
{
    if (const auto path = LibraryPanels::runGrandTotalPanel(window))
        importGrandTotalFile(*path);
}

void LibraryActions::importGrandTotalFile(const QString& path)
{
    const auto session = m_session.lock();
    if (!session || !session->import())
        return;
    const auto records = QYImportGrandTotal::invoicesFromFile(path);
    if (!records) {
        zqShowErrorAlert(lc(records.error()));
        return;
    }
    session->import()->importFromGrandTotal(*records);
}

QString LibraryActions::doNewEntry()
{
    auto library = m_library.lock();
    if (!library || !library->moc())
        return {};
    ManagedObjectContext* moc = library->moc().get();
    DocumentSchema* document = DocumentSchema::zqMakeDocumentSchema(moc);
    const QDateTime now = QDateTime::currentDateTime();
    document->setValue(attr::date, now);
    document->setValue(attr::importGroupDate, now);
    document->setValue(attr::busy, false);
    moc->zqSaveAndHandleError();
    const QString uid = document->uid();
    NotificationCenter::defaultCenter().postValue(NOTIFICATION_shouldSelectDocumentByUID, uid);
    return uid;
}

void LibraryActions::doTrashDeletePermanentlyAll(bool confirmed)
{
    auto library = m_library.lock();
    if (!confirmed || !library || !library->moc())
        return;
    ManagedObjectContext* moc = library->moc().get();
    const QList<ManagedObject*> documents =
        moc->zqFetch(QString::fromUtf16(DocumentSchema::kEntityName), Predicate::parse(kArchivedPredicate));
    moc->performAndWait([&] {
        for (ManagedObject* object : documents)
            if (auto* document = dynamic_cast<DocumentSchema*>(object))
                document->setZqIsDeleted(true);
    });
    library->saveDocument();
}

int LibraryActions::trashCount() const
{
    auto library = m_library.lock();
    if (!library || !library->moc())
        return 0;
    return int(
        library->moc()->zqCount(QString::fromUtf16(DocumentSchema::kEntityName), Predicate::parse(kArchivedPredicate)));
}

void LibraryActions::doAddSearchTerm(const QString& term)
{
    const auto session = m_session.lock();
    if (!session || term.isEmpty())
        return;
    const QString current = session->searchString();
    session->setSearchString(current.isEmpty() ? term : current + QLatin1Char(' ') + term);
}

void LibraryActions::doSearchHelp()
{
    WebLinks::openPlain(WebLinks::helpPage(QStringLiteral("search")));
}

void LibraryActions::doOpenImportHelpPage()
{
    WebLinks::openPlain(WebLinks::helpPage(QStringLiteral("import")));
}

void LibraryActions::doSaveCopyTo()
{
    zqShowErrorAlert(lc(QStringLiteral("Currently not available due to missing implementation related to sync")));
}

QString LibraryActions::description() const
{
    auto library = m_library.lock();
    if (!library || !library->moc())
        return QStringLiteral("<QYTabrinoLibrary>");
    ManagedObjectContext* moc = library->moc().get();
    const auto count = [moc](const char16_t* entity) {
        return QString::number(moc->zqCount(QString::fromUtf16(entity)));
    };
    return QStringLiteral("<QYTabrinoLibrary docs=") + count(DocumentSchema::kEntityName) + QStringLiteral(" contacts=")
           + count(ContactSchema::kEntityName) + QStringLiteral(" categories=") + count(CategorySchema::kEntityName)
           + QStringLiteral(" tags=") + count(TagSchema::kEntityName) + QLatin1Char('>');
}
