/*
 * Follows exported invoices from raw records to documents in a library. The first tests call
 * GrandTotalRecords directly and compare the import object built from a record, field by field.
 * The fixture tests then send records through the import module, either directly or by way of the
 * pasteboard reader, wait for the queue and look the documents up by the uid of their record. That
 * uid ties the stages together: it becomes the id of the import object, and a later import with
 * the same one updates the document instead of adding another. The last test covers the step
 * before all this, reading the exported file.
 */
#include "ImportFixture.h"

#include "import/GrandTotalRecords.h"
#include "import/PasteboardReader.h"
#include "import/PasteboardTypes.h"
#include "import/QYImportGrandTotal.h"

#include "model/TagSchema.h"

#include "foundation/JsonWriter.h"
#include "foundation/Notifications.h"
#include "foundation/XmlPropertyList.h"

#include <QTimeZone>

using namespace importtest;

namespace {

// A valid variant that holds nullptr. It differs from the invalid QVariant that value() returns
// for a missing key, so a comparison with it also proves that the key is there.
QVariant null()
{
    return QVariant::fromValue(nullptr);
}

// The zone is given explicitly, so expected dates do not shift with the time zone of the machine
// that runs the tests.
QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), QTimeZone::utc());
}

// The uid goes in last and replaces one that `more` may already hold.
QVariantMap invoice(const QString& uid, QVariantMap more = {})
{
    more.insert(QStringLiteral("uid"), uid);
    return more;
}

// An invalid variant leaves its key out altogether, which lets a test build a line with only a
// rate or only a tax. A value of the wrong type is put in as it is.
QVariantMap taxLine(const QVariant& rate, const QVariant& tax)
{
    QVariantMap line;
    if (rate.isValid())
        line.insert(QStringLiteral("rateAsString"), rate);
    if (tax.isValid())
        line.insert(QStringLiteral("taxAsString"), tax);
    return line;
}

// The smallest nesting that counts as an electronic invoice: a map whose "files" list starts with
// a map holding "content".
QVariantMap eInvoice(const QVariant& content)
{
    return {{QStringLiteral("files"), QVariantList{QVariantMap{{QStringLiteral("content"), content}}}}};
}

// One record field and what the import object holds for it.
struct Mapping
{
    QString why;
    QVariantMap record;
    QString key;
    QVariant expected;
};

TEST(GrandTotalRecordsTest, RecordFieldsBecomeImportObjectFields)
{
    // The umlaut takes two bytes in UTF-8, so the comparison of the stored data further down would
    // notice another encoding.
    const QString xml = QStringLiteral("<Invoice>ü</Invoice>");
    // Each row sets just the fields it is about, and the loop adds the uid. A field that is
    // missing or of the wrong type has to give an explicit null, not a missing key. For the notes
    // it is the presence of the field that decides: a number in "notes" gives null even though a
    // usable description stands next to it.
    const QList<Mapping> table{
        {u"internet date-time"_qs, {{u"dateSent"_qs, u"2024-03-01T09:30:00Z"_qs}}, u"date"_qs, utc(2024, 3, 1, 9, 30)},
        {u"with an offset"_qs, {{u"dateSent"_qs, u"2024-03-01T10:30:00+01:00"_qs}}, u"date"_qs, utc(2024, 3, 1, 9, 30)},
        {u"a date value"_qs, {{u"dateSent"_qs, utc(2023, 12, 31)}}, u"date"_qs, utc(2023, 12, 31)},
        {u"a local date is no date"_qs, {{u"dateSent"_qs, u"01.03.2024"_qs}}, u"date"_qs, null()},
        {u"a plain day is no date"_qs, {{u"dateSent"_qs, u"2024-03-01"_qs}}, u"date"_qs, null()},
        {u"fractions are not the internet form"_qs,
         {{u"dateSent"_qs, u"2024-03-01T09:30:00.5Z"_qs}},
         u"date"_qs,
         null()},
        {u"a number is no date"_qs, {{u"dateSent"_qs, 1700000000}}, u"date"_qs, null()},
        {u"missing payment date"_qs, {}, u"datePayment"_qs, null()},
        {u"payment date"_qs, {{u"datePaid"_qs, u"2024-04-02T00:00:00Z"_qs}}, u"datePayment"_qs, utc(2024, 4, 2)},
        {u"title"_qs, {{u"name"_qs, u"Invoice 17"_qs}}, u"title"_qs, QStringLiteral("Invoice 17")},
        {u"title of another type"_qs, {{u"name"_qs, 17}}, u"title"_qs, null()},
        {u"notes"_qs, {{u"notes"_qs, u"N"_qs}, {u"description"_qs, u"D"_qs}}, u"notes"_qs, QStringLiteral("N")},
        {u"description without notes"_qs, {{u"description"_qs, u"Q1"_qs}}, u"notes"_qs, QStringLiteral("Q1")},
        {u"notes of another type hide the description"_qs,
         {{u"notes"_qs, 5}, {u"description"_qs, u"Q1"_qs}},
         u"notes"_qs,
         null()},
        {u"neither"_qs, {}, u"notes"_qs, null()},
        {u"client as it comes"_qs,
         {{u"clientName"_qs, QVariantMap{{u"x"_qs, 1}}}},
         u"contact"_qs,
         QVariantMap{{u"x"_qs, 1}}},
        {u"no client"_qs, {}, u"contact"_qs, null()},
    };
    for (const Mapping& row : table) {
        const auto object = GrandTotalRecords::importObject(invoice(QStringLiteral("gt-1"), row.record), false);
        // Stops the test here, because the next line dereferences the object.
        ASSERT_TRUE(object) << row.why.toStdString();
        EXPECT_EQ(object->value(row.key), row.expected) << row.why.toStdString();
    }

    // The fixed part of every object: the update of an existing document is limited to its dates
    // and amounts; a new one is a confirmed income.
    const auto plain = GrandTotalRecords::importObject(invoice(QStringLiteral("gt-1")), false);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->value(QStringLiteral("id")), QStringLiteral("gt-1"));
    EXPECT_EQ(plain->value(QStringLiteral("onDuplicateFlag")), false);
    EXPECT_EQ(plain->value(QStringLiteral("onDuplicateUnarchive")), true);
    // Whatever is not listed here, such as title and tags, is left alone when the document exists
    // already.
    EXPECT_EQ(plain->value(QStringLiteral("onDuplicateIncludeKeys")),
              (QVariantList{QStringLiteral("date"), QStringLiteral("datePayment"), QStringLiteral("amountsOriginal")}));
    EXPECT_EQ(plain->value(QStringLiteral("isConfirmed")), true);
    EXPECT_EQ(plain->value(QStringLiteral("isCredit")), true);
    EXPECT_EQ(plain->value(QStringLiteral("tags")), QVariantList{QStringLiteral("GrandTotal")});
    // Without amounts the map still has all its keys: null for the texts, an empty list for the
    // taxes.
    EXPECT_EQ(plain->value(QStringLiteral("amountsOriginal")),
              (QVariantMap{{QStringLiteral("gross"), null()},
                           {QStringLiteral("currency"), null()},
                           {QStringLiteral("taxDetails"), QVariantList{}}}));
    // The file entries are an exception to the nulls above: with no file, the key itself is
    // absent.
    EXPECT_FALSE(plain->contains(QStringLiteral("asset")));
    EXPECT_FALSE(plain->contains(QStringLiteral("assetOriginal")));
    // The second argument is passed on unchanged as the duplicate flag.
    EXPECT_EQ(GrandTotalRecords::importObject(invoice(QStringLiteral("gt-1")), true)
                  ->value(QStringLiteral("onDuplicateFlag")),
              true);

    // Amounts, tax lines (only those with both texts, in order), tags, the electronic invoice
    // and the PDF's address.
    const auto full = GrandTotalRecords::importObject(
        invoice(QStringLiteral("gt-2"),
                {{u"grossAsString"_qs, u"119.00"_qs},
                 {u"currency"_qs, u"EUR"_qs},
                 {u"taxes"_qs,
                  QVariantList{taxLine(u"19"_qs, u"19.00"_qs), taxLine(QVariant(), u"3.00"_qs), taxLine(u"7"_qs, 0.7),
                               QStringLiteral("not a line"), taxLine(u"7"_qs, u"0.70"_qs)}},
                 {u"customFields"_qs, QVariantMap{{u"tags"_qs, u" consulting, , travel "_qs}}},
                 {u"einvoices"_qs, eInvoice(xml)},
                 {u"url"_qs, u"file:///tmp/invoice.pdf"_qs}}),
        false);
    ASSERT_TRUE(full);
    // Two of the five tax entries remain. One has no rate, one has its tax as the number 0.7
    // instead of a text, and one is no map at all. The amounts stay texts, so "0.70" keeps its
    // trailing zero.
    EXPECT_EQ(full->value(QStringLiteral("amountsOriginal")),
              (QVariantMap{{QStringLiteral("gross"), QStringLiteral("119.00")},
                           {QStringLiteral("currency"), QStringLiteral("EUR")},
                           {QStringLiteral("taxDetails"),
                            QVariantList{QVariantList{QStringLiteral("19"), QStringLiteral("19.00")},
                                         QVariantList{QStringLiteral("7"), QStringLiteral("0.70")}}}}));
    // The fixed tag comes first, then the user's own tags in their order, then the one for the
    // electronic invoice. The custom text is split at commas, each part is trimmed, and the blank
    // part between the two commas is dropped.
    EXPECT_EQ(full->value(QStringLiteral("tags")),
              (QVariantList{QStringLiteral("GrandTotal"), QStringLiteral("consulting"), QStringLiteral("travel"),
                            QStringLiteral("e-invoice")}));
    EXPECT_EQ(full->value(QStringLiteral("assetOriginal")),
              (QVariantMap{{QStringLiteral("data"), xml.toUtf8()},
                           {QStringLiteral("name"), QStringLiteral("grandtotal.xml")},
                           {QStringLiteral("mime"), QStringLiteral("application/xml")}}));
    EXPECT_EQ(full->value(QStringLiteral("asset")),
              (QVariantMap{{QStringLiteral("url"), QStringLiteral("file:///tmp/invoice.pdf")},
                           {QStringLiteral("name"), QStringLiteral("grandtotal.pdf")},
                           {QStringLiteral("mime"), QStringLiteral("application/pdf")}}));

    // A uid has to be a text. With a number, or with none, there is no import object, since
    // nothing would identify the document.
    EXPECT_FALSE(GrandTotalRecords::importObject({{QStringLiteral("uid"), 12}}, false));
    EXPECT_FALSE(GrandTotalRecords::importObject({{QStringLiteral("name"), QStringLiteral("x")}}, false));
}

TEST(GrandTotalRecordsTest, OnlyAFirstFileWithTextIsAnElectronicInvoice)
{
    struct Row
    {
        QString why;
        QVariant invoices;
        bool present;
    };
    // The rows break the nesting one level at a time, from the content up to the outer map. Empty
    // content counts as no invoice, just like content of another type.
    const QList<Row> table{
        {u"first file with content"_qs, eInvoice(QStringLiteral("<x/>")), true},
        {u"no files"_qs, QVariantMap{{QStringLiteral("files"), QVariantList{}}}, false},
        {u"content is no text"_qs, eInvoice(42), false},
        {u"empty content"_qs, eInvoice(QString()), false},
        {u"files is no list"_qs, QVariantMap{{QStringLiteral("files"), QStringLiteral("x")}}, false},
        {u"first file is no map"_qs,
         QVariantMap{{QStringLiteral("files"), QVariantList{QStringLiteral("x"), eInvoice(QStringLiteral("<x/>"))}}},
         false},
        {u"invoices is no map"_qs, QVariantList{eInvoice(QStringLiteral("<x/>"))}, false},
    };
    for (const Row& row : table) {
        const QVariantMap record{{QStringLiteral("einvoices"), row.invoices}};
        EXPECT_EQ(GrandTotalRecords::electronicInvoice(record).has_value(), row.present) << row.why.toStdString();
        // The tag has to agree with the invoice found, or documents would be tagged without having
        // the file.
        EXPECT_EQ(GrandTotalRecords::tags(record).contains(QStringLiteral("e-invoice")), row.present)
            << row.why.toStdString();
    }
}

// Opens a library with the import module for each test and closes it again before the base fixture
// cleans up. Tests pass records in with importRecords and then read the result from the library.
class GrandTotalImportTest : public ImportFixture
{
protected:
    void SetUp() override
    {
        ImportFixture::SetUp();
        library = openWithImport();
        ASSERT_TRUE(library);
    }
    void TearDown() override
    {
        // The library is null when opening it failed in SetUp, and TearDown runs even then.
        if (library)
            library->close();
        ImportFixture::TearDown();
    }

    // The import goes on in a queue after the call returns, so the wait is needed before a test
    // looks at documents.
    void importRecords(const QVariant& records, bool showAllDuplicates = false)
    {
        shell->module->importFromGrandTotal(records, showAllDuplicates);
        waitForQueue();
    }

    // Sorted, so that a comparison does not depend on the order in which the document lists its
    // tags.
    QStringList tagTitles(DocumentSchema& doc)
    {
        QStringList titles;
        for (TagSchema* tag : doc.zqTags())
            titles.append(tag->title());
        titles.sort();
        return titles;
    }

    QYTabrinoLibraryPtr library;
    TreeSelections selections;
};

// Two invoices with fixed uids, so that calling this again with another gross describes the same
// documents with new amounts. The first has nearly all fields, the second just a name and a gross.
// An empty `paid` leaves the payment date out.
QVariantList exported(const QString& gross, const QString& paid = {})
{
    QVariantMap first{
        {QStringLiteral("name"), QStringLiteral("Invoice 1")},
        {QStringLiteral("dateSent"), QStringLiteral("2024-03-01T09:30:00Z")},
        {QStringLiteral("grossAsString"), gross},
        {QStringLiteral("currency"), QStringLiteral("EUR")},
        {QStringLiteral("taxes"), QVariantList{taxLine(QStringLiteral("19"), QStringLiteral("19.00"))}},
        {QStringLiteral("clientName"), QStringLiteral("Acme GmbH")},
        {QStringLiteral("customFields"), QVariantMap{{QStringLiteral("tags"), QStringLiteral("consulting")}}}};
    if (!paid.isEmpty())
        first.insert(QStringLiteral("datePaid"), paid);
    return {invoice(QStringLiteral("gt-inv-1"), first),
            invoice(QStringLiteral("gt-inv-2"), {{QStringLiteral("name"), QStringLiteral("Invoice 2")},
                                                 {QStringLiteral("grossAsString"), QStringLiteral("50.00")}})};
}

// The same export imported twice leaves one document per invoice: the second import refreshes
// the dates and amounts, keeps what the user changed in the library and marks nothing.
TEST_F(GrandTotalImportTest, ASecondImportUpdatesInsteadOfDuplicating)
{
    importRecords(exported(QStringLiteral("119.00")));
    ASSERT_EQ(documents(*library).size(), 2);
    auto* first = document(*library, QStringLiteral("gt-inv-1"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->title(), QStringLiteral("Invoice 1"));
    EXPECT_EQ(first->zqGross(), Decimal::fromString(QStringLiteral("119.00")));
    EXPECT_EQ(first->zqContactTitle(), QStringLiteral("Acme GmbH"));
    EXPECT_EQ(tagTitles(*first), (QStringList{QStringLiteral("GrandTotal"), QStringLiteral("consulting")}));
    EXPECT_TRUE(first->flagValue(QStringLiteral("confirmed")).value_or(false));
    EXPECT_TRUE(first->flagValue(QStringLiteral("credit")).value_or(false));
    // The record had no payment date, which reads back as an invalid QDateTime.
    EXPECT_EQ(first->dateValue(QStringLiteral("paymentDate")), QDateTime());
    EXPECT_EQ(selections.values(), QStringList{QStringLiteral("filter/recent")});

    // The user renames the document and archives the second one.
    first->setValue(QStringLiteral("title"), QStringLiteral("Renamed"));
    document(*library, QStringLiteral("gt-inv-2"))->setZqIsArchived(true);
    // Saved before the next import, so that the rename and the archiving are part of the library
    // it meets.
    ASSERT_TRUE(library->moc()->zqSaveAndHandleError());

    // Same uids, but the first invoice now has a doubled gross and a payment date.
    importRecords(exported(QStringLiteral("238.00"), QStringLiteral("2024-04-02T00:00:00Z")));
    EXPECT_EQ(documents(*library).size(), 2);
    first = document(*library, QStringLiteral("gt-inv-1"));
    // The title is not among the keys an update may touch, so the user's name wins over "Invoice
    // 1" in the record.
    EXPECT_EQ(first->title(), QStringLiteral("Renamed"));
    EXPECT_EQ(first->zqGross(), Decimal::fromString(QStringLiteral("238.00")));
    EXPECT_EQ(first->dateValue(QStringLiteral("paymentDate")), utc(2024, 4, 2));
    // Updated but not marked: showAllDuplicates was false, and this document was not archived.
    EXPECT_NE(first->integerValue(QStringLiteral("statusCode")), 333);
    // An archived one comes back, marked as found again.
    auto* second = document(*library, QStringLiteral("gt-inv-2"));
    EXPECT_FALSE(second->zqIsArchived());
    EXPECT_EQ(second->integerValue(QStringLiteral("statusCode")), 333);
}

// Pasted invoices that exist already are marked as duplicates; a record without uid is skipped
// and the others are taken; a value that is no list of records imports nothing.
TEST_F(GrandTotalImportTest, PastedInvoicesMarkExistingDocuments)
{
    importRecords(exported(QStringLiteral("119.00")));
    QVariantList records = exported(QStringLiteral("120.00"));
    // Placed between the two known invoices, so the import has to carry on past it to reach the
    // rest.
    records.insert(1, QVariantMap{{QStringLiteral("name"), QStringLiteral("No uid")}});
    // A uid is all a record needs to become a document.
    records.append(invoice(QStringLiteral("gt-inv-3")));
    const auto plist = XmlPropertyList::serialize(records);
    ASSERT_TRUE(plist);
    PasteboardEntry item{{PasteboardTypes::grandTotal}, {{PasteboardTypes::grandTotal, *plist}}};
    // True says that the entry was taken as invoices. The documents follow through the queue.
    EXPECT_TRUE(PasteboardReader::read(QList<PasteboardEntry>{item}, *library, shell->module.get()));
    waitForQueue();
    EXPECT_EQ(documents(*library).size(), 3);
    auto* first = document(*library, QStringLiteral("gt-inv-1"));
    // Unlike a plain import, pasting marks this document although it was never archived. Its
    // amounts are refreshed all the same, from 119.00 to 120.00.
    EXPECT_EQ(first->integerValue(QStringLiteral("statusCode")), 333);
    EXPECT_EQ(first->zqGross(), Decimal::fromString(QStringLiteral("120.00")));
    EXPECT_NE(document(*library, QStringLiteral("gt-inv-3"))->integerValue(QStringLiteral("statusCode")), 333);

    // Bytes that are no property list are not taken as invoices.
    PasteboardEntry broken{{PasteboardTypes::grandTotal}, {{PasteboardTypes::grandTotal, "not a plist"}}};
    // Refused by the reader itself, so there is nothing to wait for.
    EXPECT_FALSE(PasteboardReader::read(QList<PasteboardEntry>{broken}, *library, shell->module.get()));
    // A single record outside a list, then a list that holds a text instead of a record. The uid
    // is new to the library, so accepting either one would raise the count to four.
    importRecords(QVariantMap{{QStringLiteral("uid"), QStringLiteral("gt-inv-9")}});
    importRecords(QVariantList{QStringLiteral("gt-inv-9")});
    EXPECT_EQ(documents(*library).size(), 3);
}

// The electronic invoice is kept as the original file; the PDF is read from the address the
// record names only when that is a local PDF file.
TEST_F(GrandTotalImportTest, FilesOfTheInvoice)
{
    // The test compares these bytes with the stored asset, so the file has to arrive unchanged.
    const QByteArray pdf = textPDF("Rechnung GT");
    const QString pdfPath = writeFile(QStringLiteral("gt.pdf"), pdf);
    const QString notPdf = writeFile(QStringLiteral("secret.txt"), "secret");
    const QByteArray xml = "<Invoice>1</Invoice>";
    // Four records that differ in their address: a file URL to a PDF, a file URL to a text file, a
    // web address and a bare path.
    importRecords(QVariantList{
        invoice(QStringLiteral("gt-pdf"), {{QStringLiteral("url"), QUrl::fromLocalFile(pdfPath).toString()},
                                           {QStringLiteral("einvoices"), eInvoice(QString::fromUtf8(xml))}}),
        invoice(QStringLiteral("gt-text"), {{QStringLiteral("url"), QUrl::fromLocalFile(notPdf).toString()}}),
        invoice(QStringLiteral("gt-web"), {{QStringLiteral("url"), QStringLiteral("https://example.com/a.pdf")}}),
        // Some versions write a plain path.
        invoice(QStringLiteral("gt-path"), {{QStringLiteral("url"), pdfPath}}),
    });
    auto* withPdf = document(*library, QStringLiteral("gt-pdf"));
    ASSERT_TRUE(withPdf);
    // The PDF becomes the asset while the XML is kept apart as the original, so neither replaces
    // the other.
    EXPECT_EQ(withPdf->zqAssetData(), pdf);
    EXPECT_EQ(withPdf->zqAssetOriginalData(), xml);
    EXPECT_TRUE(tagTitles(*withPdf).contains(QStringLiteral("e-invoice")));
    // An unusable address costs the document only its file; the document itself is still created.
    EXPECT_TRUE(document(*library, QStringLiteral("gt-text"))->zqAsset().isEmpty());
    EXPECT_TRUE(document(*library, QStringLiteral("gt-web"))->zqAsset().isEmpty());
    EXPECT_EQ(document(*library, QStringLiteral("gt-path"))->zqAssetData(), pdf);
}

// A record naming thousands of tags brings a bounded number of them.
TEST_F(GrandTotalImportTest, ARecordBringsABoundedNumberOfTags)
{
    // Numbered from zero, so the last tag kept tells where the list was cut.
    QStringList names;
    for (int i = 0; i < 5000; ++i)
        names << QStringLiteral("t%1").arg(i);
    const QVariantMap fields{{QStringLiteral("tags"), names.join(QLatin1Char(','))}};
    const QStringList tags = GrandTotalRecords::tags({{QStringLiteral("customFields"), fields}});
    // The limit counts the custom tags, and the fixed tag comes on top. The first names are kept:
    // with t0 as the first, the last one is t followed by kMaxTags - 1.
    ASSERT_EQ(tags.size(), 1 + GrandTotalRecords::kMaxTags);
    EXPECT_EQ(tags.last(), QStringLiteral("t%1").arg(GrandTotalRecords::kMaxTags - 1));

    importRecords(QVariantList{invoice(QStringLiteral("gt-tags"), {{QStringLiteral("customFields"), fields}})});
    auto* doc = document(*library, QStringLiteral("gt-tags"));
    ASSERT_TRUE(doc);
    // The same bound has to hold after a whole import, not just in the list of titles.
    EXPECT_EQ(doc->zqTagsUIDList().size(), 1 + GrandTotalRecords::kMaxTags);
}

// An exported file is read as a list of records; what is not one is told to the user.
TEST_F(GrandTotalImportTest, ExportedFilesAreReadOrRefused)
{
    const auto plist = XmlPropertyList::serialize(exported(QStringLiteral("119.00")));
    ASSERT_TRUE(plist);
    const auto good =
        QYImportGrandTotal::invoicesFromFile(writeFile(QStringLiteral("invoices.tabrino-import"), *plist));
    ASSERT_TRUE(good);
    EXPECT_EQ(good->size(), 2);

    // A valid property list, but its root is one record instead of a list.
    const auto notAList = XmlPropertyList::serialize(QVariantMap{{QStringLiteral("uid"), QStringLiteral("x")}});
    // One entry that is no record makes the whole file unacceptable, even though the entry before
    // it is fine.
    const auto mixed = XmlPropertyList::serialize(QVariantList{invoice(QStringLiteral("x")), QStringLiteral("y")});
    // Each message stands next to the bytes that lead to it. A file with nothing but white space
    // counts as no data and has its own message; the others hold something, but not a list of
    // records.
    const QList<std::pair<QString, QByteArray>> refused{
        {QStringLiteral("Did not receive data from GrandTotal"), " \n"},
        {QStringLiteral("The file holds no invoices exported by GrandTotal."), "{ \"uid\": 1 }"},
        {QStringLiteral("The file holds no invoices exported by GrandTotal."), *notAList},
        {QStringLiteral("The file holds no invoices exported by GrandTotal."), *mixed},
    };
    for (const auto& [message, bytes] : refused) {
        // The same file name is used in each round, so only the bytes differ between the cases.
        const auto result =
            QYImportGrandTotal::invoicesFromFile(writeFile(QStringLiteral("bad.tabrino-import"), bytes));
        ASSERT_FALSE(result) << bytes.toStdString();
        EXPECT_EQ(result.error(), message) << bytes.toStdString();
    }
    // A file that cannot be read gets a message of its own, distinct from those about the content.
    const auto missing = QYImportGrandTotal::invoicesFromFile(QDir(folder).filePath(QStringLiteral("none")));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), QStringLiteral("Cannot read the file exported by GrandTotal."));
}

} // namespace
