/*
 * Checks how a page image becomes words with boxes in points, and how settings and installed
 * language data decide what the engine loads. The engine tests draw text at known places, send the
 * image through perform, and compare the items found with the ink rectangles that the drawing
 * returned. The tests of lines and settings hand made-up input straight to the conversion
 * functions. Since perform takes no settings as arguments but reads the stored defaults, the
 * fixture for the engine tests clears these around each test.
 */
#include "OcrTestMain.h"
#include "ScanImages.h"

#include "import/ocr/RecognitionLanguages.h"
#include "import/ocr/RecognitionSettings.h"
#include "import/ocr/zqVisionOCR.h"

#include "support/TestFolders.h"

#include "foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>

namespace {

// Keeps the return value apart from what the completion delivered, because the tests check both:
// one call in success and in failure, and false returned when there is an error. With several
// calls, page and error would be those of the last.
struct Outcome
{
    bool returned = false;
    int calls = 0;
    std::optional<SmartFoundPage> page;
    std::optional<DomainError> error;
};

Outcome recognize(const Image& image, const std::atomic<bool>* cancel = nullptr)
{
    Outcome outcome;
    // The completion writes into a local by reference, so it has to run before perform returns; an
    // answer arriving later would write to an object that is gone.
    outcome.returned = zqVisionOCR::perform(
        image,
        [&](std::optional<SmartFoundPage> page, std::optional<DomainError> error) {
            ++outcome.calls;
            outcome.page = std::move(page);
            outcome.error = std::move(error);
        },
        cancel);
    return outcome;
}

// A page image at 300 dpi.
Outcome recognize(const QImage& pixels)
{
    // Passing the second argument selects the overload for Image, the one that does the work.
    return recognize(Image::fromPixels(pixels, 300), nullptr);
}

QStringList textsOf(const SmartFoundPage& page)
{
    // A missing list counts as empty and a missing text as an empty string, so an item without
    // text still shows up in the comparison. The order is that of the page's items.
    QStringList texts;
    for (const SmartFoundItem& item : page.items.value_or(QList<SmartFoundItem>()))
        texts.append(item.text.value_or(QString()));
    return texts;
}

// A found item with all its fields, for comparing.
struct FoundWord
{
    QString text;
    QRectF box;
    // -1 lies outside the range of a confidence, so an item that has none fails the checks instead
    // of passing as a very unsure word.
    double cf = -1;
};

QList<FoundWord> wordsOf(const SmartFoundPage& page)
{
    QList<FoundWord> words;
    for (const SmartFoundItem& item : page.items.value_or(QList<SmartFoundItem>()))
        words.append(FoundWord{item.text.value_or(QString()),
                               item.box ? item.box->cgRect().value_or(QRectF()) : QRectF(), item.cf.value_or(-1)});
    return words;
}

QSizeF sizeOf(const SmartFoundPage& page)
{
    // The size can be absent, and so can its conversion. Either way the result is Qt's invalid
    // size of -1 by -1, which matches no expected page.
    return page.size ? page.size->cgSize().value_or(QSizeF()) : QSizeF();
}

// The settings under test live in the program's own defaults; each test starts from none.
class OcrRecognitionTest : public ::testing::Test
{
protected:
    void SetUp() override { clearSettings(); }
    void TearDown() override { clearSettings(); }
    static void clearSettings()
    {
        // The keys are removed rather than set to their defaults, so that a test also covers what
        // perform does when nothing is stored. Clearing after the test keeps a language chosen in
        // one test from changing how the next one reads.
        for (const QString& key : {RecognitionSettings::kLanguageKey, RecognitionSettings::kGuessLanguageKey,
                                   RecognitionSettings::kBestKey, RecognitionSettings::kLanguageCorrectionKey})
            UserDefaults::standard().removeObject(key);
    }
};

} // namespace

TEST(OcrEnvironmentTest, TestsRunWithOneEngineThreadAsTheProgramDoes)
{
    // The OpenMP runtime reads this variable when it starts, so it must be in the environment
    // before then; setting it inside a test would come too late.
    ASSERT_NE(std::getenv("OMP_THREAD_LIMIT"), nullptr);
    EXPECT_STREQ(std::getenv("OMP_THREAD_LIMIT"), "1");
}

TEST_F(OcrRecognitionTest, TwoWordsOnALineTheFirstNarrowedByHalfACharacter)
{
    QImage page = scanimages::blankPage();
    // The last argument names the words whose ink is wanted. Their rectangles come back in the
    // same order and in points, so ink[0] belongs to "Invoice" and ink[1] to "Total".
    const QList<QRectF> ink = scanimages::drawLine(page, QStringLiteral("Invoice Total"), 72, 120,
                                                   {QStringLiteral("Invoice"), QStringLiteral("Total")});
    const Outcome outcome = recognize(page);
    ASSERT_TRUE(outcome.returned);
    ASSERT_EQ(outcome.calls, 1);
    ASSERT_TRUE(outcome.page.has_value());
    ASSERT_EQ(textsOf(*outcome.page), (QStringList{QStringLiteral("Invoice"), QStringLiteral("Total")}));

    const QList<FoundWord> words = wordsOf(*outcome.page);
    const FoundWord& first = words[0];
    const FoundWord& last = words[1];
    // The engine's boxes sit on the ink within a pixel or two (a pixel is 0.24 pt).
    const double slack = 1.0;
    EXPECT_NEAR(first.box.left(), ink[0].left(), slack);
    EXPECT_NEAR(first.box.top(), ink[0].top(), slack);
    EXPECT_NEAR(first.box.height(), ink[0].height(), slack);
    // "Invoice" has 7 characters: its box loses half of one seventh of its width.
    EXPECT_NEAR(first.box.width(), ink[0].width() * (1 - 0.5 / 7), slack);
    // The width check alone has a whole point of slack. This one proves that the right edge moved
    // inwards, since an error of two pixels is only 0.48 pt.
    EXPECT_LT(first.box.right(), ink[0].right() - 1.5);
    // The line's last word keeps the engine's box.
    EXPECT_NEAR(last.box.left(), ink[1].left(), slack);
    EXPECT_NEAR(last.box.width(), ink[1].width(), slack);
    EXPECT_GT(first.cf, 0.8);
    EXPECT_LE(first.cf, 1.0);
    EXPECT_EQ(first.cf, last.cf) << "the confidence is the line's";
}

TEST_F(OcrRecognitionTest, ARepeatedWordGetsTheBoxOfEachPlace)
{
    QImage page = scanimages::blankPage();
    // The same word stands at both ends of the line. Finding a box by text alone would give the
    // third item the box of the first, so both left edges are compared with their own ink.
    const QList<QRectF> ink =
        scanimages::drawLine(page, QStringLiteral("EUR 125 EUR"), 72, 200,
                             {QStringLiteral("EUR"), QStringLiteral("125"), QStringLiteral("EUR")});
    const Outcome outcome = recognize(page);
    ASSERT_TRUE(outcome.page.has_value());
    ASSERT_EQ(textsOf(*outcome.page),
              (QStringList{QStringLiteral("EUR"), QStringLiteral("125"), QStringLiteral("EUR")}));
    EXPECT_NEAR(wordsOf(*outcome.page)[0].box.left(), ink[0].left(), 1.0);
    EXPECT_NEAR(wordsOf(*outcome.page)[2].box.left(), ink[2].left(), 1.0);
    EXPECT_NEAR(wordsOf(*outcome.page)[2].box.width(), ink[2].width(), 1.0);
}

TEST_F(OcrRecognitionTest, AWordAtTheTopOfThePageHasAYNearZeroAndTheSizeIsInPoints)
{
    QImage page = scanimages::blankPage();
    // A 14 pt line whose capitals begin about 1.5 pt below the top edge.
    const QList<QRectF> ink = scanimages::drawLine(page, QStringLiteral("HEADER"), 72, 12, {QStringLiteral("HEADER")});
    const Outcome outcome = recognize(page);
    ASSERT_TRUE(outcome.page.has_value());
    ASSERT_EQ(textsOf(*outcome.page), QStringList{QStringLiteral("HEADER")});
    // The y of a box counts downwards from the top edge. Counted from the bottom, this word would
    // have a y near the full height of the page.
    EXPECT_NEAR(wordsOf(*outcome.page)[0].box.top(), ink[0].top(), 1.0);
    EXPECT_LT(wordsOf(*outcome.page)[0].box.top(), 3.0);
    // The page size is the pixel count times 72/300: a width of 595 pt is about 2479 pixels.
    EXPECT_NEAR(sizeOf(*outcome.page).width(), page.width() * 72 / 300.0, 0.01);
    EXPECT_NEAR(sizeOf(*outcome.page).height(), page.height() * 72 / 300.0, 0.01);
}

TEST_F(OcrRecognitionTest, APageScannedAskewIsReadStraightAndItsWordsStandOnTheScan)
{
    QImage page = scanimages::blankPage();
    QRectF total;
    // Each row has its own amount, so the one searched for occurs once. The last row, 15, holds
    // 120 + 15, thus "135,40", and is drawn at y = 100 + 15 * 26 = 490, far down the page, where a
    // wrong mapping of the turn shows clearly.
    for (int row = 0; row < 16; ++row) {
        const QString amount = QStringLiteral("%1,40").arg(120 + row);
        const QList<QRectF> ink = scanimages::drawLine(
            page, QStringLiteral("Zeile %1 Kaffee und Kuchen                 %2").arg(row + 1).arg(amount), 60,
            100 + row * 26, {amount});
        if (row == 15)
            total = ink[0];
    }
    const double degrees = 2;
    const QImage scan = scanimages::turned(page, degrees);
    const Outcome outcome = recognize(scan);
    ASSERT_TRUE(outcome.page.has_value());
    const QList<FoundWord> words = wordsOf(*outcome.page);
    const auto found =
        std::find_if(words.begin(), words.end(), [](const FoundWord& w) { return w.text == QStringLiteral("135,40"); });
    // Checked before found is dereferenced; on failure the message lists all the words that were
    // read.
    ASSERT_NE(found, words.end()) << textsOf(*outcome.page).join(QLatin1Char(' ')).toStdString();
    const double k = scanimages::kPixelsPerPoint;
    // The turn is defined on pixels, so the centre goes from points to pixels, through the turn,
    // and back to points. The expected place is therefore on the askew scan, not on the
    // straightened page that was read.
    const QPointF onScan = scanimages::turn(scan.size(), degrees).map(total.center() * k) / k;
    EXPECT_NEAR(found->box.center().x(), onScan.x(), 2.0);
    EXPECT_NEAR(found->box.center().y(), onScan.y(), 2.0);
}

TEST_F(OcrRecognitionTest, ABlankPageGivesThePageSizeAndNoWords)
{
    const QImage page = scanimages::blankPage();
    const Outcome outcome = recognize(page);
    // A page without text is a success: perform returns true and delivers a page, so callers can
    // tell it from a failed recognition.
    EXPECT_TRUE(outcome.returned);
    EXPECT_EQ(outcome.calls, 1);
    ASSERT_TRUE(outcome.page.has_value());
    EXPECT_FALSE(outcome.error.has_value());
    ASSERT_TRUE(outcome.page->items.has_value()) << "an empty list, not none";
    EXPECT_TRUE(outcome.page->items->isEmpty());
    EXPECT_NEAR(sizeOf(*outcome.page).width(), 595, 0.5);
}

TEST_F(OcrRecognitionTest, ImagesWithoutPixelsAreRefusedAfterTheCompletionRan)
{
    struct Case
    {
        const char* why;
        Image image;
        qint64 code;
        const char* description;
    };
    const QImage pixels = scanimages::blankPage(100, 100);
    // The pixels are checked before the size: the second case has neither a usable width in pixels
    // nor one in points, and gets -1, not -2. The infinite width needs a check of its own, as it
    // would pass a test for being greater than zero.
    const QList<Case> cases{
        {"no pixels", Image(), -1, "Invalid image"},
        {"pixels of no width", Image(QImage(0, 100, QImage::Format_RGB32), QSizeF(0, 100)), -1, "Invalid image"},
        {"a size of zero", Image(pixels, QSizeF(0, 0)), -2, "Invalid image dimensions"},
        {"no width", Image(pixels, QSizeF(0, 100)), -2, "Invalid image dimensions"},
        {"a negative height", Image(pixels, QSizeF(100, -1)), -2, "Invalid image dimensions"},
        {"an infinite width", Image(pixels, QSizeF(qInf(), 100)), -2, "Invalid image dimensions"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const Outcome outcome = recognize(c.image, nullptr);
        // A refusal is reported twice over, by false and by one call of the completion, so a
        // caller that listens only to the completion still gets its answer.
        EXPECT_FALSE(outcome.returned);
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_FALSE(outcome.page.has_value());
        ASSERT_TRUE(outcome.error.has_value());
        EXPECT_EQ(outcome.error->domain, QStringLiteral("zqVisionOCR"));
        EXPECT_EQ(outcome.error->code, c.code);
        EXPECT_EQ(outcome.error->localizedDescription(), QString::fromLatin1(c.description));
    }
}

TEST_F(OcrRecognitionTest, TransparentPartsOfAnImageCountAsPaper)
{
    QImage page = scanimages::blankPage(300, 100);
    scanimages::drawLine(page, QStringLiteral("Receipt"), 20, 50);
    // Dark pixels on a transparent ground, as a screenshot or a drawing gives them.
    QImage transparent(page.size(), QImage::Format_ARGB32);
    // Qt::transparent is black with an alpha of 0, and the letters are set to black with an alpha
    // of 255. If the alpha were simply dropped, the whole image would be black and no word could
    // be found.
    transparent.fill(Qt::transparent);
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 128)
                transparent.setPixel(x, y, qRgba(0, 0, 0, 255));
    const Outcome outcome = recognize(transparent);
    ASSERT_TRUE(outcome.page.has_value());
    EXPECT_EQ(textsOf(*outcome.page), QStringList{QStringLiteral("Receipt")});
}

TEST_F(OcrRecognitionTest, ACancelledRecognitionStopsWithAnEngineError)
{
    QImage page = scanimages::blankPage();
    scanimages::drawLine(page, QStringLiteral("Never read"), 72, 100);
    // The flag is set before the start, so the result does not depend on how quickly the engine
    // works.
    const std::atomic<bool> cancel{true};
    const Outcome outcome = recognize(Image::fromPixels(page, 300), &cancel);
    EXPECT_FALSE(outcome.returned);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_FALSE(outcome.page.has_value());
    ASSERT_TRUE(outcome.error.has_value());
    EXPECT_EQ(outcome.error->domain, zqVisionOCR::kEngineErrorDomain);
}

TEST_F(OcrRecognitionTest, TheLanguageSettingAppliesFromTheNextPage)
{
    QImage page = scanimages::blankPage(400, 100);
    scanimages::drawLine(page, QStringLiteral("Hauptstraße"), 20, 50, {}, 20);
    // German alone reads the sharp s; the word list of the language is off by default.
    UserDefaults::standard().setValue(RecognitionSettings::kLanguageKey, QStringLiteral("de-DE"));
    // Guessing is on when its key has no value and would load the other installed languages too,
    // so it must be switched off for German to be alone. The values are stored just before the
    // call, and perform has to pick them up without a restart.
    UserDefaults::standard().setValue(RecognitionSettings::kGuessLanguageKey, false);
    const Outcome german = recognize(page);
    ASSERT_TRUE(german.page.has_value());
    EXPECT_EQ(textsOf(*german.page), QStringList{QStringLiteral("Hauptstraße")});
}

// Lines as the engine gives them, turned into items without the engine.
TEST(OcrLineItemsTest, WordsComeFromTheLineTextWithBoxesInPoints)
{
    using Word = TesseractEngine::Word;
    struct Case
    {
        const char* why;
        QList<Word> words;
        QStringList texts;
        QList<QRectF> boxes; // in points, at 0.24 points per pixel (300 dpi)
    };
    // At 0.24 pt per pixel, "Total" is 250 px or 60 pt wide; half of a fifth of that is 6, which
    // leaves 54. The two digits beyond the 16-bit plane make 4 units, so 24 pt lose 3 and become
    // 21. "Cafe" with its accent as a separate mark has 5 units, so 24 pt lose 2.4 and become
    // 21.6. Left edge, top and height are only scaled.
    const QList<Case> cases{
        {"two words: the first narrowed by half of one of its 5 characters, the last unchanged",
         {{QStringLiteral("Total"), QRect(100, 200, 250, 60)}, {QStringLiteral("EUR"), QRect(400, 200, 150, 60)}},
         {QStringLiteral("Total"), QStringLiteral("EUR")},
         {QRectF(24, 48, 54, 14.4), QRectF(96, 48, 36, 14.4)}},
        {"a single word is the line's last",
         {{QStringLiteral("Summe"), QRect(0, 0, 100, 50)}},
         {QStringLiteral("Summe")},
         {QRectF(0, 0, 24, 12)}},
        {"characters beyond the 16-bit plane count as two units, and the line is searched to its end",
         {{QStringLiteral("\U0001D7D9\U0001D7DA"), QRect(0, 0, 100, 50)}, {QStringLiteral("x"), QRect(200, 0, 50, 50)}},
         {QStringLiteral("\U0001D7D9\U0001D7DA"), QStringLiteral("x")},
         {QRectF(0, 0, 24 * (1 - 0.5 / 4), 12), QRectF(48, 0, 12, 12)}},
        {"combining marks stay with their letter",
         {{QStringLiteral("Cafe\u0301"), QRect(0, 0, 100, 50)}, {QStringLiteral("ok"), QRect(200, 0, 50, 50)}},
         {QStringLiteral("Cafe\u0301"), QStringLiteral("ok")},
         {QRectF(0, 0, 24 * (1 - 0.5 / 5), 12), QRectF(48, 0, 12, 12)}},
        {"an empty line gives nothing", {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        SmartFoundPage page;
        // The line carries one confidence in percent, and each of its words gets it as a fraction:
        // 87 becomes 0.87. The point holds the scale for x and for y.
        page.items = zqVisionOCR::itemsOfLine(TesseractEngine::Line{c.words, 87}, QPointF(0.24, 0.24));
        const QList<FoundWord> items = wordsOf(page);
        // Stops the case when the counts differ, since the loop below uses one index for items,
        // texts and boxes.
        ASSERT_EQ(items.size(), c.texts.size());
        for (qsizetype i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i].text, c.texts[i]);
            EXPECT_NEAR(items[i].box.x(), c.boxes[i].x(), 1e-9);
            EXPECT_NEAR(items[i].box.y(), c.boxes[i].y(), 1e-9);
            EXPECT_NEAR(items[i].box.width(), c.boxes[i].width(), 1e-9);
            EXPECT_NEAR(items[i].box.height(), c.boxes[i].height(), 1e-9);
            EXPECT_DOUBLE_EQ(items[i].cf, 0.87);
        }
    }
}

TEST(OcrSettingsTest, KeysWithoutValueKeepTheDefaultsOfTheSettingsPane)
{
    QTemporaryDir folder;
    // A file of its own in a temporary folder starts without any keys and leaves the program's
    // stored settings alone.
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.ini")));
    RecognitionSettings settings = RecognitionSettings::fromDefaults(defaults);
    EXPECT_EQ(settings.language, QStringLiteral("en-US"));
    EXPECT_TRUE(settings.guessLanguage);
    EXPECT_TRUE(settings.best);
    EXPECT_FALSE(settings.languageCorrection);

    // Each value is the opposite of its default, so a key that is not read would show up as an
    // unchanged setting.
    defaults.setValue(RecognitionSettings::kLanguageKey, QStringLiteral("de-DE"));
    defaults.setValue(RecognitionSettings::kGuessLanguageKey, false);
    defaults.setValue(RecognitionSettings::kBestKey, false);
    defaults.setValue(RecognitionSettings::kLanguageCorrectionKey, true);
    // The settings are a copy made at the time of the call, so stored changes show only after
    // reading them again.
    settings = RecognitionSettings::fromDefaults(defaults);
    EXPECT_EQ(settings.language, QStringLiteral("de-DE"));
    EXPECT_FALSE(settings.guessLanguage);
    EXPECT_FALSE(settings.best);
    EXPECT_TRUE(settings.languageCorrection);
}

TEST(OcrSettingsTest, SettingsBecomeTheEngineConfiguration)
{
    struct Case
    {
        const char* why;
        QString language;
        bool guess;
        QStringList installed;
        QString languages;
        // Stands last and has a default, so that the cases without a user's language can leave it
        // out.
        QString userLanguage = QString();
    };
    const QStringList deuEng{QStringLiteral("deu"), QStringLiteral("eng")};
    // The engine takes its languages joined by "+", and their order matters here. The chosen
    // language is matched to an installed one, with English and then the first installed as
    // fallbacks; guessing adds others up to three, which is why "ita" is dropped from the four.
    // When guessing, an installed language of the user goes even before the chosen one: "de-CH"
    // turns "eng+deu" into "deu+eng". With nothing installed the result is empty.
    const QList<Case> cases{
        {"the default language alone", QStringLiteral("en-US"), false, deuEng, QStringLiteral("eng")},
        {"guessing adds the other languages installed", QStringLiteral("en-US"), true, deuEng,
         QStringLiteral("eng+deu")},
        {"the chosen language comes first", QStringLiteral("de-DE"), true, deuEng, QStringLiteral("deu+eng")},
        {"a region of an installed language finds it", QStringLiteral("de-AT"), false, deuEng, QStringLiteral("deu")},
        {"a language not installed falls back to English", QStringLiteral("fr-FR"), false, deuEng,
         QStringLiteral("eng")},
        {"without English the first installed",
         QStringLiteral("fr-FR"),
         false,
         {QStringLiteral("deu")},
         QStringLiteral("deu")},
        {"guessing loads at most three languages",
         QStringLiteral("en-US"),
         true,
         {QStringLiteral("deu"), QStringLiteral("eng"), QStringLiteral("fra"), QStringLiteral("ita")},
         QStringLiteral("eng+deu+fra")},
        {"variants and scripts are not guessed",
         QStringLiteral("en-US"),
         true,
         {QStringLiteral("deu_latf"), QStringLiteral("eng")},
         QStringLiteral("eng")},
        {"nothing installed", QStringLiteral("en-US"), true, {}, QString()},
        {"guessing puts the user's own language first", QStringLiteral("en-US"), true, deuEng,
         QStringLiteral("deu+eng"), QStringLiteral("de-CH")},
        {"the user's own language counts only when guessing", QStringLiteral("en-US"), false, deuEng,
         QStringLiteral("eng"), QStringLiteral("de-DE")},
        {"a user's language not installed is left out", QStringLiteral("de-DE"), true, deuEng,
         QStringLiteral("deu+eng"), QStringLiteral("fr-FR")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        RecognitionSettings settings;
        settings.language = c.language;
        settings.guessLanguage = c.guess;
        EXPECT_EQ(EngineConfiguration::forSettings(settings, c.installed, c.userLanguage).languages, c.languages);
    }
    RecognitionSettings settings;
    settings.best = false;
    settings.languageCorrection = true;
    // Both switches are set against their defaults: best turned off clears invertedText, and
    // languageCorrection turned on sets dictionaries. The user's language is left out, as it has
    // no part in this.
    const EngineConfiguration fast = EngineConfiguration::forSettings(settings, deuEng);
    EXPECT_FALSE(fast.invertedText);
    EXPECT_TRUE(fast.dictionaries);
}

TEST(OcrLanguagesTest, EngineNamesAndLanguageCodes)
{
    // A suffix is not simply cut off: "chi_sim" and "chi_tra" have codes of their own, while
    // "deu_latf" gives an empty code rather than that of "deu". Unknown names give an empty code
    // too.
    const QList<QPair<QString, QString>> names{
        {QStringLiteral("eng"), QStringLiteral("en-US")},
        {QStringLiteral("deu"), QStringLiteral("de-DE")},
        {QStringLiteral("fra"), QStringLiteral("fr-FR")},
        {QStringLiteral("chi_sim"), QStringLiteral("zh-Hans")},
        {QStringLiteral("chi_tra"), QStringLiteral("zh-Hant")},
        {QStringLiteral("deu_latf"), QString()},
        {QStringLiteral("xyz"), QString()},
    };
    for (const auto& [name, code] : names)
        EXPECT_EQ(RecognitionLanguages::codeForEngineName(name), code) << name.toStdString();

    QTemporaryDir folder;
    // The files stay empty, so being installed is judged by the name alone. Tesseract's "osd" and
    // "equ" hold data for page orientation and for equations, not languages, and are left out
    // along with the text file. "eng" is created before "deu", yet the expected list is in
    // alphabetical order.
    for (const char* file : {"osd.traineddata", "eng.traineddata", "deu.traineddata", "equ.traineddata", "notes.txt"}) {
        QFile f(folder.filePath(QString::fromLatin1(file)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(RecognitionLanguages::installed(folder.path()),
              (QStringList{QStringLiteral("deu"), QStringLiteral("eng")}));
}

TEST(OcrLanguagesTest, AvailableLanguagesAreTheInstalledOnes)
{
    // This asks for the language data of the machine running the test, so English and German must
    // be installed there. The list holds codes such as "de-DE", not engine names, and is checked
    // by single entries because other languages may be present.
    const QStringList languages = zqVisionOCR::availableLanguages();
    EXPECT_TRUE(languages.contains(QStringLiteral("en-US")));
    EXPECT_TRUE(languages.contains(QStringLiteral("de-DE")));
    EXPECT_FALSE(languages.contains(QStringLiteral("osd")));
}
