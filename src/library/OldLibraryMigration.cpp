#include "library/OldLibraryMigration.h"

#include "sync/SyncAssetInfo.h"
#include "sync/SyncAssetUrl.h"
#include "sync/SyncDeviceId.h"
#include "sync/SyncInfoFile.h"

#include "foundation/AtomicFile.h"
#include "foundation/ContentTypes.h"
#include "foundation/DateUtils.h"
#include "foundation/DistributedFile.h"
#include "foundation/FileSystemError.h"
#include "foundation/FileUtils.h"
#include "foundation/Identifiers.h"
#include "foundation/MuraLogger.h"
#include "foundation/Trash.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

namespace {

const QString kSuffix = QStringLiteral(".dat");
constexpr qint64 kSmallestAsset = 5;
// Documents of the old store read at a time.
constexpr qint64 kDocumentStretch = 1000;

QVariant orNull(const std::optional<QString>& text)
{
    return text ? QVariant(*text) : QVariant();
}

QVariant orNull(const std::optional<Decimal>& number)
{
    return number ? QVariant::fromValue(*number) : QVariant();
}

QVariant dayOrNull(const std::optional<QDateTime>& date)
{
    return date ? QVariant(mura::days(*date)) : QVariant();
}

// Whole seconds since 1970, the fraction cut off towards zero.
qint64 secondsOf(const std::optional<QDateTime>& date)
{
    return date ? date->toMSecsSinceEpoch() / 1000 : 0;
}

// A stored file's uid names a file in "Documents": it must be one plain file name there.
bool isPlainFileName(const QString& name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') && !name.contains(u'\\')
           && !name.contains(QChar(0));
}

QString canonical(const QString& path)
{
    const QFileInfo info(path);
    const QString resolved = info.exists() ? info.canonicalFilePath() : QString();
    return QDir::cleanPath(resolved.isEmpty() ? info.absoluteFilePath() : resolved);
}

// Whether the package holds the file itself, not a link to one elsewhere.
bool isPlainFileInPackage(const QString& package, const QString& name)
{
    const RegularFile opened = openRegularFileBelow(QFile::encodeName(package), {QFile::encodeName(name)});
    if (!opened.isOpen())
        return false;
    ::close(opened.fd);
    return true;
}

bool isSameOrInside(const QString& path, const QString& folder)
{
    return path == folder || path.startsWith(folder + u'/');
}

QVariantMap listedRecord(const OldListedRecord& record, const QString& type)
{
    return {{QStringLiteral("_id"), record.uid.value_or(zqUUID())},
            {QStringLiteral("_v"), 0},
            {QStringLiteral("_type"), type},
            {QStringLiteral("title"), orNull(record.title)},
            {QStringLiteral("notes"), orNull(record.notes)},
            {QStringLiteral("hide"), record.archived}};
}

// Flushes every file of the file system that holds `folder`.
bool syncFileSystemOf(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::syncfs(fd) == 0;
    ::close(fd);
    return ok;
}

MigrationFailure failure(MigrationFailure::Code code, const QString& message)
{
    MuraLogger::error(message);
    return MigrationFailure{code, message};
}

} // namespace

OldLibraryMigration::OldLibraryMigration(QString oldPackage, QString newPackage)
    : m_oldPackage(std::move(oldPackage)), m_newPackage(std::move(newPackage))
{
}

QString OldLibraryMigration::transactionFolder() const
{
    return m_newPackage + QStringLiteral("/transactions/") + m_clientId;
}

QString OldLibraryMigration::assetFolder() const
{
    return m_newPackage + QStringLiteral("/assets/") + m_clientId;
}

QVariantMap OldLibraryMigration::categoryRecord(const OldListedRecord& category) const
{
    return listedRecord(category, QStringLiteral("category"));
}

QVariantMap OldLibraryMigration::contactRecord(const OldListedRecord& sender) const
{
    QVariantMap record = listedRecord(sender, QStringLiteral("contact"));
    record.insert(QStringLiteral("iban"), orNull(sender.iban));
    return record;
}

QVariantMap OldLibraryMigration::tagRecord(const OldListedRecord& tag) const
{
    return listedRecord(tag, QStringLiteral("tag"));
}

QVariantMap OldLibraryMigration::documentRecord(const OldDocument& d, const std::optional<QString>& asset,
                                                const std::optional<QString>& assetOriginal) const
{
    // A tag is assigned by its uid mapping to true, as every writer of tag sets writes it.
    QVariantMap tags;
    for (const QString& uid : d.tagUids)
        tags.insert(uid, true);
    // One amount per rate: tax lines of the same rate are added, so that no tax is lost.
    QMap<QString, Decimal> taxes;
    for (const OldTaxValue& value : d.taxValues) {
        if (!value.percent || !value.amount)
            continue;
        const QString key = value.percent->toString();
        taxes[key] = taxes.contains(key) ? taxes.value(key) + *value.amount : *value.amount;
    }
    QVariantMap taxDetails;
    for (auto it = taxes.cbegin(); it != taxes.cend(); ++it)
        taxDetails.insert(it.key(), QVariant::fromValue(it.value()));
    const qint64 created = secondsOf(d.dateCreated);

    return {{QStringLiteral("_id"), d.uid.value_or(zqUUID())},
            {QStringLiteral("_v"), 0},
            {QStringLiteral("_type"), QStringLiteral("doc")},
            {QStringLiteral("created"), created},
            {QStringLiteral("updated"), created},
            {QStringLiteral("title"), orNull(d.title)},
            {QStringLiteral("name"), orNull(d.name)},
            {QStringLiteral("reference"), orNull(d.reference)},
            {QStringLiteral("content"), orNull(d.content)},
            {QStringLiteral("notes"), orNull(d.notes)},
            {QStringLiteral("credit"), d.credit},
            {QStringLiteral("star"), d.inbox},
            {QStringLiteral("hide"), d.archived},
            {QStringLiteral("busy"), false},
            {QStringLiteral("ocr"), d.ocr},
            {QStringLiteral("confirmed"), d.confirmed},
            {QStringLiteral("gross"), orNull(d.gross)},
            {QStringLiteral("amount"), orNull(d.amount)},
            {QStringLiteral("tax"), orNull(d.tax)},
            {QStringLiteral("currency"), orNull(d.currencyCode)},
            {QStringLiteral("exchangeRate"), orNull(d.exchangeRate)},
            {QStringLiteral("date"), dayOrNull(d.date)},
            {QStringLiteral("paymentDate"), dayOrNull(d.paymentDate)},
            {QStringLiteral("importGroupDate"), dayOrNull(d.importGroupDate)},
            {QStringLiteral("category"), orNull(d.categoryUid)},
            {QStringLiteral("contact"), orNull(d.senderUid)},
            {QStringLiteral("tags"), tags},
            {QStringLiteral("taxDetails"), taxDetails},
            {QStringLiteral("iban"), d.bankIbans.isEmpty() ? QVariant() : QVariant(d.bankIbans.first())},
            {QStringLiteral("metaData"), orNull(d.metaData)},
            {QStringLiteral("url"), orNull(d.urlString)},
            {QStringLiteral("asset"), orNull(asset)},
            {QStringLiteral("assetOriginal"), orNull(assetOriginal)}};
}

std::optional<QString> OldLibraryMigration::copyStorage(const std::optional<OldStoredFile>& storage)
{
    if (!storage || !storage->uid)
        return std::nullopt;
    if (!isPlainFileName(*storage->uid)) {
        MuraLogger::warning(QStringLiteral("asset name is not a file name, skipping copy: ") + *storage->uid);
        return std::nullopt;
    }
    const QString source = m_oldPackage + QStringLiteral("/Documents/") + *storage->uid;
    // A link, of the file or of "Documents", could hand any file of this computer to the new
    // library and to every computer it syncs with.
    const RegularFile opened = openRegularFileBelow(QFile::encodeName(m_oldPackage),
                                                    {QByteArrayLiteral("Documents"), QFile::encodeName(*storage->uid)});
    if (!opened.isOpen()) {
        MuraLogger::warning(QStringLiteral("asset does not exist ") + source);
        return std::nullopt;
    }
    QFile file;
    if (!file.open(opened.fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(opened.fd);
        MuraLogger::warning(QStringLiteral("Error copying asset file: ") + file.errorString());
        return std::nullopt;
    }
    MuraLogger::info(QStringLiteral("Copying asset file from ") + source);
    QString target;
    try {
        target = zqDistributedFileURL(assetFolder(), m_assetCounter, false, kSuffix);
    } catch (const FileSystemError& e) {
        MuraLogger::warning(QStringLiteral("Error copying asset file: ") + QString::fromUtf8(e.what()));
        return std::nullopt;
    }
    if (QFileInfo::exists(target)) {
        MuraLogger::warning(QStringLiteral("Asset file already exists at ") + target
                            + QStringLiteral(", skipping copy."));
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        MuraLogger::warning(QStringLiteral("Error copying asset file: ") + file.errorString());
        return std::nullopt;
    }
    if (bytes.size() < kSmallestAsset) {
        MuraLogger::warning(QStringLiteral("Asset file is empty or too small, skipping copy: ") + source);
        return std::nullopt;
    }
    // The new package is nobody's library until its transaction is written, and that is written
    // only after everything before it is on disk (see run()): a flush per file would make a
    // large library take minutes for nothing. A new file only: an existing one is never replaced.
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly) || out.write(bytes) != bytes.size() || !out.flush()) {
        MuraLogger::warning(QStringLiteral("Error copying asset file: ") + out.errorString());
        if (out.isOpen()) {
            out.close();
            out.remove();
        }
        return std::nullopt;
    }
    out.close();
    // Asset URLs carry MIME types, which the library serves and exports files with; the old store
    // kept type identifiers.
    const QString uti = storage->uti.value_or(ContentTypes::kData);
    QString type = mimeForUTI(uti);
    if (type.isEmpty())
        type = kSyncUnknownMimeType;
    const QString name = QStringLiteral("file.") + storage->extension.value_or(QStringLiteral("bin"));
    const QString url = assetUrl(m_clientId, m_assetCounter, assetInfo(bytes, name, type));
    ++m_assetCounter;
    return url;
}

Result<MigrationSummary, MigrationFailure> OldLibraryMigration::migrateLibraryToNG()
{
    MuraLogger::info(QStringLiteral("Migrating library from ") + m_oldPackage + QStringLiteral(" to ") + m_newPackage);
    const bool existed = QFileInfo::exists(m_newPackage);
    auto result = run();
    if (!result && !existed && QFileInfo::exists(m_newPackage) && !moveItemToTrash(m_newPackage))
        MuraLogger::warning(QStringLiteral("Could not move the incomplete library to the trash: ") + m_newPackage);
    return result;
}

Result<MigrationSummary, MigrationFailure> OldLibraryMigration::run()
{
    const QString sqlite = m_oldPackage + QStringLiteral("/Database.sqlite");
    if (!isPlainFileInPackage(m_oldPackage, QStringLiteral("Database.sqlite")))
        return Failure{
            failure(MigrationFailure::Code::noOldStore, QStringLiteral("SQLite file does not exist at ") + sqlite)};
    if (const QString problem = migrationTargetProblem(m_oldPackage, m_newPackage); !problem.isEmpty())
        return Failure{failure(MigrationFailure::Code::cannotCreatePackage,
                               QStringLiteral("Error migrating library: ") + problem)};

    auto store = PreviousGenerationStore::setupTabrino1CoreDataStack(sqlite);
    if (!store)
        return Failure{
            failure(MigrationFailure::Code::cannotOpenOldStore,
                    QStringLiteral("Could not setup CoreData stack for migration: ") + store.error().message)};
    m_assetCounter = 0;
    MuraLogger::info(QStringLiteral("CoreData stack setup successfully, starting migration..."));

    if (!QDir().mkpath(m_newPackage))
        return Failure{failure(MigrationFailure::Code::cannotCreatePackage,
                               QStringLiteral("Error migrating library: cannot create ") + m_newPackage)};
    m_workspaceId = zqUUID();
    m_clientId = zqUUID();
    const QString infoFile = infoFileURL(m_newPackage);
    if (!writeNewInfoFile(infoFile, m_workspaceId, m_clientId, syncDeviceId()))
        return Failure{failure(MigrationFailure::Code::cannotCreatePackage,
                               QStringLiteral("Error migrating library: cannot write ") + infoFile)};
    MuraLogger::info(QStringLiteral("Created info file at ") + infoFile + QStringLiteral(" with workspaceId: ")
                     + m_workspaceId + QStringLiteral(" and localClientId: ") + m_clientId);

    const QString oldSettings = m_oldPackage + QStringLiteral("/Settings.plist");
    if (isPlainFileInPackage(m_oldPackage, QStringLiteral("Settings.plist"))) {
        QFile settings(oldSettings);
        if (!settings.open(QIODevice::ReadOnly))
            MuraLogger::error(QStringLiteral("Error copying Settings.plist: ") + settings.errorString());
        else if (auto copied = atomicWriteFile(m_newPackage + QStringLiteral("/Settings.plist"), settings.readAll());
                 !copied)
            MuraLogger::error(QStringLiteral("Error copying Settings.plist: ") + copied.error().message);
    } else {
        MuraLogger::warning(QStringLiteral("Settings.plist does not exist at ") + oldSettings
                            + QStringLiteral(", skipping copy."));
    }

    MuraLogger::info(QStringLiteral("Now for the changes..."));
    if (!QDir().mkpath(transactionFolder()) || !QDir().mkpath(assetFolder()))
        return Failure{
            failure(MigrationFailure::Code::cannotCreatePackage,
                    QStringLiteral("Error migrating library: cannot create the folders of ") + m_newPackage)};

    // The old store is read in stretches and the records are written as they come, in files the
    // reader takes: a large library is converted in the memory of one stretch. A read or a write
    // that fails part way fails the run, and the package made so far goes (see migrateLibraryToNG).
    // The copied files reach the disk before each transaction that refers to them.
    MigrationTransactions transactions(
        transactionFolder(), kSuffix, QDateTime::currentSecsSinceEpoch(),
        [this] { return syncFileSystemOf(m_newPackage); }, m_limits);
    std::optional<QString> writeError;
    const auto add = [&](const QVariantMap& change) {
        if (auto added = transactions.add(change); !added)
            writeError = added.error();
        return !writeError;
    };
    // Log lines name records by uid only: titles are document content.
    const auto old = readOldLibrary(
        **store, kDocumentStretch,
        [&](const OldLibrary& listed) {
            for (const OldListedRecord& category : listed.categories) {
                MuraLogger::info(QStringLiteral("Migrating category: ")
                                 + category.uid.value_or(QStringLiteral("unknown")));
                if (!add(categoryRecord(category)))
                    return false;
            }
            for (const OldListedRecord& sender : listed.senders) {
                MuraLogger::info(QStringLiteral("Migrating contact: ")
                                 + sender.uid.value_or(QStringLiteral("unknown")));
                if (!add(contactRecord(sender)))
                    return false;
            }
            return true;
        },
        [&](OldDocument&& document) {
            MuraLogger::info(QStringLiteral("Migrating document: uid=") + document.uid.value_or(QStringLiteral("?")));
            const auto asset = copyStorage(document.documentFile);
            const auto original = copyStorage(document.originalFile);
            return add(documentRecord(document, asset, original));
        });
    if (!old)
        return Failure{failure(MigrationFailure::Code::cannotReadOldStore,
                               QStringLiteral("Error reading the old library: ") + old.error().message)};
    for (const OldListedRecord& tag : old->tags) {
        if (writeError)
            break;
        MuraLogger::info(QStringLiteral("Migrating tag: ") + tag.uid.value_or(QStringLiteral("unknown")));
        add(tagRecord(tag));
    }
    if (!writeError)
        if (auto finished = transactions.finish(); !finished)
            writeError = finished.error();
    if (writeError)
        return Failure{failure(MigrationFailure::Code::cannotWriteChanges,
                               QStringLiteral("Error writing changes: ") + *writeError)};
    MuraLogger::info(QStringLiteral("Done colleting. Migrated ") + QString::number(transactions.changes())
                     + QStringLiteral(" changes, ") + QString::number(m_assetCounter) + QStringLiteral(" assets"));
    // What was written is read back as the new library will read it before the run counts as done.
    if (auto verified = transactions.verify(); !verified)
        return Failure{failure(MigrationFailure::Code::cannotWriteChanges,
                               QStringLiteral("Error writing changes: ") + verified.error())};
    MuraLogger::info(QStringLiteral("Done. Migration completed successfully."));
    return MigrationSummary{m_workspaceId, m_clientId, transactions.changes(), m_assetCounter};
}

QString migrationTargetProblem(const QString& oldPackage, const QString& newPackage)
{
    if (newPackage.isEmpty())
        return QStringLiteral("No place was chosen for the new library.");
    const QString from = canonical(oldPackage);
    const QString to = canonical(newPackage);
    if (isSameOrInside(to, from))
        return QStringLiteral("The new library cannot be placed in the old library.");
    if (isSameOrInside(from, to))
        return QStringLiteral("The new library cannot replace the folder that holds the old library.");
    return {};
}
