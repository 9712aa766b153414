#include "ImportFixture.h"

#include "import/DocumentJsonReader.h"

using namespace importtest;

namespace {

class ImportJsonTest : public ImportFixture
{
protected:
    QString addDoc(QYTabrinoLibrary& library, const QString& title, bool archived = false, bool deleted = false)
    {
        const QString uid = addDocument(library, title, librarytest::pdfBytes(title.toUtf8()));
        auto* doc = document(library, uid);
        if (archived)
            doc->setZqIsArchived(true);
        if (deleted)
            doc->setZqIsDeleted(true);
        EXPECT_TRUE(library.moc()->zqSaveAndHandleError());
        return uid;
    }

    DocumentSchema* anyDocument(QYTabrinoLibrary& library, const QString& uid)
    {
        return BaseSchema::zqGetRecordForce<DocumentSchema>(library.moc().get(), uid);
    }

    QYImportSessionPtr importJson(const QVariant& value, bool allowUpdates = false)
    {
        auto session = std::make_shared<QYImportSession>();
        session->allowRecordUpdates = allowUpdates;
        shell->module->addImportWithJson(value, session);
        waitForQueue();
        return session;
    }
};

QVariantMap record(const QString& id, const QString& title)
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("title"), title}};
}

// The jobs of a batch run side by side: what they report comes in any order.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// A save that never goes through, as when the store refuses the write.
class RefusedSave : public ImportSave
{
public:
    bool saveToMain(ManagedObjectContext&) override
    {
        ++calls;
        return false;
    }
    std::atomic<int> calls{0};
};

} // namespace

// New records are made with their uid and the batch's group date, in order; a record whose id is
// no text, and a value that is no record, are reported, not made.
TEST_F(ImportJsonTest, RecordsAreCreatedAndBadOnesReported)
{
    auto library = openWithImport();
    ASSERT_TRUE(library);
    const QVariantList list{record(QStringLiteral("json-1"), QStringLiteral("One")),
                            QVariantList{record(QStringLiteral("json-2"), QStringLiteral("Two"))},
                            QVariantMap{{QStringLiteral("id"), 7}, {QStringLiteral("title"), QStringLiteral("Seven")}},
                            QStringLiteral("text")};
    auto session = importJson(list);
    auto* one = document(*library, QStringLiteral("json-1"));
    ASSERT_TRUE(one);
    EXPECT_EQ(one->title(), QStringLiteral("One"));
    EXPECT_EQ(one->dateValue(QStringLiteral("importGroupDate")), session->date());
    EXPECT_FALSE(one->flagValue(QStringLiteral("busy")).value_or(true));
    EXPECT_TRUE(document(*library, QStringLiteral("json-2")));
    EXPECT_EQ(documents(*library).size(), 2);
    EXPECT_EQ(session->errorMessages().size(), 1);
    // JSON records are no counted imports.
    EXPECT_EQ(session->importCount(), 0);
}

// Records are saved the way every job of the import saves: one whose save fails is an error of
// the batch, not a record taken in.
TEST_F(ImportJsonTest, FailedSaveIsReported)
{
    auto refused = std::make_shared<RefusedSave>();
    shell->steps.save = refused;
    auto library = openWithImport();
    ASSERT_TRUE(library);
    auto session = importJson(QVariantList{record(QStringLiteral("json-9"), QStringLiteral("Nine"))});
    EXPECT_EQ(refused->calls, 1);
    EXPECT_EQ(session->errorMessages(), QStringList{QStringLiteral("json-9: The document could not be saved")});
    EXPECT_FALSE(anyDocument(*library, QStringLiteral("json-9")));
    library->close();
}

// A record from outside changes no existing document unless its batch allows updates, and even
// then it never brings a deleted one back.
TEST_F(ImportJsonTest, OutsideRecordsNeitherOverwriteNorResurrect)
{
    auto library = openWithImport();
    ASSERT_TRUE(library);
    const QString live = addDoc(*library, QStringLiteral("Live"));
    const QString archived = addDoc(*library, QStringLiteral("Archived"), true);
    const QString deleted = addDoc(*library, QStringLiteral("Deleted"), false, true);

    auto outside = importJson(QVariantList{record(live, QStringLiteral("X")), record(deleted, QStringLiteral("X"))});
    EXPECT_EQ(document(*library, live)->title(), QStringLiteral("Live"));
    EXPECT_TRUE(anyDocument(*library, deleted)->zqIsDeleted());
    // Each says what happened: the live one is marked as a duplicate, as a duplicate file is.
    EXPECT_EQ(document(*library, live)->integerValue(QStringLiteral("statusCode")), 333);
    EXPECT_EQ(document(*library, live)->dateValue(QStringLiteral("importGroupDate")), outside->date());
    EXPECT_EQ(sorted(outside->notices()),
              (QStringList{
                  QStringLiteral("Deleted: in the bin; left there"),
                  QStringLiteral("Live: already in the library; marked as a duplicate, its values left unchanged")}));

    auto trusted = importJson(
        QVariantList{record(archived, QStringLiteral("Back")), record(deleted, QStringLiteral("Back"))}, true);
    auto* back = document(*library, archived);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->title(), QStringLiteral("Back"));
    EXPECT_FALSE(back->zqIsArchived());
    EXPECT_EQ(back->integerValue(QStringLiteral("statusCode")), 333);
    auto* stillDeleted = anyDocument(*library, deleted);
    EXPECT_TRUE(stillDeleted->zqIsDeleted());
    EXPECT_EQ(stillDeleted->title(), QStringLiteral("Deleted"));
    EXPECT_EQ(sorted(trusted->notices()),
              (QStringList{QStringLiteral("Archived: updated"), QStringLiteral("Deleted: in the bin; left there")}));

    // A record that asks to skip duplicates leaves the document as it is, and says so.
    QVariantMap skip = record(live, QStringLiteral("Y"));
    skip.insert(QStringLiteral("onDuplicateSkip"), true);
    EXPECT_EQ(importJson(QVariantList{skip})->notices(),
              QStringList{QStringLiteral("Live: already in the library; skipped")});
}

// The user is told, at the end of a batch of records, what happened to existing documents.
TEST_F(ImportJsonTest, TheEndOfABatchTellsWhatHappenedToExistingDocuments)
{
    auto library = openWithImport();
    ASSERT_TRUE(library);
    const QString live = addDoc(*library, QStringLiteral("Live"));
    const QString path = writeFile(QStringLiteral("records.json"),
                                   "[{\"id\": \"" + live.toUtf8() + "\", \"title\": \"X\"}, {\"id\": \"new-1\"}]");
    auto session = std::make_shared<QYImportSession>();
    shell->module->addImportWithUrls({QUrl::fromLocalFile(path)}, session);
    waitForQueue();
    EXPECT_EQ(questions->shownTitles,
              QStringList{QStringLiteral("1 records were for documents already in the library.")});
    EXPECT_EQ(
        questions->shownErrors,
        QStringList{QStringLiteral("Live: already in the library; marked as a duplicate, its values left unchanged")});
    EXPECT_TRUE(document(*library, QStringLiteral("new-1")));
}

// A record from outside brings its file only inside itself ("data"), and only a PDF as the PDF:
// a path or address it names is never read.
TEST_F(ImportJsonTest, OutsideRecordsBringTheirFileOnlyAsData)
{
    auto library = openWithImport();
    ASSERT_TRUE(library);
    const QByteArray pdf = textPDF("Rechnung 9");
    const QString secret = writeFile(QStringLiteral("secret.pdf"), textPDF("private"));
    auto asset = [](const QVariantMap& source) { return QVariantMap{{QStringLiteral("asset"), source}}; };
    QVariantMap withData = asset({{QStringLiteral("data"), QString::fromLatin1(pdf.toBase64())}});
    withData.insert(QStringLiteral("id"), QStringLiteral("with-data"));
    QVariantMap withPath =
        asset({{QStringLiteral("path"), secret}, {QStringLiteral("fileurl"), QUrl::fromLocalFile(secret).toString()}});
    withPath.insert(QStringLiteral("id"), QStringLiteral("with-path"));
    QVariantMap notPdf = asset({{QStringLiteral("data"), QString::fromLatin1(QByteArray("<html>").toBase64())}});
    notPdf.insert(QStringLiteral("id"), QStringLiteral("not-pdf"));
    importJson(QVariantList{withData, withPath, notPdf});
    EXPECT_EQ(document(*library, QStringLiteral("with-data"))->zqAssetData(), pdf);
    EXPECT_TRUE(document(*library, QStringLiteral("with-path"))->zqAsset().isEmpty());
    EXPECT_TRUE(document(*library, QStringLiteral("not-pdf"))->zqAsset().isEmpty());
}

// A dropped JSON file is read through the same path; one that does not parse is reported.
TEST_F(ImportJsonTest, JsonFilesAreImportedAndBrokenOnesReported)
{
    auto library = openWithImport();
    ASSERT_TRUE(library);
    const QString good = writeFile(QStringLiteral("good.json"), R"([{"id": "from-file", "title": "File"}])");
    const QString bad = writeFile(QStringLiteral("bad.json"), "{ not json");
    auto session = importBatch({QUrl::fromLocalFile(good), QUrl::fromLocalFile(bad)});
    EXPECT_TRUE(document(*library, QStringLiteral("from-file")));
    ASSERT_EQ(session->errorMessages().size(), 1);
    EXPECT_TRUE(session->errorMessages().first().startsWith(QStringLiteral("bad.json: ")));
    // In an observed folder a JSON file is not read at all.
    auto observed = std::make_shared<QYImportSession>();
    observed->sourceID = QStringLiteral("some-source");
    const QString other = writeFile(QStringLiteral("other.json"), R"({"id": "observed", "title": "O"})");
    importBatch({QUrl::fromLocalFile(other)}, observed);
    EXPECT_FALSE(document(*library, QStringLiteral("observed")));
}

// The reader's rules for values, checked on a record of its own.
TEST_F(ImportJsonTest, ReaderAppliesValues)
{
    auto library = openWithImport();
    ASSERT_TRUE(library);
    auto* doc = DocumentSchema::zqMakeDocumentSchema(library->moc().get());
    const QVariantMap object{
        {QStringLiteral("title"), QStringLiteral("T")},
        {QStringLiteral("date"), QStringLiteral("2024-03-15T00:00:00.000Z")},
        {QStringLiteral("iban"), QStringLiteral("a@b")},
        {QStringLiteral("amountsOriginal"),
         QVariantMap{
             {QStringLiteral("currency"), QStringLiteral("USD")},
             {QStringLiteral("gross"), QStringLiteral("12.345")},
             {QStringLiteral("taxDetails"), QVariantList{QVariantList{QStringLiteral("19"), QStringLiteral("1.9")},
                                                         QVariantList{QStringLiteral("7")}}}}},
        {QStringLiteral("amounts"), QVariantMap{{QStringLiteral("gross"), QStringLiteral("abc")}}},
        {QStringLiteral("tags"), QVariantList{QStringLiteral("a"), QStringLiteral("b")}},
    };
    DocumentJsonReader::fromJSONObject(*doc, object, {});
    EXPECT_EQ(doc->title(), QStringLiteral("T"));
    EXPECT_EQ(doc->dayDate().date(), QDate(2024, 3, 15));
    EXPECT_TRUE(doc->stringValue(QStringLiteral("iban")).isEmpty());
    EXPECT_EQ(doc->stringValue(QStringLiteral("currencyCode")), QStringLiteral("USD"));
    EXPECT_EQ(doc->zqGross(), Decimal::fromString(u"12.35"));
    EXPECT_EQ(doc->zqTaxDetailsObject().size(), 1);
    EXPECT_EQ(doc->decimalValue(QStringLiteral("tax")), Decimal::fromString(u"1.90"));
    // Text that is no number is no amount.
    EXPECT_FALSE(doc->decimalValue(QStringLiteral("amount")));
    EXPECT_EQ(doc->zqTagsUIDList().size(), 2);
    library->moc()->rollback();
}
