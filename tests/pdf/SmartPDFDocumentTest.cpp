/*
 * Exercises `SmartPDFDocument` from opening bytes, files and URLs through changing attributes and
 * pages to writing the document out. Inputs come from the qpdf fixtures, and most changes are
 * checked twice: on the live document and on one opened from its written bytes. Pages are shared
 * objects that may move between documents and outlive the one they came from. Damaged, encrypted
 * and cyclic files must end in a null pointer, a specific error or a readable document.
 */
#include "pdf/SmartPDFDocument.h"

#include "PdfFixtures.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using fixtures::PageRecipe;

namespace {

// One blank page whose trailer carries the given Info, written in PDF syntax. This lets a test use
// entries of types that the document's setters would not produce.
QByteArray withInfo(const std::string& info)
{
    return fixtures::makePdf({PageRecipe{}}, [&](QPDF& pdf) {
        pdf.getTrailer().replaceKey("/Info", pdf.makeIndirectObject(QPDFObjectHandle::parse(info)));
    });
}

// What `qpdf --check` says of the bytes; empty when it finds nothing wrong.
QString qpdfCheckProblems(const QByteArray& data)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("checked.pdf"));
    QFile file(path);
    // A short write counts as a failure too, so that qpdf is not asked to judge a truncated file.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        return QStringLiteral("cannot write");
    // Closing flushes the buffered bytes; the separate qpdf process could otherwise see an
    // incomplete file.
    file.close();
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
    // This is false both when the program can't be started and when it runs longer than 30
    // seconds, so a missing qpdf shows up as a problem and not as a clean result.
    if (!qpdf.waitForFinished(30000))
        return QStringLiteral("qpdf did not finish");
    const QString out = QString::fromUtf8(qpdf.readAllStandardOutput() + qpdf.readAllStandardError());
    // A warning in the output counts as a problem as well, whatever the exit code says.
    return qpdf.exitCode() == 0 && !out.contains(QStringLiteral("WARNING")) ? QString() : out;
}

std::vector<std::string> pageTexts(const SmartPDFDocument& document)
{
    std::vector<std::string> texts;
    // A page without text gets a marker of its own, which tells it apart from a page whose text is
    // an empty string.
    for (const auto& page : document.smartPages())
        texts.push_back(page->string().value_or(QStringLiteral("<none>")).toStdString());
    return texts;
}

} // namespace

TEST(SmartPDFDocument, OpensPdfBytesAndRefusesOthers)
{
    const auto document = SmartPDFDocument::fromData(fixtures::textPdf({"one", "two", "three"}));
    ASSERT_TRUE(document);
    EXPECT_EQ(document->pageCount(), 3);
    EXPECT_TRUE(document->userInfo.isEmpty());
    EXPECT_EQ(pageTexts(*document), (std::vector<std::string>{"one", "two", "three"}));

    EXPECT_FALSE(SmartPDFDocument::fromData(QByteArray()));
    EXPECT_FALSE(SmartPDFDocument::fromData(QByteArray("hello, this is no PDF")));
    EXPECT_FALSE(SmartPDFDocument::fromFile(QStringLiteral("/nonexistent/file.pdf")));
    // A URL that names no local file is refused.
    EXPECT_FALSE(SmartPDFDocument::fromURL(QUrl(QStringLiteral("https://example.com/a.pdf"))));
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("a.pdf")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(fixtures::textPdf({"on disk"}));
    file.close();
    const auto opened = SmartPDFDocument::fromURL(QUrl::fromLocalFile(file.fileName()));
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->pageAtIndex(0)->string(), QStringLiteral("on disk"));
    // `open` tells why it failed where `fromData` gives just a null pointer. A PDF header alone is
    // not enough: without any structure behind it the bytes count as no PDF.
    const auto notPdf = SmartPDFDocument::open(QByteArray("%PDF-1.4 and then nothing of a PDF at all"));
    ASSERT_FALSE(notPdf);
    EXPECT_EQ(notPdf.error(), PdfOpenError::notPDF);
}

TEST(SmartPDFDocument, AnEmptyDocumentHasNoPages)
{
    SmartPDFDocument document;
    EXPECT_EQ(document.pageCount(), 0);
    EXPECT_TRUE(document.smartPages().isEmpty());
    EXPECT_FALSE(document.page(0));
    // Indexes outside the pages, negative ones included, give a null page.
    EXPECT_FALSE(document.page(-1));
    EXPECT_FALSE(document.string().has_value());
    EXPECT_FALSE(document.attributes().has_value());
}

TEST(SmartPDFDocument, TextAttributesReadOnlyText)
{
    // The number and the name stand where text is expected; both read as an empty string and not
    // as their spelling. The escaped brackets in the producer come out unescaped.
    const auto document = SmartPDFDocument::fromData(
        withInfo("<< /Title (Rechnung) /Author 42 /Creator /SomeName /Producer (Writer \\(1.0\\)) >>"));
    ASSERT_TRUE(document);
    EXPECT_EQ(document->title(), QStringLiteral("Rechnung"));
    EXPECT_EQ(document->author(), QString());
    EXPECT_EQ(document->creator(), QString());
    EXPECT_EQ(document->producer(), QStringLiteral("Writer (1.0)"));

    const auto none = SmartPDFDocument::fromData(fixtures::textPdf({"x"}));
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->attributes().has_value());
    // The getter gives an empty string even where there is no Info at all; whether there is one
    // can be told from `attributes()`.
    EXPECT_EQ(none->author(), QString());
}

TEST(SmartPDFDocument, SettingAnAttributeKeepsTheOthers)
{
    SmartPDFDocument empty;
    // Setting even a null title creates the attributes, which an empty document lacks, and stores
    // an entry for it.
    empty.setTitle(QString());
    ASSERT_TRUE(empty.attributes().has_value());
    EXPECT_EQ(empty.attributes()->size(), 1);
    EXPECT_EQ(empty.attributes()->value(QStringLiteral("Title")), QVariant(QString()));

    const auto document = SmartPDFDocument::fromData(withInfo("<< /Title (T) /Producer (P) /Trapped /False >>"));
    ASSERT_TRUE(document);
    document->setCreator(QStringLiteral("C"));
    EXPECT_EQ(document->title(), QStringLiteral("T"));
    EXPECT_EQ(document->producer(), QStringLiteral("P"));
    EXPECT_EQ(document->creator(), QStringLiteral("C"));

    // Written and read back, with the attribute of another type as it was.
    const auto written = SmartPDFDocument::fromData(document->dataRepresentation().value());
    ASSERT_TRUE(written);
    EXPECT_EQ(written->title(), QStringLiteral("T"));
    EXPECT_EQ(written->creator(), QStringLiteral("C"));
    // An attribute that is no text is kept as a byte array in PDF syntax, which tells the name
    // /False from a string with the same letters.
    EXPECT_EQ(written->attributes()->value(QStringLiteral("Trapped")), QVariant(QByteArray("/False")));
}

TEST(SmartPDFDocument, UnicodeAttributesSurviveWriting)
{
    SmartPDFDocument document;
    // The source document is a temporary that nothing here holds on to; the inserted page has to
    // bring its content with it.
    ASSERT_TRUE(document.insertPage(SmartPDFDocument::fromData(fixtures::textPdf({"x"}))->page(0), 0));
    // The dash and the euro sign lie outside Latin-1, so a plain one-byte conversion would lose
    // them.
    document.setAuthor(QStringLiteral("Jörg Müller – €"));
    const auto written = SmartPDFDocument::fromData(document.dataRepresentation().value());
    ASSERT_TRUE(written);
    EXPECT_EQ(written->author(), QStringLiteral("Jörg Müller – €"));
}

// Pages are objects: the document lists them, and the same object moves between documents and
// comes back, with its fields and its content.
TEST(SmartPDFDocument, PagesKeepTheirIdentityAcrossDocuments)
{
    SmartPDFDocument::Ptr a = SmartPDFDocument::fromData(fixtures::textPdf({"a1", "a2"}));
    const auto b = SmartPDFDocument::fromData(fixtures::textPdf({"b1"}));
    ASSERT_TRUE(a && b);
    const SmartPDFPage::Ptr moved = a->page(1);
    EXPECT_EQ(a->page(1), moved); // asking twice gives the same object
    // These fields sit on the page object itself, so they show later whether the same object
    // arrived in the other document.
    moved->id = QStringLiteral("meta-1");
    moved->textRotation = 90;
    EXPECT_EQ(b->index(moved), -1);

    // Removing hands back the very object that was listed, ready to be inserted elsewhere.
    ASSERT_EQ(a->removePage(1), moved);
    ASSERT_TRUE(b->insertPage(moved, 0));
    EXPECT_EQ(b->index(moved), 0);
    EXPECT_EQ(b->page(0)->id, QStringLiteral("meta-1"));
    EXPECT_EQ(pageTexts(*b), (std::vector<std::string>{"a2", "b1"}));

    // The content comes along into the bytes, also after the document it was read with is gone.
    const std::weak_ptr<SmartPDFDocument> gone = a;
    a.reset();
    EXPECT_TRUE(gone.expired());
    const auto written = SmartPDFDocument::fromData(b->dataRepresentation().value());
    ASSERT_TRUE(written);
    EXPECT_EQ(pageTexts(*written), (std::vector<std::string>{"a2", "b1"}));

    // The document has two pages at this point, so position 5 lies beyond the end, and index 2 is
    // one past the last page that could be removed.
    EXPECT_FALSE(b->insertPage(moved, 5));
    EXPECT_FALSE(b->insertPage(nullptr, 0));
    EXPECT_FALSE(b->removePage(2));
}

TEST(SmartPDFDocument, WritingKeepsRotationAndMakesAValidFile)
{
    const auto document = SmartPDFDocument::fromData(
        fixtures::makePdf({fixtures::pageSpec({0, 0, 595, 842}, fixtures::textAt(72, 700, 12, "upright")),
                           fixtures::pageSpec({0, 0, 595, 842}, fixtures::textAt(72, 700, 12, "turned"), 90)}));
    ASSERT_TRUE(document);
    EXPECT_EQ(document->page(1)->rotation(), 90);
    document->page(0)->setRotation(-90);
    // Rotations are brought into the range from 0 up to 360: -90 becomes 270, and 450 becomes 90.
    EXPECT_EQ(document->page(0)->rotation(), 270);
    document->page(1)->setRotation(450);
    EXPECT_EQ(document->page(1)->rotation(), 90);
    // The same page twice is written twice.
    ASSERT_TRUE(document->insertPage(document->page(1), 2));

    const QByteArray bytes = document->dataRepresentation().value();
    EXPECT_EQ(qpdfCheckProblems(bytes), QString());
    const auto written = SmartPDFDocument::fromData(bytes);
    ASSERT_TRUE(written);
    ASSERT_EQ(written->pageCount(), 3);
    EXPECT_EQ(written->page(0)->rotation(), 270);
    EXPECT_EQ(written->page(1)->rotation(), 90);
    EXPECT_EQ(pageTexts(*written), (std::vector<std::string>{"upright", "turned", "turned"}));
    EXPECT_EQ(written->page(0)->bounds(PdfDisplayBox::mediaBox), QRectF(0, 0, 595, 842));

    // Pages inherit their box and resources from the page tree in many files.
    const auto inherited = SmartPDFDocument::fromData(fixtures::makePdf({PageRecipe{}}, [](QPDF& pdf) {
        QPDFObjectHandle page = QPDFObjectHandle(pdf.getAllPages().front());
        QPDFObjectHandle pages = pdf.getRoot().getKey("/Pages");
        // The box has to be copied to the tree node before it is removed from the page, or there
        // would be nothing left to inherit.
        pages.replaceKey("/MediaBox", page.getKey("/MediaBox"));
        pages.replaceKey("/Rotate", QPDFObjectHandle::newInteger(180));
        page.removeKey("/MediaBox");
    }));
    ASSERT_TRUE(inherited);
    EXPECT_EQ(inherited->page(0)->rotation(), 180);
    EXPECT_EQ(inherited->page(0)->bounds(PdfDisplayBox::mediaBox), QRectF(0, 0, 612, 792));
}

TEST(SmartPDFDocument, DocumentTextJoinsThePages)
{
    const auto document = SmartPDFDocument::fromData(fixtures::textPdf({"first page", "second"}));
    ASSERT_TRUE(document);
    // The newline stands between the pages, with none after the last one.
    EXPECT_EQ(document->string(), QStringLiteral("first page\nsecond"));
    const auto blank = SmartPDFDocument::fromData(fixtures::makePdf({PageRecipe{}}));
    ASSERT_TRUE(blank);
    // A document whose pages have no text gives no string, rather than an empty one.
    EXPECT_FALSE(blank->string().has_value());
}

// Damaged and hostile files end in a clear answer: refused, or read as far as they go.
TEST(SmartPDFDocument, HostileFilesGiveAClearAnswer)
{
    const QByteArray good = fixtures::textPdf({"alpha beta", "gamma"});

    // Truncated anywhere: refused or read as far as it goes, never a crash.
    for (qsizetype cut : {qsizetype(9), good.size() / 4, good.size() / 2, good.size() - 40}) {
        // Either outcome is accepted. If a document comes back, its pages are extracted and
        // rendered as well, because damage may show up only when the content is read.
        const auto document = SmartPDFDocument::fromData(good.left(cut));
        if (document)
            for (const auto& page : document->smartPages()) {
                (void)page->extractFoundWords();
                (void)page->renderImage(20);
            }
    }

    // Encrypted with a password nobody gave.
    const auto locked = SmartPDFDocument::open(fixtures::encrypted(good, "secret"));
    ASSERT_FALSE(locked);
    EXPECT_EQ(locked.error(), PdfOpenError::encrypted);

    // Encrypted with an owner password only: readable by anyone, and written out decrypted.
    QPDF ownerOnly;
    // qpdf reads from this buffer without copying it, so `good` has to stay alive until the writer
    // is done.
    ownerOnly.processMemoryFile("good", good.constData(), static_cast<size_t>(good.size()));
    QPDFWriter ownerWriter(ownerOnly);
    ownerWriter.setOutputMemory();
    // The empty first argument is the user password, which lets the file open without one; the
    // owner password still makes it an encrypted file.
    ownerWriter.setR6EncryptionParameters("", "owner", true, true, true, true, true, true, qpdf_r3p_full, true);
    ownerWriter.write();
    auto ownerBuffer = ownerWriter.getBufferSharedPointer();
    const auto readable = SmartPDFDocument::fromData(QByteArray(reinterpret_cast<const char*>(ownerBuffer->getBuffer()),
                                                                static_cast<qsizetype>(ownerBuffer->getSize())));
    ASSERT_TRUE(readable);
    EXPECT_EQ(pageTexts(*readable), (std::vector<std::string>{"alpha beta", "gamma"}));
    const auto rewritten = SmartPDFDocument::fromData(readable->dataRepresentation().value());
    ASSERT_TRUE(rewritten);
    EXPECT_EQ(pageTexts(*rewritten), (std::vector<std::string>{"alpha beta", "gamma"}));

    // A cross-reference table that points nowhere is rebuilt by scanning the file.
    QByteArray broken = good;
    const qsizetype startxref = broken.lastIndexOf("startxref");
    ASSERT_GT(startxref, 0);
    // "startxref" has 9 characters and a line break follows, so 10 characters on the offset
    // begins. Its first three digits are overwritten, which keeps the length of the file and the
    // position of everything else.
    broken.replace(startxref + 10, 3, "999");
    const auto repaired = SmartPDFDocument::fromData(broken);
    ASSERT_TRUE(repaired);
    EXPECT_EQ(pageTexts(*repaired), (std::vector<std::string>{"alpha beta", "gamma"}));

    // A page tree whose node lists itself as its own kid.
    const QByteArray loop = fixtures::makePdf({PageRecipe{}}, [](QPDF& pdf) {
        QPDFObjectHandle pages = pdf.getRoot().getKey("/Pages");
        // `pages` is an indirect object, so the array gets a reference back to its own node and
        // not an endless nesting. The count is raised to 2 to agree with the two kids.
        pages.getKey("/Kids").appendItem(pages);
        pages.replaceKey("/Count", QPDFObjectHandle::newInteger(2));
    });
    const auto looped = SmartPDFDocument::open(loop);
    ASSERT_FALSE(looped);
    // The reader has to notice the cycle and stop; the file opens as a PDF but its tree is not
    // accepted, hence this error and not `notPDF`.
    EXPECT_EQ(looped.error(), PdfOpenError::noPages);
}
