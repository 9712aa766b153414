#pragma once

// Computers of one library inside the test process: each has its own per-device folder, store and
// engine on a package folder, and reads synchronously when the test asks. Each computer's files go
// through a file system that fails what the test chooses, and its triggers wait on a clock that
// only the test moves on.

#include "sync/SyncDataObserverCRDT.h"
#include "sync/SyncDeviceId.h"
#include "sync/SyncInfoFile.h"
#include "sync/SyncOperation.h"
#include "sync/SyncOutbox.h"
#include "sync/SyncTransaction.h"
#include "sync/SyncTransactionStore.h"

#include "model/BaseSchema.h"
#include "model/DocumentSchema.h"
#include "model/ModelStore.h"
#include "model/SyncServices.h"
#include "model/TagSchema.h"

#include "foundation/Identifiers.h"
#include "foundation/OperationQueue.h"
#include "foundation/ScopedService.h"

#include "SyncTestFiles.h"
#include "support/FailingFileSystem.h"
#include "support/MainLoop.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>

#include <memory>

namespace synctest {

class Computer : public SyncLibraryHost
{
public:
    Computer(QString package, QString dataFolder) : m_package(std::move(package)), m_dataFolder(std::move(dataFolder))
    {
    }
    ~Computer() override { close(); }

    QString packagePath() const override { return m_package; }
    ManagedObjectContextPtr mainContext() const override { return moc; }
    void updateChangeCountCleared() override { ++changeCountCleared; }
    std::optional<std::weak_ptr<const void>> hostLifetime() const override { return std::weak_ptr<const void>(alive); }
    void finishLoading() override { ++finishLoadingCount; }
    void removeDuplicates(const QString& uid) override { removedDuplicates.append(uid); }

    void open(bool forceRebuild = false)
    {
        engine =
            SyncDataObserverCRDT::create(*this, forceRebuild, m_dataFolder, SyncEnvironment{files, clock, computerId});
        moc = setupStore(engine->localDatabaseUrl(), std::make_shared<AppWorkspace>(),
                         ManagedObjectModel::sourceBundlePath());
        engine->addObservers();
        settle();
    }

    void close()
    {
        if (!engine)
            return;
        settle();
        engine->stop();
        engine.reset();
        moc.reset();
        testsupport::pumpFor(1);
    }

    // Saves the main context and waits until its transaction is in the package.
    bool save()
    {
        const bool ok = moc->save().ok();
        settle();
        return ok;
    }

    // One read operation, as the triggers run it; keeps the damaged files it found.
    bool sync()
    {
        bool saved = false;
        auto self = engine;
        EXPECT_TRUE(testsupport::runOnWorker(
            [&] {
                SyncOperation operation(self->readOperationParts());
                operation.main();
                saved = operation.saved();
                damagedFiles = operation.damagedFiles();
            },
            20000));
        settle();
        return saved;
    }

    void settle()
    {
        if (engine) {
            EXPECT_TRUE(testsupport::runOnWorker([e = engine] { e->queue().waitUntilAllOperationsAreFinished(); }));
        }
        testsupport::pumpFor(1);
    }

    QString clientId() const { return engine->localClientId(); }
    QString ownFolder() const { return engine->localChangesFolderUrl(); }

    template <class T = BaseSchema>
    T* record(const QString& uid) const
    {
        return BaseSchema::zqGetRecordForce<T>(moc.get(), uid);
    }

    DocumentSchema* newDocument(const QString& title)
    {
        auto* document = DocumentSchema::zqMakeDocumentSchema(moc.get());
        document->setValue(QStringLiteral("title"), title);
        return document;
    }

    ManagedObjectContextPtr moc;
    std::shared_ptr<SyncDataObserverCRDT> engine;
    std::shared_ptr<testsupport::FailingFileSystem> files = std::make_shared<testsupport::FailingFileSystem>();
    std::shared_ptr<testsupport::ManualClock> clock = std::make_shared<testsupport::ManualClock>();
    QString computerId = QStringLiteral("computer-of-the-test"); // the machine and user it runs as
    int changeCountCleared = 0;
    std::shared_ptr<int> alive = std::make_shared<int>(0); // reset: the library is gone
    int finishLoadingCount = 0;
    QStringList removedDuplicates;
    QList<SyncDamagedFile> damagedFiles; // of the last read

private:
    QString m_package;
    QString m_dataFolder;
};

class SyncEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        package = dir.filePath(QStringLiteral("Library.papyrant"));
        QDir().mkpath(package);
        ASSERT_TRUE(writeNewInfoFile(infoFileURL(package), zqUUID(), zqUUID(), syncDeviceId()));
    }

    std::unique_ptr<Computer> makeComputer(const QString& name)
    {
        // Like the library, every computer starts with one read.
        auto computer = std::make_unique<Computer>(package, dir.filePath(name));
        computer->open();
        EXPECT_TRUE(computer->sync());
        return computer;
    }

    // The decoded records of one client's transaction file.
    static QVariantList recordsOf(const QString& clientFolder, qint64 index)
    {
        // Numbers below 1000 lie in the folder "1".
        const QString path = clientFolder + QStringLiteral("/1/") + QString::number(index) + QStringLiteral(".dat");
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const SyncDecodedTransaction decoded = decodeTransaction(file.readAll());
        return decoded.ok() ? decoded.records : QVariantList();
    }

    // The files below a client folder but its writer's mark: the transactions (and what else
    // lies there).
    static int fileCount(const QString& folder)
    {
        int count = 0;
        QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            if (it.fileName() != QLatin1String(SyncTransactionStore::kWriterMarkFileName))
                ++count;
        }
        return count;
    }

    // The files of an outbox folder whose transactions have not gone out; those sent stay there
    // until the next start, in case another computer turns out to write as the same client.
    static QStringList waitingInOutbox(const QString& outboxFolder)
    {
        QStringList names = QDir(outboxFolder).entryList(QDir::Files);
        names.removeIf([](const QString& name) { return name.endsWith(QLatin1String(".sent")); });
        return names;
    }

    ScopedService<SyncServices> services{makeSyncServices()};
    QTemporaryDir dir;
    QString package;
};

} // namespace synctest
