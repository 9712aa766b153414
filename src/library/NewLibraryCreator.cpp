#include "library/NewLibraryCreator.h"

#include "library/LibraryTemplates.h"

#include "sync/SyncInfoFile.h"
#include "sync/SyncInitialTransaction.h"

#include "model/LocalSchema.h"
#include "model/SchemaAttributes.h"
#include "model/SettingsSchema.h"
#include "model/SyncServices.h"

#include "foundation/AtomicFile.h"
#include "foundation/Identifiers.h"
#include "foundation/MuraLogger.h"
#include "foundation/Trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString checkedKey(const QString& entity, const QString& key)
{
    const auto& table = schemaEntityAttributes();
    const auto it = table.constFind(entity);
    if (it == table.constEnd() || !it->contains(key))
        MuraLogger::error(QStringLiteral("Invalid key name ") + key);
    return key;
}

QString describe(const QMap<QString, TaxRate>& rates)
{
    QStringList parts;
    for (auto it = rates.constBegin(); it != rates.constEnd(); ++it)
        parts << it.key() + QStringLiteral(": ") + QString::number(it->rate);
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

void removeHalfMadePackage(const QString& packagePath)
{
    if (!QDir(packagePath).removeRecursively())
        MuraLogger::error(QStringLiteral("#create Could not remove the incomplete library ") + packagePath);
}

} // namespace

QString NewLibraryCreator::documentationUrl()
{
    return QStringLiteral("https://papyrant.app/help/library-package");
}

QString NewLibraryCreator::readmeText()
{
    const QString stars(52, QLatin1Char('*'));
    const QStringList lines{
        stars,
        QStringLiteral("*** DO NOT MODIFY FILES IN THIS FOLDER MANUALLY! ***"),
        stars,
        QString(),
        QStringLiteral("This is a library package from Papyrant. "),
        QString(),
        QStringLiteral("Technical details can be found here: "),
        QString(),
        documentationUrl(),
        QString(),
        QStringLiteral("All data in this package is managed by the Papyrant application, "),
        QStringLiteral("so please do not change anything manually as this will cause "),
        QStringLiteral("data corruption and may result in data loss!"),
    };
    return lines.join(QLatin1Char('\n'));
}

bool NewLibraryCreator::writeLibraryReadme(const QString& packagePath)
{
    if (packagePath.isEmpty())
        return false;
    return atomicWriteFile(packagePath + QStringLiteral("/README.txt"), readmeText().toUtf8()).ok();
}

QString NewLibraryCreator::sname(const QString& key)
{
    return checkedKey(QString::fromUtf16(SettingsSchema::kEntityName), key);
}

QString NewLibraryCreator::lname(const QString& key)
{
    return checkedKey(QString::fromUtf16(LocalSchema::kEntityName), key);
}

QVariantList NewLibraryCreator::initialChanges(const StateCreate& state, const QString& deviceId)
{
    const std::shared_ptr<LibraryTemplates> templates = libraryTemplates();
    using T = LibraryTemplates::DefaultTemplate;

    QVariantMap rates;
    for (auto it = state.taxRates.constBegin(); it != state.taxRates.constEnd(); ++it)
        rates.insert(it.key(), it->jsonDictionary());

    QVariantMap settings;
    settings.insert(QStringLiteral("_id"), QString::fromUtf16(SettingsSchema::kSingletonUid));
    settings.insert(QStringLiteral("_type"), QStringLiteral("settings"));
    settings.insert(sname(QStringLiteral("sCurrency")), state.currency);
    settings.insert(QStringLiteral("sTaxRates"), rates);
    settings.insert(sname(QStringLiteral("sShowReference")), false);
    // The first confirmed document is number 1.
    settings.insert(sname(QStringLiteral("sReferenceCounter")), 1);
    for (const char16_t* key : {u"sShowTitle", u"sShowTax", u"sShowContact", u"sShowCategory", u"sShowTag",
                                u"sShowNotes", u"sShowPayment", u"sShowBank"})
        settings.insert(sname(QString::fromUtf16(key)), true);
    settings.insert(sname(QStringLiteral("sTemplateBankReason")), templates->defaultTemplate(T::BankReason));
    settings.insert(sname(QStringLiteral("sTemplateExport")), templates->defaultTemplate(T::Export));
    settings.insert(sname(QStringLiteral("sTemplatePDFBottomLeft")), templates->defaultTemplate(T::PDFBottomLeft));
    settings.insert(sname(QStringLiteral("sTemplatePDFBottomRight")), templates->defaultTemplate(T::PDFBottomRight));
    settings.insert(sname(QStringLiteral("sTemplatePDFTopLeft")), templates->defaultTemplate(T::PDFTopLeft));
    settings.insert(sname(QStringLiteral("sTemplatePDFTopRight")), templates->defaultTemplate(T::PDFTopRight));
    settings.insert(sname(QStringLiteral("sTemplateReference")), templates->defaultTemplate(T::Reference));

    QVariantMap local;
    local.insert(QStringLiteral("_id"), deviceId);
    local.insert(QStringLiteral("_type"), QStringLiteral("local"));
    local.insert(lname(QStringLiteral("lExportPDF")), true);
    local.insert(lname(QStringLiteral("lExportXLS")), true);

    return {settings, local};
}

FileResult<void> NewLibraryCreator::preparePackageFolder(const QString& packagePath)
{
    const auto fail = [](const QString& reason) -> FileResult<void> {
        MuraLogger::error(QStringLiteral("Error creating library: ") + reason);
        return Failure{FileError{FileErrorCode::failed, reason}};
    };
    const QFileInfo existing(packagePath);
    if (existing.exists() || existing.isSymLink()) {
        if (!moveItemToTrash(packagePath))
            return fail(QStringLiteral("could not move the existing item to the trash: ") + packagePath);
    }
    if (!QDir().mkpath(packagePath))
        return fail(QStringLiteral("could not create the folder ") + packagePath);
    // A missing notice does not harm the library.
    (void)writeLibraryReadme(packagePath);
    return {};
}

FileResult<NewLibraryCreator::Created> NewLibraryCreator::createLibrary(const QString& packagePath,
                                                                        const StateCreate& state)
{
    const auto fail = [&packagePath](const QString& reason) -> FileResult<Created> {
        MuraLogger::error(QStringLiteral("Error creating library: ") + reason);
        removeHalfMadePackage(packagePath);
        return Failure{FileError{FileErrorCode::failed, reason}};
    };
    MuraLogger::info(QStringLiteral("#create Currency ") + state.currency);
    MuraLogger::info(QStringLiteral("#create Tax rates ") + describe(state.taxRates));

    Created created;
    created.workspaceId = zqUUID();
    created.clientId = zqUUID();
    const QString deviceId = currentDeviceId();

    if (!writeNewInfoFile(infoFileURL(packagePath), created.workspaceId, created.clientId, deviceId))
        return fail(QStringLiteral("could not write ") + infoFileURL(packagePath));
    if (!transactionWriteInitalChanges(packagePath, created.workspaceId, created.clientId,
                                       initialChanges(state, deviceId)))
        return fail(QStringLiteral("could not write the first transaction"));
    return created;
}

FileResult<NewLibraryCreator::Created> NewLibraryCreator::createNewLibrary(const QString& packagePath,
                                                                           const StateCreate& state)
{
    if (const FileResult<void> prepared = preparePackageFolder(packagePath); !prepared)
        return Failure{prepared.error()};
    return createLibrary(packagePath, state);
}
