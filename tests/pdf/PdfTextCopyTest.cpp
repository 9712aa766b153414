/*
 * Checks the copy that `PdfTextCopy::make` derives from a PDF by emptying its ICC profile streams.
 * The tests build a file with two profiles, read the copy back with qpdf to see what changed, and
 * let Poppler list the words of both files with their boxes, which must agree. Where `make` gives
 * no copy, the optional is empty and the caller keeps the original bytes. The sample invoices then
 * go through the same comparison.
 */
#include "pdf/PdfTextCopy.h"

#include "PdfFixtures.h"

#include <gtest/gtest.h>

#include <poppler/qt6/poppler-qt6.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <QDirIterator>
#include <QFile>

// The file the text is read from: the same words in the same places, without colour profiles.

namespace {

// A page of text drawn in an ICC-based colour space named in the page's resources and as the
// file's default RGB space, with an output intent naming a second profile.
QByteArray profiledPdf(qpdf_object_stream_e objectStreams)
{
    QPDF pdf;
    pdf.emptyPDF();
    // Filler bytes stand in for an ICC profile. Their length matters here, since the test later
    // looks for streams of size 0; /N and /Alternate describe the colour space without the profile
    // data.
    QPDFObjectHandle profile = QPDFObjectHandle::newStream(&pdf, std::string(600, 'p'));
    profile.getDict().replaceKey("/N", QPDFObjectHandle::newInteger(3));
    profile.getDict().replaceKey("/Alternate", QPDFObjectHandle::newName("/DeviceRGB"));
    QPDFObjectHandle intentProfile = QPDFObjectHandle::newStream(&pdf, std::string(400, 'q'));
    intentProfile.getDict().replaceKey("/N", QPDFObjectHandle::newInteger(3));
    fixtures::PageRecipe page = fixtures::pageSpec(
        {0, 0, 612, 792}, "/CS0 cs 0.2 0.4 0.6 sc 1 0 0 RG\n" + fixtures::textAt(72, 700, 12, "Rechnung 4711")
                              + fixtures::textAt(72, 680, 10, "Summe 119,00 EUR"));
    // The lambda holds a handle to the profile, not a copy of its stream, so /CS0 and /DefaultRGB
    // lead to the same object. `addPage` calls it while it builds the resources.
    page.resources = [profile](QPDF&, QPDFObjectHandle resources) {
        QPDFObjectHandle spaces = QPDFObjectHandle::newDictionary();
        QPDFObjectHandle iccBased = QPDFObjectHandle::newArray();
        iccBased.appendItem(QPDFObjectHandle::newName("/ICCBased"));
        iccBased.appendItem(profile);
        spaces.replaceKey("/CS0", iccBased);
        spaces.replaceKey("/DefaultRGB", iccBased);
        resources.replaceKey("/ColorSpace", spaces);
    };
    fixtures::addPage(pdf, page);
    QPDFObjectHandle intent = QPDFObjectHandle::parse("<< /Type /OutputIntent /S /GTS_PDFA1 >>");
    intent.replaceKey("/DestOutputProfile", intentProfile);
    QPDFObjectHandle intents = QPDFObjectHandle::newArray();
    intents.appendItem(intent);
    pdf.getRoot().replaceKey("/OutputIntents", intents);
    pdf.getTrailer().replaceKey("/Info", pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Title (Beleg) >>")));
    // The mode decides the file's structure: generated object streams need a cross-reference
    // stream, while disabling them leaves a classic table.
    return fixtures::write(pdf, true, [&](QPDFWriter& writer) { writer.setObjectStreamMode(objectStreams); });
}

// Opens the bytes the way a caller would and hands over both the parsed file and the bytes it was
// read from. qpdf reads from the caller's buffer, so `bytes` must outlive `pdf`.
std::optional<QByteArray> copyOf(const QByteArray& bytes)
{
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processMemoryFile("test", bytes.constData(), static_cast<size_t>(bytes.size()));
    return PdfTextCopy::make(pdf, bytes);
}

// Every word Poppler reads, with its box and the boxes of its characters, page by page.
QStringList words(const QByteArray& bytes)
{
    QStringList out;
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(bytes);
    // The marker makes an unreadable file differ from a readable one, where an empty list could
    // pass for a document without pages.
    if (!document)
        return {QStringLiteral("unreadable")};
    for (int i = 0; i < document->numPages(); ++i) {
        const std::unique_ptr<Poppler::Page> page = document->page(i);
        out << QStringLiteral("page %1").arg(i);
        for (const auto& word : page->textList()) {
            QString line = word->text();
            // Appends one rectangle to the line. A word of four characters gets five of them: its
            // own box and then one per character, so a shifted glyph shows even if the word's box
            // is unchanged.
            const auto add = [&](const QRectF& r) {
                line += QStringLiteral(" %1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
            };
            add(word->boundingBox());
            for (int c = 0; c < word->text().size(); ++c)
                add(word->charBoundingBox(c));
            // The trailing mark brings the space after a word into the comparison, so words that
            // run together are noticed.
            out << line + (word->hasSpaceAfter() ? QStringLiteral(" _") : QString());
        }
    }
    return out;
}

QStringList samplePaths()
{
    QStringList paths;
    for (const char* folder : {PAPYRANT_PDF_SAMPLES, PAPYRANT_EINVOICE_PDF_SAMPLES}) {
        QDirIterator it(QString::fromUtf8(folder), {QStringLiteral("*.pdf")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            paths << it.next();
    }
    paths.sort();
    return paths;
}

} // namespace

TEST(PdfTextCopy, EmptiesEveryProfileAndKeepsTheRestOfTheFile)
{
    // An update has to continue the kind of cross-references the file already has, so both kinds
    // are tried.
    for (const qpdf_object_stream_e streams : {qpdf_o_disable, qpdf_o_generate}) {
        SCOPED_TRACE(streams == qpdf_o_disable ? "cross-reference table" : "object streams");
        const QByteArray bytes = profiledPdf(streams);
        const std::optional<QByteArray> copy = copyOf(bytes);
        ASSERT_TRUE(copy);
        // The changes are appended behind the untouched original bytes, as an incremental update.
        EXPECT_TRUE(copy->startsWith(bytes)) << "the file itself stays as it was";

        QPDF read;
        // This silences the printing only; qpdf still collects the warnings, so `anyWarnings`
        // below can report them.
        read.setSuppressWarnings(true);
        read.processMemoryFile("copy", copy->constData(), static_cast<size_t>(copy->size()));
        EXPECT_FALSE(read.anyWarnings()) << "the update is a sound one";
        QPDFObjectHandle page = read.getAllPages().at(0);
        QPDFObjectHandle profile = page.getKey("/Resources").getKey("/ColorSpace").getKey("/CS0").getArrayItem(1);
        EXPECT_EQ(profile.getStreamData()->getSize(), 0u);
        // The entries beside the emptied data must survive: a reader needs the component count and
        // can fall back on the alternate space.
        EXPECT_EQ(profile.getDict().getKey("/N").getIntValue(), 3);
        EXPECT_EQ(profile.getDict().getKey("/Alternate").getName(), "/DeviceRGB");
        QPDFObjectHandle intent = read.getRoot().getKey("/OutputIntents").getArrayItem(0);
        EXPECT_EQ(intent.getKey("/DestOutputProfile").getStreamData()->getSize(), 0u);
        EXPECT_GT(page.getKey("/Contents").getStreamData()->getSize(), 0u);
        EXPECT_EQ(read.getTrailer().getKey("/Info").getKey("/Title").getUTF8Value(), "Beleg");

        const QStringList original = words(bytes);
        EXPECT_EQ(words(*copy), original);
        // Two equal lists would also come from two unreadable files; finding the invoice number
        // shows that text was really read.
        EXPECT_TRUE(original.join(u' ').contains(QStringLiteral("4711")));
    }
}

TEST(PdfTextCopy, TheFileIsReadAsItIsWhereAnUpdateWouldNotHelpOrNotHold)
{
    const QByteArray profiled = profiledPdf(qpdf_o_disable);
    // An offset that points into the file, but not at its cross-references.
    QByteArray wrongOffset = profiled.left(profiled.lastIndexOf("startxref")) + "startxref\n20\n%%EOF\n";
    // In these cases `make` has to decline. The encrypted file has an empty user password, so qpdf
    // opens it without one and the refusal comes from `make`, not from a failed opening. The same
    // goes for the wrong offset, which qpdf repairs, and for the junk, behind which it still finds
    // the header.
    const struct
    {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"no profile", fixtures::textPdf({"Rechnung"})},
        {"encrypted", fixtures::encrypted(profiled, "")},
        {"repaired while read", wrongOffset},
        {"bytes before the header", "junk\n" + profiled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(copyOf(c.bytes));
    }
}

TEST(PdfTextCopy, TheSampleInvoicesReadTheSameWordsFromTheirCopies)
{
    const QStringList paths = samplePaths();
    if (paths.isEmpty())
        GTEST_SKIP() << "no sample PDFs";
    int copied = 0;
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const std::optional<QByteArray> copy = copyOf(bytes);
        // Having no copy is a valid answer for a sample, so it is passed over; the count at the
        // end makes sure that some were compared.
        if (!copy)
            continue;
        ++copied;
        EXPECT_EQ(words(*copy), words(bytes));
    }
    EXPECT_GT(copied, 0) << "some samples carry colour profiles";
}
