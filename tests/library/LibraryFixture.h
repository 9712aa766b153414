/*
 * Builds a fresh library package before each test and gives tests helpers to open it, fill it and
 * read back what was written to disk. SetUp() creates the package first and then registers an
 * observer that counts notifications. open() compares that count before and after reading to know
 * that a sync has finished. addDocument() returns a uid that document() looks up in the main
 * context and that holdsRecord() looks for among the records decoded from the transaction files.
 */
#pragma once

// A library package in a temporary folder, opened by real library objects; each "computer" has
// its own per-device data folder.

#include "library/NewLibraryCreator.h"
#include "library/QYTabrinoLibrary.h"

#include "sync/SyncDataObserverCRDT.h"
#include "sync/SyncTransaction.h"

#include "model/DocumentSchema.h"

#include "foundation/Identifiers.h"
#include "foundation/NotificationCenter.h"

#include "support/MainLoop.h"

#include "RegisteredServices.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace librarytest {

// A file that cannot be opened gives the same empty array as an empty file, so a caller that must
// tell them apart has to check for existence itself.
inline QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The marker sits in a PDF comment line between header and end mark, so different markers give
// different bytes: "served" yields a second line of "% served".
inline QByteArray pdfBytes(const QByteArray& marker)
{
    return QByteArray("%PDF-1.7\n% ") + marker + QByteArray("\n%%EOF\n");
}

class LibraryFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal assertion here leaves SetUp() at once, so no package is created under an invalid
        // folder.
        ASSERT_TRUE(root.isValid());
        package = root.filePath(QStringLiteral("Books.papyrant"));
        computerA = root.filePath(QStringLiteral("a/papyrant/data"));
        computerB = root.filePath(QStringLiteral("b/papyrant/data"));
        StateCreate state;
        state.currency = QStringLiteral("EUR");
        state.taxRates.insert(QStringLiteral("19"), TaxRate{19});
        state.taxRates.insert(QStringLiteral("7"), TaxRate{7});
        ASSERT_TRUE(NewLibraryCreator::createNewLibrary(package, state));
        m_syncToken = NotificationCenter::defaultCenter().addObserver(
            zqInstanceUID(), nullptr, [this](const Notification&) { ++syncsCompleted; });
    }

    // The observer's lambda captures this fixture, so it has to be removed before the fixture is
    // destroyed.
    void TearDown() override { NotificationCenter::defaultCenter().removeObserver(m_syncToken); }

    // A library opened on the computer whose data folder is given, after its first sync.
    QYTabrinoLibraryPtr open(const QString& dataFolder)
    {
        QYTabrinoLibrary::Options options;
        options.dataFolder = dataFolder;
        auto library = QYTabrinoLibrary::create(options);
        // Taken before read(), so that a sync which ends while read() is still running counts as
        // well.
        const int before = syncsCompleted;
        const auto opened = library->read(package);
        EXPECT_TRUE(opened) << (opened ? std::string() : opened.error().localizedDescription().toStdString());
        // Without an opened library there is no sync to wait for. Tests check the returned pointer
        // before they use it.
        if (!opened)
            return nullptr;
        EXPECT_TRUE(testsupport::pumpUntil([&] { return syncsCompleted > before; }));
        return library;
    }

    // A document with a PDF (and optionally an original) added through a private context.
    QString addDocument(QYTabrinoLibrary& library, const QString& title, const QByteArray& pdf,
                        const QByteArray& original = {})
    {
        // The private context comes from the main one, and the document stays in it until the save
        // below.
        auto priv = library.moc()->zqPrivateMOC();
        QString uid;
        priv->performAndWait([&] {
            DocumentSchema* doc = DocumentSchema::zqMakeDocumentSchema(priv.get());
            doc->setValue(QStringLiteral("title"), title);
            uid = doc->uid();
            const auto reference =
                library.assetStoreLocally(pdf, title + QStringLiteral(".pdf"), QStringLiteral("application/pdf"), {});
            EXPECT_TRUE(reference);
            if (reference)
                doc->setZqAsset(*reference);
            if (!original.isEmpty()) {
                const auto ref = library.assetStoreLocally(original, title + QStringLiteral(".png"),
                                                           QStringLiteral("image/png"), {});
                EXPECT_TRUE(ref);
                if (ref)
                    doc->setZqAssetOriginal(*ref);
            }
        });
        // Passes the document up to the parent context. Without this, document() would not find
        // the uid in library.moc().
        EXPECT_TRUE(priv->zqSaveToParent());
        return uid;
    }

    static DocumentSchema* document(QYTabrinoLibrary& library, const QString& uid)
    {
        return BaseSchema::zqGetRecord<DocumentSchema>(library.moc().get(), uid);
    }

    // Every change record in the transaction files of one client.
    QVariantList recordsOfClient(const QString& clientId) const
    {
        // Files lie in numbered subfolders such as 1/0.dat, hence the recursive walk. QDirIterator
        // promises no order, so callers should look for records by content and not by position.
        QVariantList records;
        QDirIterator it(package + QStringLiteral("/transactions/") + clientId, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            records += decodeTransaction(readAll(it.next())).records;
        return records;
    }

    // With an empty key the uid alone decides. Otherwise one and the same record must hold both
    // the uid and the value, so a match spread over two records does not count.
    static bool holdsRecord(const QVariantList& records, const QString& uid, const QString& key = {},
                            const QVariant& value = {})
    {
        for (const QVariant& record : records) {
            const QVariantMap map = record.toMap();
            if (map.value(QStringLiteral("_id")) == uid && (key.isEmpty() || map.value(key) == value))
                return true;
        }
        return false;
    }

    // Declared first, so the services exist before the other members and are destroyed after them.
    RegisteredServices services;
    QTemporaryDir root;
    QString package;
    QString computerA;
    QString computerB;
    // Grows over all openings within a test, which is why open() compares it with an earlier value
    // and not with zero.
    int syncsCompleted = 0;

private:
    int m_syncToken = 0;
};

} // namespace librarytest
