/*
 * Writes joined and formatted PDFs from small sources and reads them back to check page order,
 * fillers, corner texts and scaling. The sources are built with qpdf and each of their pages shows
 * its own number, so the extracted text tells which page landed where, and an empty text marks a
 * filler or a missing page. Text and its position come from SmartPDFDocument, frames and matrices
 * from the raw content streams, fonts from command line programs. Within a test the runs share one
 * output path, so the loops over cases delete the file first.
 */
#include "export/PdfExport.h"

#include "pdf/SmartPDFDocument.h"
#include "support/MainLoop.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <gtest/gtest.h>

namespace {

// A4 in whole points; the exact size is about 595.28 by 841.89.
constexpr QSizeF kA4{595, 842};

class PdfExportTest : public ::testing::Test
{
protected:
    // A PDF of `pages` pages of the size, page k showing "Page k" near its lower left corner.
    QString makePdf(const QString& name, int pages, QSizeF size = {300, 400})
    {
        QPDF pdf;
        pdf.emptyPDF();
        // An indirect object, so that all pages refer to one font. Helvetica is among the standard
        // fonts that a PDF may use without embedding, and the font test below filters it out by
        // this name.
        QPDFObjectHandle font =
            pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"));
        for (int k = 1; k <= pages; ++k) {
            QPDFObjectHandle page =
                QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 " + std::to_string(size.width()) + ' '
                                        + std::to_string(size.height()) + "] >>");
            QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
            QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
            fonts.replaceKey("/F1", font);
            resources.replaceKey("/Font", fonts);
            page.replaceKey("/Resources", resources);
            page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, "BT /F1 12 Tf 10 10 Td (Page "
                                                                               + std::to_string(k) + ") Tj ET"));
            // `false` appends the page instead of putting it first, so page k ends up at index k -
            // 1. Adding it also gives the page its link to the page tree, which the dictionary
            // above lacks.
            QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(page)), false);
        }
        const QString path = dir.filePath(name);
        const QByteArray file = QFile::encodeName(path); // the writer keeps the pointer
        QPDFWriter writer(pdf, file.constData());
        writer.write();
        return path;
    }
    // Starts with a valid header but has neither objects nor a cross-reference table, so the file
    // exists and still cannot be read as a PDF. A second call in the same test writes the same
    // file again.
    QString garbage()
    {
        const QString path = dir.filePath(QStringLiteral("garbage.pdf"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4 this is no PDF");
        return path;
    }
    // The text of each page of the written file ("" for a page without text).
    static QStringList pageTexts(const QString& path)
    {
        // An unreadable file gives one telling entry, so a comparison fails with that word instead
        // of with an empty list that looks like a document without pages.
        const SmartPDFDocument::Ptr document = SmartPDFDocument::fromFile(path);
        if (!document)
            return {QStringLiteral("<unreadable>")};
        // simplified() removes line ends and doubled spaces the extraction may add, so a page
        // compares equal to plain "Page 1".
        QStringList texts;
        for (int i = 0; i < document->pageCount(); ++i)
            texts << document->page(i)->string().value_or(QString()).simplified();
        return texts;
    }
    // The content stream of a page of the written file.
    static std::string content(const QString& path, int index)
    {
        // Works on the decoded operators, since fillers, frames and matrices cannot be told from
        // the text alone. The index counts from 0, and one past the last page throws.
        QPDF pdf;
        const QByteArray file = QFile::encodeName(path);
        pdf.processFile(file.constData());
        std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
        std::string all;
        // A page may spread its content over several streams, which are strung together here in
        // their order.
        for (QPDFObjectHandle stream : pages.at(static_cast<size_t>(index)).getPageContents()) {
            std::shared_ptr<Buffer> data = stream.getStreamData();
            all.append(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
        }
        return all;
    }
    // The same path throughout one test, but GoogleTest makes a new fixture, and so a new
    // directory, for each test.
    QString out() const { return dir.filePath(QStringLiteral("out.pdf")); }

    QTemporaryDir dir;
};

// With duplex a document of odd length gets an empty page, so the next one starts on a front side:
// 3, 2 and 1 pages become 4, 2 and 2. Inputs that cannot be read add neither pages nor fillers.
TEST_F(PdfExportTest, JoinedFilesHoldEveryPageAndDuplexCompletesOddDocuments)
{
    const QString three = makePdf(QStringLiteral("three.pdf"), 3);
    const QString two = makePdf(QStringLiteral("two.pdf"), 2);
    const QString one = makePdf(QStringLiteral("one.pdf"), 1);
    const QString p1 = QStringLiteral("Page 1"), p2 = QStringLiteral("Page 2"), p3 = QStringLiteral("Page 3");
    struct Case
    {
        const char* name;
        QStringList inputs;
        bool duplex;
        QStringList pages;
        // Positions in `inputs`, counted from 0. An empty path, a damaged file and a missing one
        // are all reported this way, as 0, 2 and 3 in the last case.
        QList<qsizetype> unreadable;
    } cases[] = {
        {"plain", {three, two, one}, false, {p1, p2, p3, p1, p2, p1}, {}},
        {"duplex: fillers after the odd ones",
         {three, two, one},
         true,
         {p1, p2, p3, QString(), p1, p2, p1, QString()},
         {}},
        {"missing and damaged files are left out and named",
         {QString(), three, garbage(), dir.filePath(QStringLiteral("gone.pdf")), one},
         true,
         {p1, p2, p3, QString(), p1, QString()},
         {0, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Otherwise a run that writes nothing could pass on the file of the case before.
        QFile::remove(out());
        const PdfWriteReport report = PdfExport::writeJoinedPDF(out(), c.inputs, c.duplex);
        EXPECT_TRUE(report.written);
        // The count includes the fillers: 8 for the duplex case, although the sources have 6
        // pages.
        EXPECT_EQ(report.pages, c.pages.size());
        EXPECT_EQ(report.unreadable, c.unreadable);
        EXPECT_EQ(pageTexts(out()), c.pages);
    }
}

// More sources than one part holds: the parts are joined in order.
TEST_F(PdfExportTest, ManyDocumentsKeepTheirOrderAcrossParts)
{
    const QString three = makePdf(QStringLiteral("three.pdf"), 3);
    const QString one = makePdf(QStringLiteral("one.pdf"), 1);
    QStringList inputs;
    QList<PdfExport::SheetSource> sheets;
    // Even positions take the file of three pages and odd ones that of one page, 260 of each. The
    // sheets get the same files with empty corner texts.
    for (int i = 0; i < 520; ++i) {
        inputs << (i % 2 ? one : three);
        sheets.append({inputs.last(), {}});
    }
    const PdfWriteReport joined = PdfExport::writeJoinedPDF(out(), inputs, true);
    ASSERT_TRUE(joined.written);
    // With fillers three pages become 4 and one page becomes 2, which makes 1040 + 520 = 1560.
    EXPECT_EQ(joined.pages, 260 * 4 + 260 * 2);
    QStringList texts = pageTexts(out());
    ASSERT_EQ(texts.size(), joined.pages);
    EXPECT_EQ(texts.mid(0, 6), (QStringList{QStringLiteral("Page 1"), QStringLiteral("Page 2"),
                                            QStringLiteral("Page 3"), QString(), QStringLiteral("Page 1"), QString()}));
    // The last two inputs are again three pages and one page, so the end must look like the
    // beginning. A lost or swapped part would shift this pattern or change the count.
    EXPECT_EQ(texts.mid(texts.size() - 6), texts.mid(0, 6));

    QFile::remove(out());
    // Neither duplex nor frame: no fillers, so 780 + 260 = 1040 sheets, and the last four are the
    // three pages followed by the single one.
    const PdfWriteReport formatted = PdfExport::writeFormattedPDF(out(), sheets, kA4, false, false);
    ASSERT_TRUE(formatted.written);
    EXPECT_EQ(formatted.pages, 260 * 3 + 260);
    texts = pageTexts(out());
    ASSERT_EQ(texts.size(), formatted.pages);
    EXPECT_EQ(texts.mid(texts.size() - 4), (QStringList{QStringLiteral("Page 1"), QStringLiteral("Page 2"),
                                                        QStringLiteral("Page 3"), QStringLiteral("Page 1")}));
    // Returns instead of skipping, as the checks above have already run and their result should
    // count.
    if (QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty())
        return;
    QProcess check;
    check.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), out()});
    ASSERT_TRUE(check.waitForFinished(testsupport::kWaitLimitMs));
    // qpdf also ends with a code other than 0 for mere warnings, so this asks for a file without
    // either.
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();
}

// The formatted export gets a damaged file and not an empty path, because a source without a path
// would still receive a blank sheet and so a file. The last line covers both calls, as neither may
// leave anything at the output path.
TEST_F(PdfExportTest, NothingReadableWritesNoFile)
{
    const PdfWriteReport joined = PdfExport::writeJoinedPDF(out(), {garbage(), QString()}, true);
    EXPECT_FALSE(joined.written);
    EXPECT_EQ(joined.unreadable, (QList<qsizetype>{0, 1}));
    const PdfWriteReport formatted = PdfExport::writeFormattedPDF(out(), {{garbage(), {}}}, kA4, true, true);
    EXPECT_FALSE(formatted.written);
    EXPECT_FALSE(QFile::exists(out()));
}

TEST_F(PdfExportTest, FormattedSheetsCarryTheCornerTextsAndFillersStayEmpty)
{
    const QString three = makePdf(QStringLiteral("three.pdf"), 3);
    const QString two = makePdf(QStringLiteral("two.pdf"), 2);
    const QString one = makePdf(QStringLiteral("one.pdf"), 1);
    // Gives each corner a word of its own: tag "a" becomes atl, atr, abl and abr. A text on the
    // wrong sheet or in a missing corner then shows up by name.
    const auto texts = [](const char* tag) {
        const QString t = QString::fromLatin1(tag);
        return CornerTexts{t + QStringLiteral("tl"), t + QStringLiteral("tr"), t + QStringLiteral("bl"),
                           t + QStringLiteral("br")};
    };
    // The words one sheet should show: the text of its source page and the four corners. For a
    // blank sheet the cases use page 0 and drop that first entry with mid(1), which leaves the
    // corners alone.
    const auto sheet = [](const char* tag, int page) {
        const QString t = QString::fromLatin1(tag);
        return QStringList{QStringLiteral("Page %1").arg(page), t + QStringLiteral("tl"), t + QStringLiteral("tr"),
                           t + QStringLiteral("bl"), t + QStringLiteral("br")};
    };
    struct Case
    {
        const char* name;
        QList<PdfExport::SheetSource> sources;
        bool duplex;
        // Sheets including fillers. A source without a path counts as one blank sheet, or as two
        // with duplex, while a damaged file counts as none; both are listed as unreadable.
        int pages;
        // Per sheet: what it shows (empty for a filler).
        QList<QStringList> sheets;
        QList<qsizetype> unreadable;
    } cases[] = {
        {"duplex",
         {{three, texts("a")}, {two, texts("b")}, {one, texts("c")}},
         true,
         8,
         {sheet("a", 1), sheet("a", 2), sheet("a", 3), {}, sheet("b", 1), sheet("b", 2), sheet("c", 1), {}},
         {}},
        {"without a file: one blank framed sheet; a damaged file: none",
         {{QString(), texts("a")}, {garbage(), texts("b")}, {one, texts("c")}},
         false,
         2,
         {sheet("a", 0).mid(1), sheet("c", 1)},
         {0, 1}},
        {"duplex without a file: the blank sheet gets its empty back, the next document a sheet of its own",
         {{QString(), texts("a")}, {two, texts("b")}, {one, texts("c")}},
         true,
         6,
         {sheet("a", 0).mid(1), {}, sheet("b", 1), sheet("b", 2), sheet("c", 1), {}},
         {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(out());
        const PdfWriteReport report = PdfExport::writeFormattedPDF(out(), c.sources, kA4, c.duplex, true);
        ASSERT_TRUE(report.written);
        EXPECT_EQ(report.pages, c.pages);
        EXPECT_EQ(report.unreadable, c.unreadable);
        const SmartPDFDocument::Ptr written = SmartPDFDocument::fromFile(out());
        ASSERT_TRUE(written);
        ASSERT_EQ(written->pageCount(), c.sheets.size());
        // Fillers are checked for the paper size as well. The frame is recognised by "re S", the
        // PDF operators that add a rectangle and stroke it.
        for (int i = 0; i < written->pageCount(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(written->page(i)->bounds(PdfDisplayBox::mediaBox), QRectF(QPointF(0, 0), kA4));
            // Words, since texts on one baseline may come out as one line.
            QStringList words = written->page(i)->string().value_or(QString()).split(
                QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
            // Joined and split again, because an entry such as "Page 1" is two words on the page.
            QStringList expected = c.sheets[i].join(u' ').split(u' ', Qt::SkipEmptyParts);
            // Sorting both lists makes the reading order irrelevant, while a missing or repeated
            // word still shows.
            std::sort(words.begin(), words.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(words, expected);
            // A filler has no frame either: nothing is drawn on it.
            if (c.sheets[i].isEmpty())
                EXPECT_EQ(content(out(), i), "");
            else
                EXPECT_NE(content(out(), i).find(" re S"), std::string::npos);
        }
    }
}

TEST_F(PdfExportTest, CornerTextsStandInTheirBandsAroundTheFrame)
{
    // These rectangles are in PDF space, where y grows upwards, so QRectF's top() is the lower
    // edge and bottom() the upper one. That is why the top band starts at content.bottom(). The
    // content is 509.95 wide and 756.95 high, and the bottom band reaches from 18.525 to 38.525,
    // four points below the frame.
    const FormattedSheet sheet(kA4);
    EXPECT_NEAR(sheet.content.left(), 56.7, 1e-9);
    EXPECT_NEAR(sheet.content.right(), 566.65, 1e-9);
    EXPECT_NEAR(sheet.content.top(), 42.525, 1e-9);
    EXPECT_NEAR(sheet.content.bottom(), 799.475, 1e-9);
    EXPECT_EQ(sheet.topBand, QRectF(sheet.content.left(), sheet.content.bottom(), sheet.content.width(), 20));
    EXPECT_NEAR(sheet.bottomBand.bottom(), sheet.content.top() - 4, 1e-9);
    EXPECT_NEAR(sheet.bottomBand.height(), 20, 1e-9);

    const QString one = makePdf(QStringLiteral("one.pdf"), 1);
    const CornerTexts texts{QStringLiteral("Top Left"), QStringLiteral("Top Right"), QStringLiteral("Bottom Left"),
                            QStringLiteral("Bottom Right")};
    ASSERT_TRUE(PdfExport::writeFormattedPDF(out(), {{one, texts}}, kA4, false, true).written);
    const SmartPDFDocument::Ptr written = SmartPDFDocument::fromFile(out());
    ASSERT_TRUE(written);
    // Text boxes come in page space from the top: the bands there.
    const auto flipped = [&](const QRectF& band) {
        // Mirrors a band at the middle of the sheet. The top band from 799.475 to 819.475 becomes
        // 22.525 to 42.525 counted from the top.
        return QRectF(band.x(), kA4.height() - band.bottom(), band.width(), band.height());
    };
    const QRectF top = flipped(sheet.topBand), bottom = flipped(sheet.bottomBand);
    struct Case
    {
        QString text;
        QRectF band;
        // Texts on the right must end at the right edge of their band, the others must begin at
        // its left edge.
        bool right;
    } cases[] = {{texts.topLeft, top, false},
                 {texts.topRight, top, true},
                 {texts.bottomLeft, bottom, false},
                 {texts.bottomRight, bottom, true}};
    // Not simplified, unlike in pageTexts(): the offsets found in this string are passed to
    // boundsOfRange(), and dropped characters would shift them.
    const QString page = written->page(0)->string().value_or(QString());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const qsizetype start = page.indexOf(c.text);
        ASSERT_GE(start, 0) << page.toStdString();
        const std::optional<QRectF> box = written->page(0)->boundsOfRange(start, c.text.size());
        ASSERT_TRUE(box);
        // Half a point of leeway on each side, so that rounding in the extracted box does not fail
        // the test.
        EXPECT_TRUE(c.band.adjusted(-0.5, -0.5, 0.5, 0.5).contains(*box))
            << box->x() << ' ' << box->y() << ' ' << box->width() << ' ' << box->height();
        if (c.right)
            EXPECT_NEAR(box->right(), c.band.right(), 1.0);
        else
            EXPECT_NEAR(box->left(), c.band.left(), 1.0);
    }
}

// The scale is the smaller of the two ratios of frame to page, but at most 1, and the page is
// centred in the space left over. A page of 1000 by 2000 gets 756.95 / 2000 = 0.378475, is then
// 378.475 wide and starts at 56.7 + (509.95 - 378.475) / 2 = 122.4375. The small page keeps its
// size and lands at 261.675, 396.
TEST_F(PdfExportTest, PagesAreShrunkToTheFrameButNeverEnlarged)
{
    const FormattedSheet sheet(kA4);
    const QRectF r = sheet.content;
    struct Case
    {
        const char* name;
        QSizeF page;
        // Passed as the last argument of writeFormattedPDF(). When false there is no frame and the
        // page is fitted to the whole paper: 595 / 1190 and 842 / 1684 are both 0.5, so it starts
        // at 0, 0.
        bool numbers;
        double scale;
        QPointF origin; // where the page's lower left corner lands
    } cases[] = {
        {"small: centred as it is", {100, 50}, true, 1, {r.x() + (r.width() - 100) / 2, r.y() + (r.height() - 50) / 2}},
        {"tall: shrunk to the frame's height",
         {1000, 2000},
         true,
         r.height() / 2000,
         {r.x() + (r.width() - 1000 * r.height() / 2000) / 2, r.y()}},
        {"wide: shrunk to the frame's width",
         {2000, 1000},
         true,
         r.width() / 2000,
         {r.x(), r.y() + (r.height() - 1000 * r.width() / 2000) / 2}},
        {"without frame: the paper", {1190, 1684}, false, 0.5, {0, 0}},
    };
    // Finds the first matrix set in the content stream, which has to be the one placing the page.
    // Of its six numbers the first and fourth are the scales in x and y, the fifth and sixth the
    // offset of the lower left corner.
    const QRegularExpression cm(QStringLiteral("([-\\d.]+) ([-\\d.]+) ([-\\d.]+) ([-\\d.]+) ([-\\d.]+) ([-\\d.]+) cm"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = makePdf(QStringLiteral("page.pdf"), 1, c.page);
        QFile::remove(out());
        ASSERT_TRUE(PdfExport::writeFormattedPDF(out(), {{source, {}}}, kA4, false, c.numbers).written);
        const auto match = cm.match(QString::fromStdString(content(out(), 0)));
        ASSERT_TRUE(match.hasMatch());
        EXPECT_NEAR(match.captured(1).toDouble(), c.scale, 1e-4);
        EXPECT_NEAR(match.captured(4).toDouble(), c.scale, 1e-4);
        EXPECT_NEAR(match.captured(5).toDouble(), c.origin.x(), 0.01);
        EXPECT_NEAR(match.captured(6).toDouble(), c.origin.y(), 0.01);
    }
}

// Corner texts in any script stay as written: the sheets carry a subset of a Unicode font the
// system has, embedded, and other programs read the texts back.
TEST_F(PdfExportTest, CornerTextsKeepCharactersOfEveryScriptInAnEmbeddedFontSubset)
{
    for (const char* tool : {"pdftotext", "pdffonts"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed (scripts/setup installs it)";
    const QString one = makePdf(QStringLiteral("one.pdf"), 1);
    // Polish, Russian and Greek letters lie outside the standard encoding that winAnsi() covers;
    // the last text fits into it and must come out just as well.
    const CornerTexts texts{QStringLiteral("Łódź Kraków"), QStringLiteral("Привет мир"),
                            QStringLiteral("Ελλάδα 12,50 €"), QStringLiteral("Müller & Söhne")};
    // The second source has no file and yields a blank framed sheet, so each text has to appear
    // twice. It also shows whether the sheets share one font.
    ASSERT_TRUE(PdfExport::writeFormattedPDF(out(), {{one, texts}, {QString(), texts}}, kA4, false, true).written);
    QProcess text;
    // The final dash sends the text to standard output, and the fixed encoding makes it
    // independent of the locale of the machine.
    text.start(QStringLiteral("pdftotext"),
               {QStringLiteral("-enc"), QStringLiteral("UTF-8"), out(), QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(testsupport::kWaitLimitMs));
    const QString shown = QString::fromUtf8(text.readAllStandardOutput());
    for (const QString& corner : {texts.topLeft, texts.topRight, texts.bottomLeft, texts.bottomRight}) {
        EXPECT_EQ(shown.count(corner), 2) << corner.toStdString() << " in\n" << shown.toStdString();
    }
    // None of the four texts has a question mark, so one here would stand for a character that was
    // lost.
    EXPECT_FALSE(shown.contains(u'?'));
    QProcess fonts;
    fonts.start(QStringLiteral("pdffonts"), {out()});
    ASSERT_TRUE(fonts.waitForFinished(testsupport::kWaitLimitMs));
    // pdffonts prints a line of column names and a line of dashes before the first font.
    const QStringList lines =
        QString::fromUtf8(fonts.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts).mid(2); // after the heading
    QStringList own;
    for (const QString& line : lines)
        if (!line.startsWith(QStringLiteral("Helvetica"))) // the test's own pages use it
            own << line.simplified();
    // Exactly one font for both sheets and all scripts. In the pattern below, six capitals and a
    // plus sign are the prefix PDF gives the name of a subset. The single spaces match because
    // simplified() has collapsed the padding of the columns.
    ASSERT_EQ(own.size(), 1) << lines.join(u'\n').toStdString();
    // name, type, encoding, embedded, subset, unicode map
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Z]{6}\\+DejaVuSans CID TrueType Identity-H yes yes yes "))
                    .match(own.first())
                    .hasMatch())
        << own.first().toStdString();
    EXPECT_LT(QFileInfo(out()).size(), 100 * 1024) << "a subset, not the whole font";

    // A character the font lacks is shown, and read back, as a question mark, which stays one.
    ASSERT_TRUE(
        PdfExport::writeFormattedPDF(out(), {{one, {QStringLiteral("\u65E5\u672C ok?"), {}, {}, {}}}}, kA4, false, true)
            .written);
    QProcess lacking;
    lacking.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-enc"), QStringLiteral("UTF-8"), out(), QStringLiteral("-")});
    ASSERT_TRUE(lacking.waitForFinished(testsupport::kWaitLimitMs));
    // Each of the two Japanese characters becomes one mark, while the mark after "ok" was in the
    // text from the start.
    EXPECT_TRUE(QString::fromUtf8(lacking.readAllStandardOutput()).contains(QStringLiteral("?? ok?")));
}

TEST_F(PdfExportTest, TextsOutsideTheStandardEncodingBecomeQuestionMarks)
{
    // One byte for each character: 0xFC for the umlaut, 0x96 for the dash and 0x80 for the euro
    // sign.
    EXPECT_EQ(FormattedSheet::winAnsi(QStringLiteral("Müller – 12,50 €")), QByteArray("M\xfcller \x96 12,50 \x80"));
    EXPECT_EQ(FormattedSheet::winAnsi(QStringLiteral("Ж\U0001F600x")), QByteArray("??x"));
    // A null string is valid input and gives no bytes.
    EXPECT_EQ(FormattedSheet::winAnsi(QString()), QByteArray());
}

} // namespace
