#pragma once

// An open library in a temporary folder, with the services the program registers at start-up,
// for the tests of the shell's commands and actions.

#include "library/LibraryServicesBridge.h"
#include "library/NewLibraryCreator.h"
#include "library/QYTabrinoLibrary.h"

#include "sync/SyncDeviceId.h"

#include "model/DocumentSchema.h"
#include "model/SyncServices.h"
#include "model/TagSchema.h"

#include "foundation/Identifiers.h"
#include "foundation/NotificationCenter.h"
#include "foundation/ScopedService.h"

#include "support/MainLoop.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace apptest {

class AppLibraryFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        package = root.filePath(QStringLiteral("Books.papyrant"));
        StateCreate state;
        state.currency = QStringLiteral("EUR");
        ASSERT_TRUE(NewLibraryCreator::createNewLibrary(package, state));
        int syncs = 0;
        const int token = NotificationCenter::defaultCenter().addObserver(zqInstanceUID(), nullptr,
                                                                          [&](const Notification&) { ++syncs; });
        QYTabrinoLibrary::Options options;
        options.dataFolder = root.filePath(QStringLiteral("data"));
        library = QYTabrinoLibrary::create(options);
        ASSERT_TRUE(library->read(package));
        EXPECT_TRUE(testsupport::pumpUntil([&] { return syncs > 0; }));
        NotificationCenter::defaultCenter().removeObserver(token);
    }

    void TearDown() override
    {
        if (library)
            library->close();
        library.reset();
    }

    ManagedObjectContext* moc() const { return library->moc().get(); }

    struct Doc
    {
        QString title;
        QDateTime date;
        QDateTime paymentDate;
        bool confirmed = false;
        bool star = false;
        bool archived = false;
        bool deleted = false;
    };

    DocumentSchema* addDocument(const Doc& doc)
    {
        DocumentSchema* document = DocumentSchema::zqMakeDocumentSchema(moc());
        document->setValue(QStringLiteral("title"), doc.title);
        if (doc.date.isValid())
            document->setValue(QStringLiteral("date"), doc.date);
        if (doc.paymentDate.isValid())
            document->setValue(QStringLiteral("paymentDate"), doc.paymentDate);
        document->setValue(QStringLiteral("confirmed"), doc.confirmed);
        document->setValue(QStringLiteral("star"), doc.star);
        document->setValue(QStringLiteral("archived"), doc.archived);
        document->setValue(QStringLiteral("deleted_"), doc.deleted);
        document->setValue(QStringLiteral("busy"), false);
        EXPECT_TRUE(moc()->zqSaveAndHandleError());
        return document;
    }

    static QDateTime day(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(12, 0), Qt::UTC); }

    ScopedService<SyncServices> syncServices{makeSyncServices()};
    ScopedService<LibraryServices> libraryServices{std::make_shared<LibraryServicesBridge>()};
    QTemporaryDir root;
    QString package;
    QYTabrinoLibraryPtr library;
};

} // namespace apptest
