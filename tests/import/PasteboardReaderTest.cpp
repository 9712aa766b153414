#include "ImportFixture.h"

#include "import/BankTransactions.h"
#include "import/OcrTextRecognizer.h"
#include "import/PasteboardQuestions.h"
#include "import/PasteboardReader.h"
#include "import/PasteboardTypes.h"

#include "foundation/Decimal.h"
#include "foundation/JsonWriter.h"
#include "foundation/Notifications.h"

#include <QBuffer>
#include <QImage>
#include <QMimeData>

#include <leptonica/allheaders.h>

using namespace importtest;

namespace {

class FakePasteboardQuestions : public PasteboardQuestions
{
public:
    bool askReplaceDocuments(int count) override
    {
        asked.append(count);
        return replace;
    }
    bool replace = false;
    QList<int> asked;
};

PasteboardEntry entry(const QString& type, const QByteArray& bytes)
{
    return {{type}, {{type, bytes}}};
}

PasteboardEntry fileEntry(const QString& path)
{
    return entry(PasteboardTypes::uriList, QUrl::fromLocalFile(path).toEncoded());
}

QByteArray ownRecords(const QString& libraryUid, const QVariantList& items)
{
    return jsonData(QVariantMap{{QStringLiteral("id"), libraryUid}, {QStringLiteral("items"), items}});
}

QVariantMap jsonRecord(const QString& id, const QString& title)
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("title"), title}};
}

class PasteboardReaderTest : public ImportFixture
{
protected:
    void SetUp() override
    {
        ImportFixture::SetUp();
        // Images become PDFs through the text recognition.
        shell->steps.recognizer = std::make_shared<OcrTextRecognizer>();
        library = openWithImport();
        ASSERT_TRUE(library);
    }
    void TearDown() override
    {
        if (library)
            library->close();
        ImportFixture::TearDown();
    }

    bool read(const std::optional<QList<PasteboardEntry>>& entries, const QString& uid = {})
    {
        const bool taken = PasteboardReader::read(entries, *library, shell->module.get(), uid);
        waitForQueue();
        return taken;
    }

    QStringList titles()
    {
        QStringList list;
        for (DocumentSchema* doc : documents(*library))
            list.append(doc->title());
        list.sort();
        return list;
    }

    QYTabrinoLibraryPtr library;
    std::shared_ptr<FakePasteboardQuestions> pasteQuestions = std::make_shared<FakePasteboardQuestions>();
    ScopedService<PasteboardQuestions> pasteQuestionsGuard{pasteQuestions};
    TreeSelections selections;
};

} // namespace

// A pasteboard without items takes nothing; an empty one neither, but the source list is still
// asked to show the recent imports, after the read has returned.
TEST_F(PasteboardReaderTest, NothingToReadTakesNothing)
{
    EXPECT_FALSE(PasteboardReader::read(std::nullopt, *library, shell->module.get()));
    EXPECT_FALSE(PasteboardReader::read(QList<PasteboardEntry>{}, *library, shell->module.get()));
    EXPECT_TRUE(selections.values().isEmpty());
    testsupport::pumpFor(20);
    EXPECT_EQ(selections.values(), QStringList{QStringLiteral("filter/recent")});
    // With a document to update the list stays where it is.
    EXPECT_FALSE(
        PasteboardReader::read(QList<PasteboardEntry>{}, *library, shell->module.get(), QStringLiteral("some-doc")));
    testsupport::pumpFor(20);
    EXPECT_EQ(selections.values().size(), 1);
}

// PDF data and the banking application's transactions in one read: both arrive.
TEST_F(PasteboardReaderTest, PdfThenTransactions)
{
    const QVariantMap transaction{{QStringLiteral("id"), 7},
                                  {QStringLiteral("amount"), QVariant::fromValue(Decimal::fromString(u"-12.5"))},
                                  {QStringLiteral("purpose"), QStringLiteral("Train ticket")},
                                  {QStringLiteral("currency"), QStringLiteral("EUR")}};
    const QByteArray transactions = jsonData(QVariantMap{{QStringLiteral("transactions"), QVariantList{transaction}}});
    EXPECT_TRUE(read(QList<PasteboardEntry>{entry(PasteboardTypes::pdf, textPDF("Rechnung Betrag 4.20")),
                                            entry(PasteboardTypes::moneyMoney, transactions)}));
    ASSERT_EQ(documents(*library).size(), 2);
    auto* booked = document(*library, QStringLiteral("MoneyMoney-7"));
    ASSERT_TRUE(booked);
    EXPECT_EQ(booked->title(), QStringLiteral("Train ticket"));
    EXPECT_EQ(booked->zqGross(), Decimal::fromString(u"12.5"));
}

// Records end the read: addresses collected before them are dropped, later items not looked at.
// Records of the library itself are not copied again.
TEST_F(PasteboardReaderTest, RecordsTakeOverTheRead)
{
    const QString a = writeFile(QStringLiteral("a.pdf"), textPDF("A"));
    const QString b = writeFile(QStringLiteral("b.pdf"), textPDF("B"));
    const QString c = writeFile(QStringLiteral("c.pdf"), textPDF("C"));
    EXPECT_TRUE(read(QList<PasteboardEntry>{
        fileEntry(a), fileEntry(b),
        entry(PasteboardTypes::own3,
              ownRecords(QStringLiteral("other-library"),
                         {jsonRecord(QStringLiteral("rec-1"), QStringLiteral("From elsewhere"))})),
        fileEntry(c)}));
    EXPECT_EQ(titles(), QStringList{QStringLiteral("From elsewhere")});

    EXPECT_TRUE(read(QList<PasteboardEntry>{
        entry(PasteboardTypes::own3,
              ownRecords(library->uid(), {jsonRecord(QStringLiteral("rec-2"), QStringLiteral("Mine"))}))}));
    EXPECT_EQ(titles(), QStringList{QStringLiteral("From elsewhere")});

    // Envelopes of the wrong shape import nothing and still end the read.
    for (const QByteArray& bad :
         {QByteArray("{}"), jsonData(QVariantMap{{QStringLiteral("items"), QVariantList{}}}),
          jsonData(QVariantMap{{QStringLiteral("id"), 5}, {QStringLiteral("items"), QVariantList{}}}),
          jsonData(QVariantMap{{QStringLiteral("id"), QStringLiteral("x")},
                               {QStringLiteral("items"), QVariantList{QStringLiteral("no record")}}})})
        EXPECT_TRUE(read(QList<PasteboardEntry>{entry(PasteboardTypes::own3, bad), fileEntry(c)})) << bad.constData();
    EXPECT_EQ(titles(), QStringList{QStringLiteral("From elsewhere")});
}

// Records of another library that name documents of this one change them only when the user says
// so; deleted documents never come back.
TEST_F(PasteboardReaderTest, ForeignRecordsAskBeforeReplacing)
{
    const QString kept = addDocument(*library, QStringLiteral("Kept"), textPDF("Kept"));
    const QString gone = addDocument(*library, QStringLiteral("Gone"), textPDF("Gone"));
    document(*library, gone)->setZqIsDeleted(true);
    ASSERT_TRUE(library->moc()->zqSaveAndHandleError());
    const QByteArray records =
        ownRecords(QStringLiteral("other-library"),
                   {jsonRecord(kept, QStringLiteral("Overwritten")), jsonRecord(gone, QStringLiteral("Resurrected")),
                    jsonRecord(QStringLiteral("rec-new"), QStringLiteral("New"))});

    // The question comes after the read has returned.
    EXPECT_TRUE(PasteboardReader::read(QList<PasteboardEntry>{entry(PasteboardTypes::own3, records)}, *library,
                                       shell->module.get()));
    EXPECT_TRUE(pasteQuestions->asked.isEmpty());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !pasteQuestions->asked.isEmpty(); }));
    waitForQueue();
    EXPECT_EQ(pasteQuestions->asked, QList<int>{1}); // the deleted one is not counted: it stays away
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("Kept"), QStringLiteral("New")}));

    pasteQuestions->replace = true;
    EXPECT_TRUE(PasteboardReader::read(QList<PasteboardEntry>{entry(PasteboardTypes::own3, records)}, *library,
                                       shell->module.get()));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return pasteQuestions->asked.size() == 2; }));
    waitForQueue();
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("New"), QStringLiteral("Overwritten")}));
    EXPECT_TRUE(BaseSchema::zqGetRecordForce<DocumentSchema>(library->moc().get(), gone)->zqIsDeleted());
}

// Addresses: files and web addresses with a host are taken; others are not. With a document to
// update only the first file goes, as that document's new file.
TEST_F(PasteboardReaderTest, AddressesAndUpdates)
{
    struct Case
    {
        const char* url;
        bool taken;
    };
    for (const Case& c : {Case{"http:/nohost", false}, Case{"mailto:someone@example.com", false},
                          Case{"ftp://example.com/a.pdf", false}})
        EXPECT_EQ(read(QList<PasteboardEntry>{entry(PasteboardTypes::uriList, c.url)}), c.taken) << c.url;
    EXPECT_TRUE(documents(*library).isEmpty());

    const QString uid = addDocument(*library, QStringLiteral("Doc"), textPDF("Doc"));
    const QString first = writeFile(QStringLiteral("first.pdf"), textPDF("Rechnung Betrag 1.00"));
    const QString second = writeFile(QStringLiteral("second.pdf"), textPDF("Rechnung Betrag 2.00"));
    EXPECT_TRUE(read(QList<PasteboardEntry>{fileEntry(first), fileEntry(second)}, uid));
    ASSERT_EQ(documents(*library).size(), 1);
    EXPECT_EQ(document(*library, uid)->zqAssetData(), QByteArray(textPDF("Rechnung Betrag 1.00")));

    // An item that offers PDF data and a file is read from the data; PDF data with a document to
    // update is a new document.
    PasteboardEntry both = fileEntry(second);
    both.types.append(PasteboardTypes::pdf);
    both.data.insert(PasteboardTypes::pdf, textPDF("Rechnung Betrag 3.00"));
    EXPECT_TRUE(read(QList<PasteboardEntry>{both}, uid));
    ASSERT_EQ(documents(*library).size(), 2);
    EXPECT_EQ(document(*library, uid)->zqAssetData(), QByteArray(textPDF("Rechnung Betrag 1.00")));
}

// A drop's data becomes one item, and every further file of its list one more.
TEST_F(PasteboardReaderTest, EntriesOfMimeData)
{
    QMimeData data;
    data.setData(PasteboardTypes::pdf, "%PDF");
    data.setUrls(
        {QUrl::fromLocalFile(QStringLiteral("/tmp/a.pdf")), QUrl::fromLocalFile(QStringLiteral("/tmp/b.pdf"))});
    const QList<PasteboardEntry> entries = PasteboardReader::entriesOf(data);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_TRUE(entries[0].has(PasteboardTypes::pdf));
    EXPECT_EQ(entries[0].value(PasteboardTypes::uriList), QByteArray("file:///tmp/a.pdf"));
    EXPECT_EQ(entries[1].types, QStringList{PasteboardTypes::uriList});
    EXPECT_EQ(entries[1].value(PasteboardTypes::uriList), QByteArray("file:///tmp/b.pdf"));
    EXPECT_TRUE(PasteboardTypes::containsSupportedType(&data));
    QMimeData text;
    text.setText(QStringLiteral("hello"));
    EXPECT_FALSE(PasteboardTypes::containsSupportedType(&text));
    EXPECT_FALSE(PasteboardTypes::containsSupportedType(nullptr));
    // Invoices of the invoicing program are taken in drops and pastes.
    QMimeData invoices;
    invoices.setData(QStringLiteral("application/x-com.mediaatelier.GrandTotal.interchangeRecords"), "<plist/>");
    EXPECT_TRUE(PasteboardTypes::containsSupportedType(&invoices));
}

// The import records of transactions, as a table.
TEST(BankTransactionsTest, ImportRecords)
{
    const auto amount = [](const char* text) {
        return QVariant::fromValue(Decimal::fromString(QString::fromLatin1(text)));
    };
    const auto null = QVariant::fromValue(nullptr);
    struct Case
    {
        QVariantMap transaction;
        QString gross;
        bool credit;
    };
    const QList<Case> cases{
        {{{QStringLiteral("amount"), amount("-12.5")}, {QStringLiteral("currency"), QStringLiteral("EUR")}},
         QStringLiteral("12.5"),
         false},
        {{{QStringLiteral("amount"), 0}}, QStringLiteral("0.0"), false},
        {{{QStringLiteral("amount"), 100}}, QStringLiteral("100.0"), true},
        {{{QStringLiteral("amount"), amount("19.99")}}, QStringLiteral("19.99"), true},
        // Cents survive large amounts (binary floats of 32 bits would lose them).
        {{{QStringLiteral("amount"), amount("1234567.89")}}, QStringLiteral("1234567.89"), true},
        {{{QStringLiteral("amount"), amount("200000.01")}}, QStringLiteral("200000.01"), true},
        {{{QStringLiteral("amount"), 3.125}}, QStringLiteral("3.13"), true},
    };
    for (const Case& c : cases) {
        const auto record = BankTransactions::importRecord(c.transaction);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->value(QStringLiteral("amountsOriginal")).toMap().value(QStringLiteral("gross")), c.gross);
        EXPECT_EQ(record->value(QStringLiteral("isCredit")).toBool(), c.credit) << c.gross.toStdString();
    }

    const auto full = BankTransactions::importRecord({{QStringLiteral("amount"), amount("-12.5")},
                                                      {QStringLiteral("id"), 42},
                                                      {QStringLiteral("purpose"), QStringLiteral("Rent")},
                                                      {QStringLiteral("currency"), QStringLiteral("EUR")},
                                                      {QStringLiteral("accountNumber"), QStringLiteral("DE02 1203")},
                                                      {QStringLiteral("name"), QStringLiteral("Landlord")},
                                                      {QStringLiteral("category"), QStringLiteral("Home\\Rent\\")}});
    ASSERT_TRUE(full);
    EXPECT_EQ(full->value(QStringLiteral("id")), QStringLiteral("MoneyMoney-42"));
    EXPECT_EQ(full->value(QStringLiteral("title")), QStringLiteral("Rent"));
    EXPECT_EQ(full->value(QStringLiteral("iban")), QStringLiteral("DE02 1203"));
    EXPECT_EQ(full->value(QStringLiteral("contact")), QStringLiteral("Landlord"));
    EXPECT_EQ(full->value(QStringLiteral("category")), QStringLiteral("Rent"));
    EXPECT_EQ(full->value(QStringLiteral("tags")), QVariantList{QStringLiteral("MoneyMoney")});
    EXPECT_EQ(full->value(QStringLiteral("amountsOriginal")).toMap().value(QStringLiteral("currency")),
              QStringLiteral("EUR"));
    // Missing values are there as null.
    EXPECT_EQ(full->value(QStringLiteral("date")), null);
    EXPECT_TRUE(full->contains(QStringLiteral("datePayment")));

    const auto bare = BankTransactions::importRecord({{QStringLiteral("amount"), 1},
                                                      {QStringLiteral("name"), 17},
                                                      {QStringLiteral("category"), QStringLiteral("\\")}});
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->contains(QStringLiteral("contact")));
    EXPECT_FALSE(bare->contains(QStringLiteral("category")));
    const QString id = bare->value(QStringLiteral("id")).toString();
    EXPECT_TRUE(id.startsWith(QStringLiteral("MoneyMoney-")));
    EXPECT_EQ(id.size(), 11 + 26);
    EXPECT_NE(BankTransactions::importRecord({{QStringLiteral("amount"), 1}})->value(QStringLiteral("id")), id);

    for (const QVariantMap& skipped :
         {QVariantMap{}, QVariantMap{{QStringLiteral("id"), 1}},
          QVariantMap{{QStringLiteral("amount"), QStringLiteral("12")}}, QVariantMap{{QStringLiteral("amount"), true}}})
        EXPECT_FALSE(BankTransactions::importRecord(skipped));
}

// Image data becomes a document as well.
TEST_F(PasteboardReaderTest, ImageData)
{
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (const char* format : {"PNG", "JPEG", "TIFF"}) {
        QByteArray bytes;
        if (QByteArray(format) == "TIFF") {
            // Qt writes no TIFF; the image library of the text recognition does.
            PIX* pix = pixCreate(120, 80, 8);
            pixSetAll(pix);
            l_uint8* data = nullptr;
            size_t size = 0;
            ASSERT_EQ(pixWriteMemTiff(&data, &size, pix, IFF_TIFF_ZIP), 0);
            bytes = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
            lept_free(data);
            pixDestroy(&pix);
        } else {
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            ASSERT_TRUE(image.save(&buffer, format));
        }
        const QString type = QByteArray(format) == "PNG"    ? PasteboardTypes::png
                             : QByteArray(format) == "JPEG" ? PasteboardTypes::jpeg
                                                            : PasteboardTypes::tiff;
        EXPECT_TRUE(read(QList<PasteboardEntry>{entry(type, bytes)})) << format;
    }
    EXPECT_EQ(documents(*library).size(), 3);
}

// A message dragged out of a mail program arrives whole; its invoice attachment becomes the document.
TEST_F(PasteboardReaderTest, MailMessage)
{
    const QByteArray pdf = textPDF("Rechnung Betrag 9.80");
    const QByteArray mail = "From: shop@example.com\r\nTo: me@example.com\r\nSubject: Ihre Rechnung\r\n"
                            "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
                            "--b\r\nContent-Type: text/plain\r\n\r\nAnbei die Rechnung.\r\n"
                            "--b\r\nContent-Type: application/pdf; name=\"rechnung.pdf\"\r\n"
                            "Content-Disposition: attachment; filename=\"rechnung.pdf\"\r\n"
                            "Content-Transfer-Encoding: base64\r\n\r\n"
                            + pdf.toBase64() + "\r\n--b--\r\n";
    EXPECT_TRUE(read(QList<PasteboardEntry>{entry(PasteboardTypes::mailMessage, mail)}));
    ASSERT_EQ(documents(*library).size(), 1);
}
