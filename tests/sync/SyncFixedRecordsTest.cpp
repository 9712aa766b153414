// The records whose uid every computer knows (the shared settings, this computer's settings, the
// default document type), asked for on the main thread while a read is bringing the library's: the
// library keeps one record per uid, with the library's values and what was set here meanwhile.

#include "SyncEngineFixture.h"

#include "model/DocumentTypeSchema.h"
#include "model/LocalSchema.h"
#include "model/SettingsSchema.h"

#include "support/Gate.h"

#include "foundation/MainThread.h"

#include <QRegularExpression>

using namespace synctest;

namespace {

// The computer's file system, but the first read of a path matching the pattern waits until
// `whileHeld` has run on the main thread.
class HeldReadFileSystem : public testsupport::FailingFileSystem
{
public:
    void holdFirstRead(const QString& pattern, std::function<void()> whileHeld)
    {
        std::lock_guard guard(m_lock);
        m_pattern = QRegularExpression(pattern);
        m_whileHeld = std::move(whileHeld);
    }
    bool held() const { return m_held; }

    FileResult<void> readFile(const QString& path, qint64 maxBytes, QByteArray& data) override
    {
        bool hold = false;
        {
            std::lock_guard guard(m_lock);
            hold = !m_held && !m_pattern.pattern().isEmpty() && m_pattern.match(path).hasMatch();
            m_held = m_held || hold;
        }
        if (hold) {
            zqRunOnMainAsync([this] {
                m_whileHeld();
                m_gate.release();
            });
            m_gate.wait();
        }
        return FailingFileSystem::readFile(path, maxBytes, data);
    }

private:
    std::mutex m_lock;
    QRegularExpression m_pattern;
    std::function<void()> m_whileHeld;
    std::atomic<bool> m_held{false};
    testsupport::Gate m_gate;
};

class SyncFixedRecordsTest : public SyncEngineTest
{
protected:
    // The library's settings as another computer set them.
    static void setLibrarysRecords(Computer& computer)
    {
        SettingsSchema* settings = SettingsSchema::zqSingleton(computer.moc.get());
        settings->setValue(QStringLiteral("sCurrency"), QStringLiteral("CHF"));
        settings->setZqTaxRates({{QStringLiteral("7.7"), TaxRate{7.7}}, {QStringLiteral("2.5"), TaxRate{2.5}}});
        LocalSchema::zqSingleton(computer.moc.get())->setValue(QStringLiteral("lShowArchived"), true);
        DocumentTypeSchema::zqDefault(computer.moc.get())->setValue(QStringLiteral("title"), QStringLiteral("Beleg"));
    }

    // What the main thread asks for and sets before the read has ended.
    static void askMeanwhile(Computer& computer)
    {
        SettingsSchema::zqSingleton(computer.moc.get())->setZqFinancialYearMonth(4);
        LocalSchema::zqSingleton(computer.moc.get());
        DocumentTypeSchema::zqDefault(computer.moc.get());
        ASSERT_TRUE(computer.moc->save().ok());
    }

    // One read of `computer`, its first read of `file` held while the main thread asks for the
    // fixed records.
    static void readWhileAsked(Computer& computer, HeldReadFileSystem& files, const QString& file)
    {
        files.holdFirstRead(QRegularExpression::escape(file) + u'$', [&computer] { askMeanwhile(computer); });
        EXPECT_TRUE(computer.sync());
        EXPECT_TRUE(files.held()) << "no read of " << file.toStdString();
    }

    // How many records of each fixed uid the computer holds, and its settings' values.
    static void expectOneOfEachWithTheLibrarysValues(Computer& computer, bool ownSettingsRead)
    {
        const auto count = [&](const char* entity, const QString& uid) {
            qsizetype n = 0;
            for (ManagedObject* record : computer.moc->zqFetch(QString::fromLatin1(entity)))
                n += static_cast<BaseSchema*>(record)->uid() == uid;
            return n;
        };
        EXPECT_EQ(count("SettingsSchema", QString::fromUtf16(SettingsSchema::kSingletonUid)), 1);
        EXPECT_EQ(count("LocalSchema", syncDeviceId()), 1);
        EXPECT_EQ(count("DocumentTypeSchema", QString::fromUtf16(DocumentTypeSchema::kDefaultUid)), 1);
        SettingsSchema* settings = SettingsSchema::zqSingleton(computer.moc.get());
        EXPECT_EQ(settings->stringValue(QStringLiteral("sCurrency")), QStringLiteral("CHF"));
        EXPECT_EQ(settings->zqTaxRates().keys(), (QStringList{QStringLiteral("2.5"), QStringLiteral("7.7")}));
        EXPECT_EQ(settings->zqFinancialYearMonth(), 4);
        EXPECT_EQ(DocumentTypeSchema::zqDefault(computer.moc.get())->stringValue(QStringLiteral("title")),
                  QStringLiteral("Beleg"));
        // A rebuild reads this computer's settings back; a later read never takes them.
        if (ownSettingsRead) {
            EXPECT_EQ(LocalSchema::zqSingleton(computer.moc.get())->value(QStringLiteral("lShowArchived")), true);
        }
    }

    // The transaction files of a client folder, by path.
    static QStringList transactionFiles(const QString& folder)
    {
        QStringList files;
        QDirIterator it(folder, {QStringLiteral("*.dat")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next());
        files.sort();
        return files;
    }
};

TEST_F(SyncFixedRecordsTest, AskedForDuringARebuildTheyJoinTheLibrarysRecords)
{
    auto other = makeComputer(QStringLiteral("other"));
    setLibrarysRecords(*other);
    ASSERT_TRUE(other->save());
    const QStringList files = transactionFiles(other->ownFolder());
    ASSERT_FALSE(files.isEmpty());

    Computer here(package, dir.filePath(QStringLiteral("here")));
    auto held = std::make_shared<HeldReadFileSystem>();
    here.files = held;
    here.open(); // a new computer: its first read builds the store
    readWhileAsked(here, *held, files.first());
    expectOneOfEachWithTheLibrarysValues(here, true);

    // What this computer sent of its own records changes nothing of the library's elsewhere.
    here.settle();
    EXPECT_TRUE(other->sync());
    EXPECT_EQ(other->moc->zqCount(QStringLiteral("SettingsSchema")), 1);
    EXPECT_EQ(SettingsSchema::zqSingleton(other->moc.get())->stringValue(QStringLiteral("sCurrency")),
              QStringLiteral("CHF"));
    EXPECT_EQ(SettingsSchema::zqSingleton(other->moc.get())->zqFinancialYearMonth(), 4);
    EXPECT_EQ(DocumentTypeSchema::zqDefault(other->moc.get())->stringValue(QStringLiteral("title")),
              QStringLiteral("Beleg"));
    // Nor does reading again here.
    EXPECT_TRUE(here.sync());
    expectOneOfEachWithTheLibrarysValues(here, true);
}

TEST_F(SyncFixedRecordsTest, AskedForDuringALaterReadThatBringsThemTheyJoinTheLibrarysRecords)
{
    // The library had no settings yet when this computer built its store; another computer makes
    // them, and the read that brings them is held two files later (after the pass has met them).
    auto other = makeComputer(QStringLiteral("other"));
    other->newDocument(QStringLiteral("first"));
    ASSERT_TRUE(other->save());
    Computer here(package, dir.filePath(QStringLiteral("here")));
    auto held = std::make_shared<HeldReadFileSystem>();
    here.files = held;
    here.open();
    ASSERT_TRUE(here.sync());

    setLibrarysRecords(*other);
    ASSERT_TRUE(other->save());
    for (const char* title : {"second", "third"}) {
        other->newDocument(QString::fromLatin1(title));
        ASSERT_TRUE(other->save());
    }
    // Each record made and saved at once, then the values, then the two documents.
    const QStringList files = transactionFiles(other->ownFolder());
    ASSERT_EQ(files.size(), 6);
    readWhileAsked(here, *held, files.last());
    expectOneOfEachWithTheLibrarysValues(here, false);
}

} // namespace
