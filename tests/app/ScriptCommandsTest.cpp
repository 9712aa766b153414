/*
 * Calls the export and import commands directly with argument maps and checks the answers they
 * give. The export tests run against a small library of documents built in SetUp; each answer's
 * text is parsed back and its titles or fields compared. Import is tested without a library: a
 * recording importer keeps each request and its completion callback, and the test then calls those
 * callbacks itself. This separates two moments: a refused request must be answered before perform
 * returns, an accepted one only when its import ends.
 */
#include "AppLibraryFixture.h"

#include "app/ExportCommand.h"
#include "app/ImportCommand.h"
#include "app/ShellImport.h"
#include "foundation/XmlPropertyList.h"

#include "foundation/JsonReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

using apptest::AppLibraryFixture;

// Reduces an export answer to its document titles. An answer that parses but has no "items" gives
// an empty list.
QStringList titles(const ScriptCommandResult& result)
{
    const auto parsed = parseJson(result.text.toUtf8());
    QStringList list;
    // A marker instead of an empty list, so that an unreadable answer cannot pass for an export
    // that matched nothing.
    if (!parsed)
        return {QStringLiteral("<not JSON>")};
    for (const QVariant& item : parsed->toMap().value(QStringLiteral("items")).toList())
        list << item.toMap().value(QStringLiteral("title")).toString();
    // Sorting makes the comparison independent of the export's order, so expected lists have to be
    // written in sorted order too.
    list.sort();
    return list;
}

// Five documents, of which an export without arguments returns three: "in trash" and "deleted"
// each differ from an ordinary document by one flag.
class ExportCommandTest : public AppLibraryFixture
{
protected:
    void SetUp() override
    {
        // This override replaces the base version, so without the call the fixture's own set-up
        // would not run.
        AppLibraryFixture::SetUp();
        // The dates are the document date and then the payment date; an empty one means not paid.
        // Of the four flags, the first is matched by the "confirmed" argument and the second by
        // "mark".
        addDocument({QStringLiteral("open"), day(2024, 3, 1), {}, false, false, false, false});
        addDocument({QStringLiteral("paid early"), day(2024, 1, 10), day(2024, 2, 1), true, false, false, false});
        addDocument({QStringLiteral("paid late"), day(2024, 6, 10), day(2024, 7, 1), false, true, false, false});
        // This and the next document share both dates with "paid late", so a date filter that lets
        // that one through would let them through as well; only their last two flags can keep them
        // out.
        addDocument({QStringLiteral("in trash"), day(2024, 6, 10), day(2024, 7, 1), false, false, true, false});
        addDocument({QStringLiteral("deleted"), day(2024, 6, 10), day(2024, 7, 1), false, false, false, true});
    }
};

// Each row gives arguments and the titles that must remain. In the last row the payment dates are
// 1 February and 1 July, so 15 January to 1 March keeps "paid early". Were dateType ignored, its
// document date of 10 January would fall outside the range and the row would fail.
TEST_F(ExportCommandTest, FiltersDocumentsAsAsked)
{
    struct Case
    {
        QVariantMap arguments;
        // In the order that titles() returns, which is alphabetical and not the order of creation.
        QStringList expected;
    } cases[] = {
        {{}, {QStringLiteral("open"), QStringLiteral("paid early"), QStringLiteral("paid late")}},
        {{{QStringLiteral("paid"), true}}, {QStringLiteral("paid early"), QStringLiteral("paid late")}},
        {{{QStringLiteral("confirmed"), true}}, {QStringLiteral("paid early")}},
        {{{QStringLiteral("mark"), true}}, {QStringLiteral("paid late")}},
        // paid and from: a payment date and a document date on or after the bound
        {{{QStringLiteral("paid"), true}, {QStringLiteral("from"), QStringLiteral("2024-03-01")}},
         {QStringLiteral("paid late")}},
        // the bounds are inclusive
        {{{QStringLiteral("from"), QStringLiteral("2024-03-01T12:00:00Z")},
          {QStringLiteral("to"), QStringLiteral("2024-03-01T12:00:00Z")}},
         {QStringLiteral("open")}},
        {{{QStringLiteral("dateType"), QStringLiteral("paymentDate")},
          {QStringLiteral("from"), QStringLiteral("2024-01-15")},
          {QStringLiteral("to"), QStringLiteral("2024-03-01")}},
         {QStringLiteral("paid early")}},
    };
    for (const Case& c : cases) {
        const ScriptCommandResult result = ExportCommand::perform(c.arguments, moc());
        // Stops at the first refused row and prints the answer's text, which then holds the reason
        // and not the export.
        ASSERT_TRUE(result.ok) << result.text.toStdString();
        EXPECT_EQ(titles(result), c.expected) << result.text.toStdString();
        // Only an export that names its record type carries "type"; compare the tags test below.
        EXPECT_FALSE(parseJson(result.text.toUtf8())->toMap().contains(QStringLiteral("type")));
    }
}

// A process that ends with its answer leaves out the files' addresses on its local server, which
// would be dead by then; the paths of the files stay.
TEST_F(ExportCommandTest, AnAnswerThatOutlivesTheServerHasNoServerAddresses)
{
    DocumentSchema* document =
        addDocument({QStringLiteral("with file"), day(2024, 5, 1), {}, false, false, false, false});
    ASSERT_TRUE(document->zqAssetSetSyncWithData("%PDF-1.4\n%%EOF\n", QStringLiteral("a.pdf"),
                                                 QStringLiteral("application/pdf")));
    ASSERT_TRUE(moc()->zqSaveAndHandleError());
    // Exports with the given arguments and returns the asset of "with file". It returns an empty
    // map when the document or its asset is missing, so a check that a key is absent proves
    // nothing by itself.
    const auto assetOf = [&](const QVariantMap& arguments) {
        const ScriptCommandResult result = ExportCommand::perform(arguments, moc());
        for (const QVariant& item : parseJson(result.text.toUtf8())->toMap().value(QStringLiteral("items")).toList())
            if (item.toMap().value(QStringLiteral("title")) == QStringLiteral("with file"))
                return item.toMap().value(QStringLiteral("asset")).toMap();
        return QVariantMap();
    };
    const QVariantMap served = assetOf({});
    EXPECT_TRUE(served.contains(QStringLiteral("url")));
    EXPECT_TRUE(served.contains(QStringLiteral("path")));
    const QVariantMap ended = assetOf({{ExportCommand::kWithoutServerUrls, true}});
    EXPECT_FALSE(ended.contains(QStringLiteral("url")));
    // Also rules out the empty map: served is known to have a path, so ended must have found the
    // same asset.
    EXPECT_EQ(ended.value(QStringLiteral("path")), served.value(QStringLiteral("path")));
}

// The record type is passed under the key QString(), the place for the argument without a name.
// Unlike documents, tags marked as deleted are exported.
TEST_F(ExportCommandTest, TagsCarryTheirTypeAndIncludeDeletedOnes)
{
    TagSchema* kept = BaseSchema::zqCreateRecord<TagSchema>(moc(), {}, QStringLiteral("travel"));
    TagSchema* gone = BaseSchema::zqCreateRecord<TagSchema>(moc(), {}, QStringLiteral("old"));
    // Both pointers are checked before gone is used on the next line.
    ASSERT_TRUE(kept && gone);
    gone->setZqIsDeleted(true);
    ASSERT_TRUE(moc()->zqSaveAndHandleError());
    const ScriptCommandResult result = ExportCommand::perform({{QString(), QStringLiteral("TagSchema")}}, moc());
    ASSERT_TRUE(result.ok);
    const QVariantMap output = parseJson(result.text.toUtf8())->toMap();
    EXPECT_EQ(output.value(QStringLiteral("type")).toString(), QStringLiteral("tags"));
    // "travel" and the deleted "old"; leaving out deleted tags would give 1.
    EXPECT_EQ(output.value(QStringLiteral("items")).toList().size(), 2);
}

// Names and values from outside reach the store only after they were checked.
TEST_F(ExportCommandTest, RefusesNamesAndValuesItDoesNotKnow)
{
    // Each row must be refused for its own reason: a record type that is not exported, SQL in the
    // type name, a field that is no date, SQL in the field name, a word for a date, a well-formed
    // date with month 13 and day 45, and a file path that is not absolute.
    const QVariantMap cases[] = {
        {{QString(), QStringLiteral("SettingsSchema")}},
        {{QString(), QStringLiteral("DocumentSchema; DROP TABLE DocumentSchema")}},
        {{QStringLiteral("dateType"), QStringLiteral("title")}},
        {{QStringLiteral("dateType"), QStringLiteral("date) OR (1=1")},
         {QStringLiteral("from"), QStringLiteral("2024-01-01")}},
        {{QStringLiteral("from"), QStringLiteral("yesterday")}},
        {{QStringLiteral("to"), QStringLiteral("2024-13-45")}},
        {{QStringLiteral("file"), QStringLiteral("relative/out.json")}},
    };
    for (const QVariantMap& arguments : cases) {
        const ScriptCommandResult result = ExportCommand::perform(arguments, moc());
        // The argument names identify the failing row, since the loop goes on after a failure.
        EXPECT_FALSE(result.ok) << QStringList(arguments.keys()).join(QLatin1Char(',')).toStdString();
    }
    EXPECT_EQ(titles(ExportCommand::perform({}, moc())).size(), 3); // the store is untouched
    // Without a store the command answers with a failure and does not crash.
    EXPECT_FALSE(ExportCommand::perform({}, nullptr).ok);
}

// The target is given here as a file URL, while the next test passes a plain path; the command
// takes both forms.
TEST_F(ExportCommandTest, WritesThePropertyListItAnswers)
{
    const QString file = root.filePath(QStringLiteral("out.plist"));
    const ScriptCommandResult result =
        ExportCommand::perform({{QStringLiteral("format"), QStringLiteral("plist")},
                                {QStringLiteral("file"), QUrl::fromLocalFile(file).toString()}},
                               moc());
    ASSERT_TRUE(result.ok) << result.text.toStdString();
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    // The file and the answer must hold the same text, so a caller can use either one.
    EXPECT_EQ(QString::fromUtf8(bytes), result.text);
    const auto plist = XmlPropertyList::parse(bytes);
    ASSERT_TRUE(plist);
    // Reading the file back shows that it is a valid property list and that the default filter
    // applied: three of the five documents.
    EXPECT_EQ(plist->toMap().value(QStringLiteral("items")).toList().size(), 3);
}

TEST_F(ExportCommandTest, AFileThatCannotBeWrittenIsAFailure)
{
    // Nothing here creates the folders above the file. The command has to report that it cannot
    // write there, and must not count the export as done because the answer itself could be made.
    const ScriptCommandResult result = ExportCommand::perform(
        {{QStringLiteral("file"), root.filePath(QStringLiteral("missing/folder/out.json"))}}, moc());
    EXPECT_FALSE(result.ok);
}

// Records what the command hands over and imports nothing. The completion callbacks are kept and
// not called, so the test decides when each import ends and with what outcome.
class RecordingImport : public ShellImport
{
public:
    int importUrls(const QList<QUrl>& list, const ImportSessionOptions&) override
    {
        // Fails the running test without stopping it; the return value only keeps the call well
        // formed.
        ADD_FAILURE() << "a command imports its one item, not a batch of files";
        return int(list.size());
    }
    int importUrl(const QUrl& url, const ImportSessionOptions& session) override
    {
        urls << url;
        // Overwritten by each call, so it tells about the latest URL only.
        notify = session.userNotify;
        finished << session.finished;
        return 1;
    }
    int importData(const QByteArray& data, const QString& type, const ImportSessionOptions& session) override
    {
        datas << data;
        utis << type;
        finished << session.finished;
        return 1;
    }
    int importJson(const QVariant& value, const ImportSessionOptions& session) override
    {
        json << value;
        finished << session.finished;
        // The number of entries in the list. A value that is no list, or an empty one, gives 0.
        return int(value.toList().size());
    }
    QList<QUrl> urls;
    QList<QByteArray> datas;
    QStringList utis;
    QVariantList json;
    bool notify = false;
    // Shared by the three single-item methods, so an index here is the position of the request
    // across all kinds, not within urls or json.
    QList<std::function<void(const ImportOutcome&)>> finished;
};

// The answers a command gave, in order.
struct Answers
{
    QList<ScriptCommandResult> given;
    // Each callback appends to the same list and holds a pointer to this object, which therefore
    // has to outlive every import that may still answer.
    ImportCommand::Answer collect()
    {
        return [this](const ScriptCommandResult& result) { given << result; };
    }
};

// Four requests go in as a file path, a web address, JSON and a mail, and their callbacks are then
// called in the same order. An outcome lists the imported ids, the number of duplicates and the
// errors.
TEST(ImportCommandTest, QueuesWhatThePayloadNamesAndAnswersWhenItsImportEnds)
{
    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("a.pdf"));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4\n");
    // Closing writes the buffered bytes out before the command looks at the file.
    file.close();

    RecordingImport import;
    Answers answers;
    ImportCommand::perform({{QString(), pdf}, {QStringLiteral("type"), QStringLiteral("path")}}, &import,
                           answers.collect());
    ImportCommand::perform({{QString(), QStringLiteral("https://example.org/r.pdf")}}, &import, answers.collect());
    ImportCommand::perform({{QString(), QStringLiteral("[{\"title\":\"a\"},{\"title\":\"b\"}]")},
                            {QStringLiteral("type"), QStringLiteral("json")}},
                           &import, answers.collect());
    ImportCommand::perform(
        {{QString(), QStringLiteral("Subject: x\n\nbody")}, {QStringLiteral("type"), QStringLiteral("mail")}}, &import,
        answers.collect());
    ASSERT_EQ(import.urls.size(), 2);
    // The plain path has become a file URL, so files and web addresses go through the same
    // importUrl.
    EXPECT_EQ(import.urls.first(), QUrl::fromLocalFile(pdf));
    EXPECT_TRUE(import.notify);
    EXPECT_EQ(import.json.first().toList().size(), 2);
    EXPECT_EQ(import.utis, QStringList{QStringLiteral("com.apple.mail.email")});
    // Nothing is answered before the imports end.
    EXPECT_TRUE(answers.given.isEmpty());
    // Must hold before the callbacks are called by index 0 to 3 below.
    ASSERT_EQ(import.finished.size(), 4);

    import.finished[0](ImportOutcome{{QStringLiteral("doc1")}, 0, {}});
    import.finished[1](ImportOutcome{{}, 1, {}});
    import.finished[2](ImportOutcome{{QStringLiteral("doc2")},
                                     0,
                                     { QStringLiteral("r2: The document could not be saved") }});
    import.finished[3](ImportOutcome{{}, 0, { QStringLiteral("mail: no attachment") }});
    ASSERT_EQ(answers.given.size(), 4);
    const auto answer = [&](int i) { return parseJson(answers.given[i].text.toUtf8())->toMap(); };
    EXPECT_EQ(answer(0).value(QStringLiteral("imported")).toList(), QVariantList{QStringLiteral("doc1")});
    EXPECT_FALSE(answer(0).contains(QString())); // no echo of the request under an empty key
    EXPECT_EQ(answer(1).value(QStringLiteral("duplicates")).toLongLong(), 1);
    // A duplicate alone is a success, although nothing new was imported.
    EXPECT_TRUE(answers.given[1].ok);
    EXPECT_TRUE(answers.given[2].ok); // made something, refused something
    EXPECT_EQ(answer(2).value(QStringLiteral("errors")).toList().size(), 1);
    EXPECT_FALSE(answers.given[3].ok); // made nothing and says why
    EXPECT_EQ(answer(3).value(QStringLiteral("errors")).toList(), QVariantList{QStringLiteral("mail: no attachment")});
}

// The rows are: no arguments, a folder in place of a file, a missing file, text that is no URL,
// broken JSON, an empty JSON list and an unknown type.
TEST(ImportCommandTest, SaysAtOnceWhyNothingWasQueued)
{
    QTemporaryDir folder;
    RecordingImport import;
    const QVariantMap cases[] = {
        {},
        {{QString(), folder.path()}, {QStringLiteral("type"), QStringLiteral("path")}},
        {{QString(), folder.filePath(QStringLiteral("missing.pdf"))}, {QStringLiteral("type"), QStringLiteral("path")}},
        {{QString(), QStringLiteral("not a url")}},
        {{QString(), QStringLiteral("{broken")}, {QStringLiteral("type"), QStringLiteral("json")}},
        {{QString(), QStringLiteral("[]")}, {QStringLiteral("type"), QStringLiteral("json")}},
        {{QString(), QStringLiteral("x")}, {QStringLiteral("type"), QStringLiteral("shell")}},
    };
    for (const QVariantMap& arguments : cases) {
        // A new list for each row, so a size of 1 means that this request was answered once, and
        // before perform returned.
        Answers answers;
        ImportCommand::perform(arguments, &import, answers.collect());
        ASSERT_EQ(answers.given.size(), 1);
        EXPECT_FALSE(answers.given.first().ok);
    }
    EXPECT_TRUE(import.urls.isEmpty());
    Answers answers;
    // The address is of a kind that was accepted above, so the missing importer is what makes this
    // fail.
    ImportCommand::perform({{QString(), QStringLiteral("https://example.org/")}}, nullptr, answers.collect());
    ASSERT_EQ(answers.given.size(), 1);
    EXPECT_FALSE(answers.given.first().ok);
}

} // namespace
