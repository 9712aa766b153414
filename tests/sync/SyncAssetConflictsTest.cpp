// Which documents get their file back when two computers wrote one asset number: only those of the
// computer that wrote the bytes now kept beside the file in place.

#include "SyncEngineFixture.h"

#include "sync/SyncAssetConflicts.h"
#include "sync/SyncAssetUrl.h"
#include "sync/SyncOwnAssets.h"

#include "foundation/FileSystem.h"

using namespace synctest;

namespace {

const QByteArray kMine = "%PDF mine";
const QByteArray kOthers = "%PDF othr";
const QByteArray kThird = "%PDF thrd";

QString referenceTo(const QString& client, qint64 index, const QByteArray& bytes)
{
    return assetUrl(client, index, assetInfo(bytes, QStringLiteral("scan.pdf"), QStringLiteral("application/pdf")));
}

} // namespace

class SyncAssetConflictsTest : public SyncEngineTest
{
protected:
    void SetUp() override
    {
        SyncEngineTest::SetUp();
        computer = makeComputer(QStringLiteral("home"));
        client = computer->clientId();
    }

    // Asset `index` of the client with `inPlace` in place and `copy` beside it; gives the pair.
    SyncConflictCopyList conflict(qint64 index, const QByteArray& inPlace, const QByteArray& copy)
    {
        const QString folder = package + QStringLiteral("/assets/") + client + QStringLiteral("/1/");
        const QString original = folder + QString::number(index) + QStringLiteral(".dat");
        const QString beside =
            folder + QString::number(index) + QStringLiteral(".sync-conflict-20261228-030000-ABCDEFG.dat");
        EXPECT_TRUE(writeFile(original, inPlace));
        EXPECT_TRUE(writeFile(beside, copy));
        return {{beside, original}};
    }

    QString document(const QString& reference)
    {
        DocumentSchema* document = computer->newDocument(QStringLiteral("a document"));
        document->setZqAsset(reference);
        return document->uid();
    }

    SyncAssetConflicts mender()
    {
        return SyncAssetConflicts(own, *FileSystem::local(), [this](const QByteArray& data, const AssetInfo& info) {
            stored.append(data);
            return std::optional<QString>(assetUrl(newClient, stored.size(), info));
        });
    }

    std::unique_ptr<Computer> computer;
    QString client;
    SyncOwnAssets own;
    QList<QByteArray> stored;
    const QString newClient = zqUUID();
};

TEST_F(SyncAssetConflictsTest, OnlyTheWriterOfTheBytesKeptBesideStoresThemAgain)
{
    struct Case
    {
        const char* what;
        bool written; // this run wrote the number, with kMine
        QByteArray inPlace;
        QByteArray copy;
        bool named; // a document of this computer names it
        bool mended;
        bool lookedAtAgain; // by the next pass that finds the copy: the place may still change
    };
    const QList<Case> cases{
        {"its file lost its place", true, kOthers, kMine, true, true, false},
        {"its file kept its place", true, kMine, kOthers, true, false, false},
        {"another computer wrote the number", false, kOthers, kMine, true, false, false},
        {"no copy holds its bytes", true, kOthers, kThird, true, false, true},
        {"no document names it", true, kOthers, kMine, false, false, false},
    };
    SyncAssetConflicts conflicts = mender();
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const qint64 index = 100 + i;
        const SyncConflictCopyList copies = conflict(index, c.inPlace, c.copy);
        if (c.written)
            own.remember(copies.first().second, {client, index, kMine.size(), assetInfo(kMine).checksum});
        const QString mine = referenceTo(client, index, kMine);
        const QString mineUid = c.named ? document(mine) : QString();
        // The other computer's document names the same number with its checksum.
        const QString othersUid = document(referenceTo(client, index, kOthers));
        ASSERT_TRUE(computer->save());
        stored.clear();

        const QList<SyncAssetMove> moves = conflicts.mend(copies, *computer->moc);
        EXPECT_EQ(own.find(copies.first().second).has_value(), c.lookedAtAgain);
        if (!c.mended) {
            EXPECT_TRUE(moves.isEmpty());
            EXPECT_TRUE(stored.isEmpty());
            continue;
        }
        ASSERT_EQ(moves.size(), 1);
        EXPECT_EQ(moves.first().from, mine);
        EXPECT_EQ(moves.first().uids, QStringList{mineUid});
        EXPECT_EQ(stored, QList<QByteArray>{kMine});
        const auto to = assetInfoFromAssetUrl(moves.first().to);
        ASSERT_TRUE(to);
        EXPECT_EQ(to->checksum, assetInfo(kMine).checksum);
        EXPECT_EQ(to->name, QStringLiteral("scan.pdf"));
        EXPECT_EQ(to->type, QStringLiteral("application/pdf"));

        EXPECT_EQ(SyncAssetConflicts::pointDocuments(*computer->moc, moves), 1);
        EXPECT_EQ(computer->record<DocumentSchema>(mineUid)->zqAsset(), moves.first().to);
        EXPECT_EQ(computer->record<DocumentSchema>(othersUid)->zqAsset(), referenceTo(client, index, kOthers));
        // Done once: the next pass that finds the copy leaves it.
        EXPECT_TRUE(conflicts.mend(copies, *computer->moc).isEmpty());
        EXPECT_EQ(stored.size(), 1);
        // Nothing is removed.
        EXPECT_EQ(readFile(copies.first().first), c.copy);
        EXPECT_EQ(readFile(copies.first().second), c.inPlace);
    }
}

// The documents are pointed to the new file on the main thread, later: a document given another
// file meanwhile keeps it.
TEST_F(SyncAssetConflictsTest, ADocumentGivenAnotherFileMeanwhileKeepsIt)
{
    const QString mine = referenceTo(client, 7, kMine);
    const QString kept = document(mine);
    const QString changed = document(mine);
    computer->record<DocumentSchema>(changed)->setZqAssetOriginal(mine);
    ASSERT_TRUE(computer->save());
    const QString newer = referenceTo(client, 8, kThird);
    computer->record<DocumentSchema>(changed)->setZqAsset(newer);
    const QString to = referenceTo(newClient, 1, kMine);

    EXPECT_EQ(SyncAssetConflicts::pointDocuments(*computer->moc, {{mine, to, {kept, changed}}}), 2);
    EXPECT_EQ(computer->record<DocumentSchema>(kept)->zqAsset(), to);
    EXPECT_EQ(computer->record<DocumentSchema>(changed)->zqAsset(), newer);
    EXPECT_EQ(computer->record<DocumentSchema>(changed)->zqAssetOriginal(), to);
}
