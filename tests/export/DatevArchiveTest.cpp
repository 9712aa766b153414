// The DATEV archive of real documents, read back by another XML parser (Python's, which refuses
// what is not well-formed) and held against the archive's rules: the index and its entries, the
// booking files and their lines, the invoice ids, credit notes, currencies and names.
#include "app/AppLibraryFixture.h"

#include "export/QYExportDATEV.h"

#include "model/DocumentSchema.h"

#include "foundation/AppInfo.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <zip.h>

namespace {

// The archive as another reader sees it: its entries, and each XML file as a tree of tags,
// attributes and texts; an "error" where a file is no well-formed XML.
QJsonObject readArchive(const QString& path)
{
    // Namespaces are cut from tags and attribute names, so the lookups below work with local
    // names. A parse error is stored under the file's name instead of ending the script, which
    // lets the test report each broken file by itself.
    const char* script = R"PY(
import json, sys, zipfile, xml.etree.ElementTree as ET
def tree(e):
    return {"tag": e.tag.split("}")[-1], "attributes": {k.split("}")[-1]: v for k, v in e.attrib.items()},
            "text": (e.text or "").strip(), "children": [tree(c) for c in e]}
z = zipfile.ZipFile(sys.argv[1])
result = {"names": sorted(z.namelist()), "xml": {}}
for name in z.namelist():
    if name.endswith(".xml"):
        try:
            result["xml"][name] = tree(ET.fromstring(z.read(name)))
        except ET.ParseError as error:
            result["xml"][name] = {"error": str(error)}
print(json.dumps(result))
)PY";
    // With -c, the first argument after the script is sys.argv[1], the archive's path. If Python
    // fails or prints nothing, the JSON parse yields an empty object, which the caller must check
    // before it looks anything up.
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(script), path});
    python.waitForFinished(testsupport::kWaitLimitMs);
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// Finds the nth child with this tag, counted from 0. Because of the short-circuit, nth goes down
// on matching tags alone, so children with other tags in between don't shift the count. Without a
// match the result is an empty object, on which further lookups give empty strings, so calls can
// be chained without checks.
QJsonObject child(const QJsonObject& node, const char* tag, int nth = 0)
{
    for (const QJsonValue& c : node[QStringLiteral("children")].toArray())
        if (c.toObject()[QStringLiteral("tag")].toString() == QLatin1String(tag) && nth-- == 0)
            return c.toObject();
    return {};
}

// Keeps the children in document order, since the tests compare the sequence of elements and not
// just their presence.
QStringList tags(const QJsonObject& node)
{
    QStringList list;
    for (const QJsonValue& c : node[QStringLiteral("children")].toArray())
        list << c.toObject()[QStringLiteral("tag")].toString();
    return list;
}

// A missing attribute reads as an empty string, the same as one that is present but empty.
QString attribute(const QJsonObject& node, const char* name)
{
    return node[QStringLiteral("attributes")].toObject()[QString::fromLatin1(name)].toString();
}

// Reads the text of the first child with this tag, not of the node itself; a missing child gives
// an empty string.
QString text(const QJsonObject& node, const char* tag)
{
    return child(node, tag)[QStringLiteral("text")].toString();
}

// Turns short descriptions into stored documents of a library, with contact, taxes and PDF, so
// that the tests can run the real export on them.
class DatevArchiveTest : public apptest::AppLibraryFixture
{
protected:
    // Filled by position in the tests, so the order of the fields matters. The last two default to
    // true: a case names them just to leave out the PDF or the date. A null gross means that no
    // gross is set at all, which differs from a gross of zero.
    struct Booked
    {
        const char* title;
        const char* name;     // reference number
        const char* currency; // as stored
        const char* gross;
        bool credit;
        QMap<QString, Decimal> taxes;
        QString contact;
        bool withPdf = true;
        bool dated = true;
    };

    // Builds one document and returns it unsaved; both tests save the library before they export.
    DocumentSchema* add(const Booked& b)
    {
        DocumentSchema* d = DocumentSchema::zqMakeDocumentSchema(moc());
        d->setValue(QStringLiteral("title"), QString::fromUtf8(b.title));
        d->setValue(QStringLiteral("name"), QString::fromUtf8(b.name));
        d->setValue(QStringLiteral("currencyCode"), QString::fromLatin1(b.currency));
        if (b.gross)
            d->setValue(QStringLiteral("gross"),
                        QVariant::fromValue(Decimal::fromString(QString::fromLatin1(b.gross))));
        d->setValue(QStringLiteral("credit"), b.credit);
        // This one date is what the later checks expect as the day 2024-12-30 and the month
        // 2024-12.
        if (b.dated)
            d->setValue(QStringLiteral("date"), day(2024, 12, 30));
        if (!b.taxes.isEmpty()) {
            // The tax sum is derived from the details per rate, so the details have to be in place
            // before it is updated.
            d->setZqTaxDetailsObject(b.taxes);
            d->zqTaxUpdateSum();
        }
        // An empty contact leaves the field unset, and the booking lines are then expected to have
        // no name element.
        if (!b.contact.isEmpty())
            d->setValue(QStringLiteral("contact"), d->assignByTitle(QStringLiteral("ContactSchema"), b.contact)->uid());
        // Credits get no IBAN, which is why the element order checked further down has iban for
        // the other documents alone.
        d->setValue(QStringLiteral("iban"), b.credit ? QString() : QStringLiteral("DE02120300000000202051"));
        d->setValue(QStringLiteral("busy"), false);
        if (b.withPdf) {
            // The title is written into the PDF's bytes, so documents with different titles get
            // different contents.
            EXPECT_TRUE(d->zqAssetSetSyncWithData(QByteArray("%PDF-1.4\n% ") + b.title + "\n%%EOF\n",
                                                  QStringLiteral("doc.pdf")));
        }
        return d;
    }
};

} // namespace

TEST_F(DatevArchiveTest, TheArchiveIsWellFormedAndKeepsEveryRule)
{
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
        GTEST_SKIP() << "python3 is not installed (scripts/setup installs it)";
    // Holds two control characters, a tab and an umlaut. Cleaned, the words and their last blank
    // take 24 characters, and the 60 x bring the name to 84, well over the limit of 50.
    const QString control = QStringLiteral("Stadt\u0001werke \u0007M\u00FCnchen\tGmbH ") + QString(60, u'x');
    // The four documents that can be booked come first and the three that lack a PDF, a date or a
    // gross come last. The loop below pairs entry i of the archive with booked[i] and wants[i], so
    // a document that is left out must not stand between those that are kept.
    const QList<Booked> booked{
        {"Shop",
         "RE-2024/0815 Shop",
         "EUR",
         "119.123456789",
         true,
         {{QStringLiteral("19"), Decimal(19)}},
         QStringLiteral("Kunde")},
        {"Refund",
         "RE-2024/0815 Shop",
         "CHF",
         "-50",
         false,
         {{QStringLiteral("8.1"), Decimal::fromString(u"-3.75")}},
         control},
        {"No currency", "", "", "10.005", false, {}, QStringLiteral("Kiosk")},
        {"Tram ticket kill test", "", "EUR", "2.90", false, {{QStringLiteral("7"), Decimal::fromString(u"0.19")}}, {}},
        {"No PDF", "R-1", "EUR", "5", false, {}, {}, false},
        {"No date", "R-2", "EUR", "5", false, {}, {}, true, false},
        {"No gross", "R-3", "EUR", nullptr, false, {}, {}},
    };
    QList<DocumentSchema*> documents;
    for (const Booked& b : booked)
        documents << add(b);
    ASSERT_TRUE(moc()->zqSaveAndHandleError());
    const QString zip = root.filePath(QStringLiteral("DATEV.zip"));
    ASSERT_TRUE(QYExportDATEV::exportDATEVForPositions(documents, zip));
    const QJsonObject archive = readArchive(zip);
    ASSERT_FALSE(archive.isEmpty());
    const QJsonObject xml = archive[QStringLiteral("xml")].toObject();
    // One malformed file doesn't stop the loop: each is named with its own parser message.
    for (auto it = xml.constBegin(); it != xml.constEnd(); ++it)
        EXPECT_FALSE(it.value().toObject().contains(QStringLiteral("error")))
            << it.key().toStdString() << ": "
            << it.value().toObject()[QStringLiteral("error")].toString().toStdString();

    // The index: the generating system, the export time, one entry per booked document in order.
    const QJsonObject index = xml[QStringLiteral("document.xml")].toObject();
    EXPECT_EQ(attribute(index, "generatingSystem"), QYExportDATEV::kGeneratingSystem);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$"))
                    .match(text(child(index, "header"), "date"))
                    .hasMatch());
    // The children of content are read without a filter on their tag, so a stray element there
    // would also break the count below.
    const QJsonArray entries = child(index, "content")[QStringLiteral("children")].toArray();
    ASSERT_EQ(entries.size(), 4) << "no PDF, no date or no gross: not booked";
    const QStringList names = [&] {
        QStringList list;
        for (const QJsonValue& name : archive[QStringLiteral("names")].toArray())
            list << name.toString();
        return list;
    }();
    // One index, and for each booked document a booking file and a PDF: 1 + 2 * 4 = 9 names.
    EXPECT_EQ(names.size(), 1 + 2 * entries.size());

    // What the archive should hold for one document, written as the texts found in the XML. A line
    // without a tax element has a dash in place of its rate.
    struct Want
    {
        QString amount;
        QString currency;
        QString invoiceId;
        QStringList lines; // amount and rate of each booking line
    };
    // documents[3] is the tram ticket, which has no number of its own; its id is the first 12
    // characters of its uid.
    const QString uidId = documents[3]->uid().left(12);
    // In the first case, 19.00 of tax at 19% belongs to a gross of 119.00, which leaves 0.12 of
    // 119.12 for an untaxed line. In the second, 3.75 at 8.1% gives 46.30 + 3.75 = 50.05, just
    // 0.05 off the 50.00 booked, so one line takes it all. Its reference, cut to 12 characters, is
    // already taken by the first document and is shortened further to make room for the suffix -2.
    const Want wants[] = {
        // Rounded to the cent before it is split: the tax's gross, and the rest without tax.
        {QStringLiteral("119.12"),
         QStringLiteral("EUR"),
         QStringLiteral("RE-2024/0815"),
         {u"119.00 19"_qs, u"0.12 -"_qs}},
        // A credit note: every line keeps its sign; the same reference gets an id of its own.
        {QStringLiteral("-50.00"), QStringLiteral("CHF"), QStringLiteral("RE-2024/08-2"), {u"-50.00 8.1"_qs}},
        // No currency: the library's; halves rounded away from zero.
        {QStringLiteral("10.01"), QStringLiteral("EUR"), documents[2]->uid().left(12), {u"10.01 -"_qs}},
        // Neither invoice nor reference number: the uid, never a word of the title.
        {QStringLiteral("2.90"), QStringLiteral("EUR"), uidId, {u"2.90 7"_qs}},
    };
    QSet<QString> ids;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        const Booked& b = booked[i];
        const Want& want = wants[i];
        const QJsonObject entry = entries[i].toObject();
        // Both children share one tag, so they can be told apart by position alone: the ledger
        // first, the file second.
        EXPECT_EQ(tags(entry), (QStringList{u"extension"_qs, u"extension"_qs}));
        const QJsonObject ledger = child(entry, "extension", 0);
        const QJsonObject file = child(entry, "extension", 1);
        // The kind of ledger follows the credit flag and not the sign of the amount: the refund of
        // -50 is still booked as payable.
        const char* kind = b.credit ? "accountsReceivableLedger" : "accountsPayableLedger";
        EXPECT_EQ(attribute(ledger, "type"), QLatin1String(kind));
        const QString data = attribute(ledger, "datafile");
        // The 4 is the length of the .xml ending.
        EXPECT_EQ(data.size(), 14 + 4) << "a uid without its last 12 characters";
        const QJsonObject month = child(ledger, "property", 0);
        const QJsonObject side = child(ledger, "property", 1);
        EXPECT_EQ(attribute(month, "key"), u"1"_qs);
        EXPECT_EQ(attribute(month, "value"), u"2024-12"_qs);
        EXPECT_EQ(attribute(side, "key"), u"3"_qs);
        EXPECT_EQ(attribute(side, "value"), b.credit ? u"Ausgangsrechnungen"_qs : u"Eingangsrechnungen"_qs);
        EXPECT_EQ(attribute(file, "type"), u"File"_qs);
        // Without their endings of four characters the booking file and the PDF have the same
        // name, which ties the two together.
        EXPECT_EQ(QString(attribute(file, "name")).chopped(4), QString(data).chopped(4));
        EXPECT_TRUE(names.contains(data) && names.contains(attribute(file, "name")));

        // The booking is looked up by the name that the index gives, so a wrong reference there
        // would show up as an empty object in the checks that follow.
        const QJsonObject booking = xml[data].toObject();
        EXPECT_TRUE(attribute(booking, "generator_info").startsWith(zqAppName() + u' '));
        EXPECT_EQ(attribute(booking, "generating_system"), QYExportDATEV::kGeneratingSystem);
        const QJsonObject consolidate = child(booking, "consolidate");
        EXPECT_EQ(attribute(consolidate, "consolidatedAmount"), want.amount);
        EXPECT_EQ(attribute(consolidate, "consolidatedDate"), u"2024-12-30"_qs);
        EXPECT_EQ(attribute(consolidate, "consolidatedCurrencyCode"), want.currency);
        EXPECT_EQ(attribute(consolidate, "consolidatedInvoiceId"), want.invoiceId);
        ids.insert(want.invoiceId);
        QStringList lines;
        Decimal total;
        for (const QJsonValue& value : consolidate[QStringLiteral("children")].toArray()) {
            const QJsonObject line = value.toObject();
            EXPECT_EQ(line[QStringLiteral("tag")].toString(), QLatin1String(kind));
            // Whether a line is taxed is read from the line itself, to build the element order it
            // should have. That the right lines are taxed is checked after the loop, where a dash
            // stands for no rate.
            const bool taxed = !text(line, "tax").isEmpty();
            // The elements must come in a fixed sequence, with optional ones left out. An untaxed
            // line of the Kiosk document, for example, has date, amount, currencyCode, invoiceId,
            // iban, supplierName.
            QStringList order{u"date"_qs, u"amount"_qs};
            if (taxed)
                order << u"tax"_qs;
            order << u"currencyCode"_qs << u"invoiceId"_qs;
            if (!b.credit)
                order << u"iban"_qs;
            const QString name = text(line, b.credit ? "customerName" : "supplierName");
            if (!b.contact.isEmpty())
                order << (b.credit ? u"customerName"_qs : u"supplierName"_qs);
            EXPECT_EQ(tags(line), order);
            EXPECT_EQ(text(line, "date"), u"2024-12-30"_qs);
            EXPECT_EQ(text(line, "currencyCode"), want.currency);
            EXPECT_EQ(text(line, "invoiceId"), want.invoiceId);
            EXPECT_LE(name.size(), 50);
            EXPECT_FALSE(name.contains(QRegularExpression(QStringLiteral("[\\x00-\\x1f]")))) << name.toStdString();
            lines << text(line, "amount") + u' ' + (taxed ? text(line, "tax") : u"-"_qs);
            // Summed as decimals and not as doubles, so 119.00 + 0.12 is exactly 119.12.
            total += Decimal::fromString(text(line, "amount"));
        }
        EXPECT_EQ(lines, want.lines);
        EXPECT_EQ(total, Decimal::fromString(want.amount)) << "the lines add up to the booked amount";
    }
    EXPECT_EQ(ids.size(), 4) << "one id per document";
    // The control characters are gone, the tab is a blank, and the name is at most 50 characters.
    const QJsonObject refund =
        child(xml[attribute(child(entries[1].toObject(), "extension"), "datafile")].toObject(), "consolidate");
    // entries[1] is the refund, whose contact has the name with control characters. It is no
    // credit, so the name is found under supplierName.
    EXPECT_TRUE(
        text(child(refund, "accountsPayableLedger"), "supplierName").startsWith(u"Stadtwerke M\u00FCnchen GmbH"_qs));
}

// Every entry of the archive carries the time the export was made, the PDFs too: not the time the
// library's file was last written, which may be years before.
TEST_F(DatevArchiveTest, EveryEntryCarriesTheTimeOfTheExport)
{
    DocumentSchema* document = add({"Shop", "RE-1", "EUR", "119", false, {{QStringLiteral("19"), Decimal(19)}}, {}});
    ASSERT_TRUE(moc()->zqSaveAndHandleError());
    // The stored PDF gets a modification time of 2001, so an export that copied the file's own
    // time would fall far outside the window checked below.
    QFile pdf(document->zqAssetFileUrl().toLocalFile());
    // setFileTime works on an open file only, so the file is opened although its content stays as
    // it is.
    ASSERT_TRUE(pdf.open(QIODevice::ReadWrite));
    ASSERT_TRUE(pdf.setFileTime(QDateTime(QDate(2001, 5, 4), QTime(12, 0)), QFileDevice::FileModificationTime));
    pdf.close();

    const QString zip = root.filePath(QStringLiteral("DATEV.zip"));
    // Entries keep their times to the even second.
    const qint64 from = QDateTime::currentSecsSinceEpoch() - 2;
    ASSERT_TRUE(QYExportDATEV::exportDATEVForPositions({document}, zip));
    // The clock is read before and after the export and the window is widened by two seconds on
    // both sides, so the rounding of ZIP times can't push an entry out of it.
    const qint64 to = QDateTime::currentSecsSinceEpoch() + 2;

    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(zip).constData(), ZIP_RDONLY, &error);
    ASSERT_TRUE(archive);
    QStringList kinds;
    for (zip_int64_t i = 0, n = zip_get_num_entries(archive, 0); i < n; ++i) {
        zip_stat_t stat;
        ASSERT_EQ(zip_stat_index(archive, zip_uint64_t(i), 0, &stat), 0);
        // The name in stat belongs to the archive; the QString holds a copy that doesn't depend on
        // it.
        const QString name = QString::fromUtf8(stat.name);
        SCOPED_TRACE(name.toStdString());
        // The part after the last dot is the file's ending.
        kinds << name.section(u'.', -1);
        EXPECT_GE(qint64(stat.mtime), from);
        EXPECT_LE(qint64(stat.mtime), to);
    }
    zip_close(archive);
    // Sorted because the order of the entries is not what is tested, just their kinds: the PDF,
    // its booking file and the index.
    kinds.sort();
    EXPECT_EQ(kinds, (QStringList{QStringLiteral("pdf"), QStringLiteral("xml"), QStringLiteral("xml")}));
}
