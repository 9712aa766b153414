/*
 * Creates library packages in a temporary folder and reads them back from disk to check the
 * readme, the first records, the identity file and the first transaction. The early tests call
 * single steps of NewLibraryCreator, the later ones the whole creation, including replacing an
 * existing package and a write that fails. The ids returned by creation link the parts: they must
 * match the identity file, and the client id names the folder in which firstTransaction() looks.
 */
#include "library/NewLibraryCreator.h"

#include "sync/SyncInfoFile.h"
#include "sync/SyncTransaction.h"

#include "model/SyncServices.h"

#include "support/LogCapture.h"
#include "support/TestFolders.h"

#include "RegisteredServices.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A missing file reads as empty, so it shows up as a failed check on the content.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The choices a user would make for a new library: one currency and two tax rates, each rate keyed
// by its number as text.
StateCreate germanState()
{
    StateCreate state;
    state.currency = QStringLiteral("EUR");
    state.taxRates.insert(QStringLiteral("19"), TaxRate{19});
    state.taxRates.insert(QStringLiteral("7"), TaxRate{7});
    return state;
}

// Each test gets its own temporary folder. The package member is just a path at first, and nothing
// exists there until a test creates it.
class NewLibraryCreatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        package = root.filePath(QStringLiteral("Books.papyrant"));
    }

    // The first file of a client lies at transactions/<client id>/1/0.dat. The id has to come from
    // the creation result, since each creation makes a new one.
    SyncDecodedTransaction firstTransaction(const QString& clientId) const
    {
        return decodeTransaction(
            readAll(package + QStringLiteral("/transactions/") + clientId + QStringLiteral("/1/0.dat")));
    }

    librarytest::RegisteredServices services;
    QTemporaryDir root;
    QString package;
};

TEST_F(NewLibraryCreatorTest, ReadmeHasThirteenLinesWithTheirTrailingBlanksAndNoFinalLineFeed)
{
    // The temporary folder itself stands in for a package here, as writing the readme needs no
    // other package file.
    ASSERT_TRUE(NewLibraryCreator::writeLibraryReadme(root.path()));
    const QByteArray bytes = readAll(root.filePath(QStringLiteral("README.txt")));
    // Splitting at n line feeds gives n + 1 pieces, so 13 lines mean 12 line feeds. A final line
    // feed would add an empty fourteenth piece.
    const QList<QByteArray> lines = bytes.split('\n');
    ASSERT_EQ(lines.size(), 13);
    EXPECT_FALSE(bytes.endsWith('\n'));
    // 52 is the length of the warning in the next line, so the three lines form an even frame.
    EXPECT_EQ(lines[0], QByteArray(52, '*'));
    EXPECT_EQ(lines[1], "*** DO NOT MODIFY FILES IN THIS FOLDER MANUALLY! ***");
    EXPECT_EQ(lines[2], QByteArray(52, '*'));
    for (int empty : {3, 5, 7, 9})
        EXPECT_TRUE(lines[empty].isEmpty()) << empty;
    // The blank before the closing quote belongs to the expected text here and in some of the
    // lines below. An editor that trims it would break the comparison.
    EXPECT_EQ(lines[4], "This is a library package from Papyrant. ");
    EXPECT_EQ(lines[6], "Technical details can be found here: ");
    EXPECT_TRUE(lines[8].startsWith("https://"));
    EXPECT_EQ(lines[10], "All data in this package is managed by the Papyrant application, ");
    EXPECT_EQ(lines[11], "so please do not change anything manually as this will cause ");
    EXPECT_EQ(lines[12], "data corruption and may result in data loss!");
    // An empty folder path is reported as a failure.
    EXPECT_FALSE(NewLibraryCreator::writeLibraryReadme(QString()));
}

TEST_F(NewLibraryCreatorTest, InitialRecordsCarryTheFormsChoicesAndEveryKeyIsKnown)
{
    // The capture has to start before the records are built, because the key check logs while they
    // are being put together.
    testsupport::LogCapture log;
    const QVariantList changes = NewLibraryCreator::initialChanges(germanState(), QStringLiteral("device1"));
    ASSERT_EQ(changes.size(), 2);
    const QVariantMap settings = changes[0].toMap();
    // The number includes _id and _type. Adding or removing an initial setting means changing it
    // here as well.
    EXPECT_EQ(settings.size(), 21);
    // The settings record has an id of its own that does not come from the device name passed in,
    // while the local record further down uses that name as its id.
    EXPECT_EQ(settings.value(QStringLiteral("_id")), QStringLiteral("00000000000000000000000001"));
    EXPECT_EQ(settings.value(QStringLiteral("_type")), QStringLiteral("settings"));
    EXPECT_EQ(settings.value(QStringLiteral("sCurrency")), QStringLiteral("EUR"));
    const QVariantMap rates = settings.value(QStringLiteral("sTaxRates")).toMap();
    // A QVariantMap sorts its keys as text, so "19" comes before "7".
    EXPECT_EQ(rates.keys(), (QStringList{QStringLiteral("19"), QStringLiteral("7")}));
    EXPECT_EQ(rates.value(QStringLiteral("7")).toMap().value(QStringLiteral("rate")).toDouble(), 7.0);
    EXPECT_EQ(settings.value(QStringLiteral("sShowReference")), false);
    EXPECT_EQ(settings.value(QStringLiteral("sReferenceCounter")), 1); // the first number is 1
    EXPECT_EQ(settings.value(QStringLiteral("sShowBank")), true);
    EXPECT_FALSE(settings.value(QStringLiteral("sTemplateReference")).toString().isEmpty());

    const QVariantMap local = changes[1].toMap();
    // Compares the whole map, so an extra key in the local record fails the test just as a missing
    // one does.
    EXPECT_EQ(local, (QVariantMap{{QStringLiteral("_id"), QStringLiteral("device1")},
                                  {QStringLiteral("_type"), QStringLiteral("local")},
                                  {QStringLiteral("lExportPDF"), true},
                                  {QStringLiteral("lExportXLS"), true}}));
    EXPECT_FALSE(log.contains(QStringLiteral("Invalid key name")));

    // A library can start without any tax rates, in which case sTaxRates reads as an empty map.
    StateCreate noRates = germanState();
    noRates.taxRates.clear();
    EXPECT_TRUE(NewLibraryCreator::initialChanges(noRates, QStringLiteral("d"))
                    .first()
                    .toMap()
                    .value(QStringLiteral("sTaxRates"))
                    .toMap()
                    .isEmpty());
}

TEST_F(NewLibraryCreatorTest, KeyCheckLogsUnknownKeysAndKeepsThem)
{
    testsupport::LogCapture log;
    EXPECT_EQ(NewLibraryCreator::sname(QStringLiteral("sCurrency")), QStringLiteral("sCurrency"));
    EXPECT_EQ(NewLibraryCreator::sname(QStringLiteral("sNoSuchSetting")), QStringLiteral("sNoSuchSetting"));
    // sCurrency is a settings key and not a local one, so lname() reports it although sname()
    // accepted it above.
    EXPECT_EQ(NewLibraryCreator::lname(QStringLiteral("sCurrency")), QStringLiteral("sCurrency"));
    // Two errors from three calls: sNoSuchSetting in sname() and sCurrency in lname(). The text is
    // returned unchanged in all three.
    EXPECT_EQ(log.count(QStringLiteral("Invalid key name "), MuraLog::Error), 2);
}

TEST_F(NewLibraryCreatorTest, PackageHoldsReadmeIdentityAndTransactionZeroOfTheCreatingClient)
{
    // The result carries the new workspace and client ids, and the checks below compare the files
    // on disk with them.
    const auto created = NewLibraryCreator::createNewLibrary(package, germanState());
    ASSERT_TRUE(created) << created.error().message.toStdString();
    EXPECT_TRUE(QFile::exists(package + QStringLiteral("/README.txt")));

    const auto info = readInfoFile(package);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->apiVersion, 3);
    EXPECT_EQ(info->workspaceType, QStringLiteral("tabrino2"));
    EXPECT_EQ(info->workspaceId, created->workspaceId);
    EXPECT_EQ(info->createClientId, created->clientId);
    EXPECT_EQ(info->createDeviceId, currentDeviceId());
    // Creation and this check read the clock at different moments, so a few seconds of difference
    // are allowed.
    EXPECT_NEAR(double(info->createDate), double(QDateTime::currentSecsSinceEpoch()), 5.0);
    EXPECT_FALSE(info->contentEncryption);

    const SyncDecodedTransaction transaction = firstTransaction(created->clientId);
    ASSERT_TRUE(transaction.ok()) << transaction.errorText().toStdString();
    // The same two records that initialChanges() returns, in the same order: settings first, then
    // the local one.
    ASSERT_EQ(transaction.records.size(), 2);
    const QVariantMap settings = transaction.records[0].toMap();
    EXPECT_EQ(settings.value(QStringLiteral("_type")), QStringLiteral("settings"));
    EXPECT_EQ(settings.value(QStringLiteral("_v")).toLongLong(), 0);
    EXPECT_EQ(settings.value(QStringLiteral("_deleted")), false);
    EXPECT_TRUE(settings.contains(QStringLiteral("created")));
    // The local record is keyed by the device id, whereas the folder holding the transaction is
    // named after the client id.
    EXPECT_EQ(transaction.records[1].toMap().value(QStringLiteral("_id")), currentDeviceId());
    // Only the one client folder; no assets and no store yet.
    EXPECT_EQ(QDir(package + QStringLiteral("/transactions")).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList{created->clientId});
    EXPECT_FALSE(QFile::exists(package + QStringLiteral("/assets")));
}

TEST_F(NewLibraryCreatorTest, EachLibraryGetsItsOwnIdentityAndReplacingOneGivesANewIdentity)
{
    const auto first = NewLibraryCreator::createNewLibrary(package, germanState());
    // A second path, so that both packages exist side by side and neither replaces the other.
    const auto other =
        NewLibraryCreator::createNewLibrary(root.filePath(QStringLiteral("Other.papyrant")), germanState());
    ASSERT_TRUE(first && other);
    EXPECT_NE(first->workspaceId, other->workspaceId);
    EXPECT_NE(first->clientId, other->clientId);
    EXPECT_NE(first->clientId, first->workspaceId);

    // Same path as the first library, so the existing package has to make way.
    const auto replaced = NewLibraryCreator::createNewLibrary(package, germanState());
    ASSERT_TRUE(replaced);
    // Read from disk again, to show that the new identity was written and not merely returned.
    EXPECT_EQ(readInfoFile(package)->workspaceId, replaced->workspaceId);
    EXPECT_NE(replaced->workspaceId, first->workspaceId);
    // The old package's log went with it, into the trash.
    EXPECT_FALSE(QFile::exists(package + QStringLiteral("/transactions/") + first->clientId));
    // The old package keeps its folder name in the trash, and its transactions are still found
    // there under the first client id.
    EXPECT_TRUE(QFile::exists(testsupport::TestFolders::trashFolder() + QStringLiteral("/Books.papyrant/transactions/")
                              + first->clientId));
}

TEST_F(NewLibraryCreatorTest, AFailedWriteStopsCreationAndRemovesTheHalfMadePackage)
{
    testsupport::LogCapture log;
    // The folder is prepared separately so that the blocking file can be put in before creation
    // goes on.
    ASSERT_TRUE(NewLibraryCreator::preparePackageFolder(package));
    // A file where the transactions folder must go: the first transaction cannot be written.
    QFile blocker(package + QStringLiteral("/transactions"));
    // A regular file of this name keeps a folder of the same name from being created. It can stay
    // empty, since its existence is enough.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    // Calls createLibrary() and not createNewLibrary(), which moves an existing package to the
    // trash and would take the blocking file with it.
    const auto created = NewLibraryCreator::createLibrary(package, germanState());
    ASSERT_FALSE(created);
    EXPECT_FALSE(created.error().message.isEmpty());
    // The folder made by preparePackageFolder() is gone too, so a failed creation leaves nothing
    // at the path that could be taken for a library.
    EXPECT_FALSE(QFileInfo::exists(package));
    // The failure is logged twice, once for the write that failed and once for the creation that
    // stopped because of it.
    EXPECT_TRUE(log.contains(QStringLiteral("Error writing changes: "), MuraLog::Error));
    EXPECT_TRUE(log.contains(QStringLiteral("Error creating library: "), MuraLog::Error));
}

} // namespace
