// The shell's requests reaching the import module of an open library.
#include "AppLibraryFixture.h"

#include "app/ImportCommand.h"
#include "app/LibraryImport.h"

#include "import/ImportAttachment.h"
#include "import/QYImport.h"

#include "foundation/JsonReader.h"
#include "foundation/Trash.h"

#include <QFile>
#include <QFileInfo>

using namespace apptest;

namespace {

const QString kSamples = QStringLiteral(PAPYRANT_SOURCE_DIR "/tests/data/invoices/pdf-text/corpus/XML-Rechnung/FX/");

// Keeps what is thrown away where it was, and notes it.
class RecordingTrash : public Trash
{
public:
    bool moveToTrash(const QString& path) override
    {
        trashed << path;
        return QFile::remove(path);
    }
    QStringList trashed;
};

class LibraryImportTest : public AppLibraryFixture
{
protected:
    void SetUp() override
    {
        AppLibraryFixture::SetUp();
        module = QYImport::create(ImportSteps{});
        module->trashDelayMs = 0;
        attachImport(*library, module, nullptr);
    }

    QString copySample(const QString& sample, const QString& name)
    {
        const QString path = root.filePath(name);
        EXPECT_TRUE(QFile::copy(kSamples + sample, path));
        return path;
    }

    qint64 importedCount() const
    {
        return moc()->zqCount(QStringLiteral("DocumentSchema"), Predicate::parse(QStringLiteral("busy == FALSE")));
    }

    std::shared_ptr<QYImport> module;
    std::shared_ptr<RecordingTrash> trash = std::make_shared<RecordingTrash>();
    ScopedService<Trash> trashGuard{trash};
};

} // namespace

// A request may mark some of its files to go to the trash once imported (those the program was
// handed in its temporary folder): only those go, the others stay where the user keeps them.
TEST_F(LibraryImportTest, OnlyTheMarkedFilesGoToTheTrash)
{
    const auto import = LibraryImport::of(module);
    ASSERT_TRUE(import);
    const QString kept = copySample(QStringLiteral("EN16931_1_Teilrechnung.pdf"), QStringLiteral("kept.pdf"));
    const QString moved = copySample(QStringLiteral("EN16931_2_Teilrechnung.pdf"), QStringLiteral("moved.pdf"));
    ImportSessionOptions options;
    options.manualMode = false; // as a command: the queue is released without a window
    options.deleteAfterImport = {moved};
    EXPECT_EQ(import->importUrls({QUrl::fromLocalFile(kept), QUrl::fromLocalFile(moved)}, options), 2);
    EXPECT_TRUE(testsupport::pumpUntil([&] { return importedCount() == 2 && !trash->trashed.isEmpty(); }));
    EXPECT_EQ(trash->trashed, QStringList{moved});
    EXPECT_TRUE(QFileInfo::exists(kept));
}

// What cannot be queued is counted as nothing, so that a command can say it imported nothing.
TEST_F(LibraryImportTest, RequestsThatQueueNothingAnswerZero)
{
    const auto import = LibraryImport::of(module);
    ASSERT_TRUE(import);
    EXPECT_EQ(import->importUrls({QUrl::fromLocalFile(root.filePath(QStringLiteral("missing.pdf")))}, {}), 0);
    EXPECT_EQ(import->importData({}, QStringLiteral("com.adobe.pdf"), {}), 0);
    EXPECT_EQ(import->importJson(QVariantList{QStringLiteral("no record")}, {}), 0);
    EXPECT_EQ(LibraryImport::of(nullptr), nullptr);
}

// A command's answer waits for its import: it names the document made, and the same file again
// comes back as a duplicate (the library had it already) with nothing made.
TEST_F(LibraryImportTest, TheCommandAnswersWithWhatItsImportMade)
{
    const auto import = LibraryImport::of(module);
    ASSERT_TRUE(import);
    const QString pdf = copySample(QStringLiteral("EN16931_1_Teilrechnung.pdf"), QStringLiteral("invoice.pdf"));
    const QVariantMap arguments{{QString(), pdf}, {QStringLiteral("type"), QStringLiteral("path")}};
    QList<ScriptCommandResult> answers;
    ImportCommand::perform(arguments, import.get(), [&](const ScriptCommandResult& result) { answers << result; });
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !answers.isEmpty(); }));
    ASSERT_TRUE(answers.first().ok) << answers.first().text.toStdString();
    const QVariantMap first = parseJson(answers.first().text.toUtf8())->toMap();
    const QVariantList made = first.value(QStringLiteral("imported")).toList();
    ASSERT_EQ(made.size(), 1) << answers.first().text.toStdString();
    EXPECT_TRUE(BaseSchema::zqGetRecord<DocumentSchema>(moc(), made.first().toString()));

    ImportCommand::perform(arguments, import.get(), [&](const ScriptCommandResult& result) { answers << result; });
    ASSERT_TRUE(testsupport::pumpUntil([&] { return answers.size() == 2; }));
    const QVariantMap second = parseJson(answers.last().text.toUtf8())->toMap();
    EXPECT_TRUE(second.value(QStringLiteral("imported")).toList().isEmpty()) << answers.last().text.toStdString();
    EXPECT_EQ(second.value(QStringLiteral("duplicates")).toLongLong(), 1) << answers.last().text.toStdString();
    testsupport::pumpFor(200);
    EXPECT_EQ(answers.size(), 2); // each command is answered once
}
