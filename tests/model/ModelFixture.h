/*
 * Gives the model tests a store of their own and stands in for the services that model code asks
 * for. Setup opens the store, builds the fakes and registers them through guards, and teardown
 * releases them in reverse. Tests steer a case through the public fields of the fakes and read
 * back what the model code passed in. The fake library shares the test's context, so settings read
 * through it are the ones a test has changed.
 */
#pragma once

// A library store in a temporary folder, with test doubles for the services the records call.

#include "model/AppWorkspace.h"
#include "model/BaseSchema.h"
#include "model/DocumentSchema.h"
#include "model/ExportServices.h"
#include "model/ImportServices.h"
#include "model/LibraryServices.h"
#include "model/ModelStore.h"
#include "model/SettingsSchema.h"
#include "model/SyncServices.h"

#include "foundation/ScopedService.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QUrlQuery>

#include <memory>
#include <optional>

namespace modeltest {

class FakeSync : public SyncServices
{
public:
    QString device = QStringLiteral("dev0000000000000000000000a");
    QString deviceId() override { return device; }
    // "asset:///<client>/<index>/<name>?t=<type>&s=<size>&d=<checksum>"
    std::optional<AssetReferenceParts> assetInfoFromAssetUrl(const QString& assetUrl) override
    {
        const QUrl url(assetUrl);
        const QStringList parts = url.path(QUrl::FullyDecoded).split(u'/', Qt::SkipEmptyParts);
        if (url.scheme() != u"asset" || parts.size() != 3)
            return std::nullopt;
        const QUrlQuery query(url);
        AssetReferenceParts info;
        info.clientId = parts[0];
        bool ok = false;
        // An index that is not a number makes the whole reference invalid.
        info.index = parts[1].toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        info.name = parts[2];
        info.type = query.hasQueryItem(QStringLiteral("t")) ? query.queryItemValue(QStringLiteral("t"))
                                                            : QStringLiteral("application/octet-stream");
        // A missing or unreadable size becomes 0, and a missing checksum an empty text. Neither
        // makes the reference invalid.
        info.size = query.queryItemValue(QStringLiteral("s")).toLongLong();
        info.checksum = query.queryItemValue(QStringLiteral("d"));
        return info;
    }
};

// One object plays both the service and the library it hands out. Setting open to false makes the
// library disappear for callers while the fields keep their values.
class FakeLibrary : public LibraryServices, public LibraryServices::Library
{
public:
    ManagedObjectContextPtr moc;
    QString filesFolder;
    int port = 0;
    // Requests are only counted; no exchange rate is ever filled in.
    int exchangeRequests = 0;
    // Result of the next store operations; empty means that they fail. It is not used up, so it
    // applies until a test changes it.
    std::optional<QString> nextStoredReference;
    QByteArray lastStoredData;
    QString lastCurrentReference;
    bool open = true;

    LibraryServices::Library* currentLibrary() override { return open ? this : nullptr; }
    void asyncUpdateExchangeRateForDocument(DocumentSchema&) override { ++exchangeRequests; }

    SettingsSchema* settingsShare() override { return moc ? SettingsSchema::zqSingleton(moc.get()) : nullptr; }
    LocalSchema* settingsLocal() override { return nullptr; }
    QString currency() const override { return QStringLiteral("USD"); }
    QString filesFolderPath() const override { return filesFolder; }
    QString extForStorage() const override { return QStringLiteral(".dat"); }
    int webserverPort() const override { return port; }
    std::optional<QString> assetStoreLocally(const QByteArray& data, const QString&, const QString&,
                                             const QString& currentAssetUrl) override
    {
        // The arguments are recorded even when the store is about to fail.
        lastStoredData = data;
        lastCurrentReference = currentAssetUrl;
        return nextStoredReference;
    }
    void assetStoreLocallyAsync(const QByteArray& data, const QString& name, const QString& type,
                                const QString& currentAssetUrl,
                                std::function<void(std::optional<QString>)> done) override
    {
        // The callback runs before this method returns, with no thread or event loop in between.
        done(assetStoreLocally(data, name, type, currentAssetUrl));
    }
};

// The fingerprint is the document's `content` as it stands, which keeps the vote tests readable.
class FakeImport : public ImportServices
{
public:
    QString tokenStringForPosition(const DocumentSchema& document) override
    {
        return document.stringValue(QStringLiteral("content"));
    }
};

// The stored template text is the file name itself.
class FakeExport : public ExportServices
{
public:
    std::optional<QString> filePathForObject(const DocumentSchema&, const QString& storedTemplate) override
    {
        // A template of nothing but spaces counts as no template.
        const QString text = storedTemplate.trimmed();
        if (text.isEmpty())
            return std::nullopt;
        return text;
    }
    // Texts are left to the library's own templates.
    std::optional<QString> stringForObject(const DocumentSchema&, const QString&) override { return std::nullopt; }
};

// A fresh library store per test; the services are registered for the test's duration.
class ModelTest : public ::testing::Test
{
protected:
    // The store is opened before any fake is registered, so opening it cannot make use of them. If
    // an ASSERT fails here, the test body is skipped but TearDown still runs.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        workspace = std::make_shared<AppWorkspace>();
        moc = openStore();
        ASSERT_TRUE(moc);
        sync = std::make_shared<FakeSync>();
        m_syncGuard.emplace(sync);
        library = std::make_shared<FakeLibrary>();
        library->moc = moc;
        library->filesFolder = dir.filePath(QStringLiteral("assets"));
        m_libraryGuard.emplace(library);
        m_importGuard.emplace(std::make_shared<FakeImport>());
        m_exportGuard.emplace(std::make_shared<FakeExport>());
    }

    void TearDown() override
    {
        // The library is null if SetUp stopped early. Otherwise its hold on the context is dropped
        // first, as a test may still keep the fake itself.
        if (library)
            library->moc.reset();
        m_exportGuard.reset();
        m_importGuard.reset();
        m_libraryGuard.reset();
        m_syncGuard.reset();
    }

    // The path is the same on each call, so a test can call this again to open the file it has
    // already written.
    ManagedObjectContextPtr openStore()
    {
        return setupStore(dir.filePath(QStringLiteral("library.sqlite")), workspace,
                          ManagedObjectModel::sourceBundlePath());
    }

    DocumentSchema* newDocument() { return DocumentSchema::zqMakeDocumentSchema(moc.get()); }

    // The title comes first here because tests set it more often than the uid; the call below
    // takes them the other way round.
    template <class T>
    T* newRecord(const QString& title = {}, const QString& uid = {})
    {
        return BaseSchema::zqCreateRecord<T>(moc.get(), uid, title);
    }

    // Declared first and so destroyed last: the folder is removed only after the members below
    // have let go of the store.
    QTemporaryDir dir;
    AppWorkspacePtr workspace;
    ManagedObjectContextPtr moc;
    // Kept under their own types, so that tests can reach the fields that the service interfaces
    // do not have.
    std::shared_ptr<FakeSync> sync;
    std::shared_ptr<FakeLibrary> library;

private:
    std::optional<ScopedService<SyncServices>> m_syncGuard;
    std::optional<ScopedService<LibraryServices>> m_libraryGuard;
    std::optional<ScopedService<ImportServices>> m_importGuard;
    std::optional<ScopedService<ExportServices>> m_exportGuard;
};

// Takes text because a double cannot hold values such as 0.924 exactly, and the tests compare
// exact decimals.
inline Decimal dec(const char* text)
{
    return Decimal::fromString(QString::fromLatin1(text));
}

} // namespace modeltest
