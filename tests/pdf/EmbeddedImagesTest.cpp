#include "pdf/EmbeddedImages.h"
#include "pdf/ImageEncoding.h"
#include "pdf/SmartPDFDocument.h"

#include "PdfFixtures.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// An XObject of the test page: its dictionary (without Length), its data and, for encoded data,
// the filter that stands for it. Unfiltered data is compressed by the writer.
struct XObject
{
    std::string name;
    std::string dictionary;
    QByteArray data;
    std::string filter;
};

SmartPDFPage::Ptr pageWith(const std::vector<XObject>& xobjects)
{
    fixtures::PageRecipe recipe;
    recipe.resources = [&](QPDF& pdf, QPDFObjectHandle resources) {
        QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
        for (const XObject& x : xobjects) {
            QPDFObjectHandle stream = QPDFObjectHandle::newStream(&pdf);
            const std::string data = x.data.toStdString();
            stream.replaceStreamData(
                data, x.filter.empty() ? QPDFObjectHandle::newNull() : QPDFObjectHandle::newName(x.filter),
                QPDFObjectHandle::newNull());
            QPDFObjectHandle keys = QPDFObjectHandle::parse(x.dictionary);
            for (const auto& key : keys.getKeys())
                stream.getDict().replaceKey(key, keys.getKey(key));
            dict.replaceKey("/" + x.name, pdf.makeIndirectObject(stream));
        }
        resources.replaceKey("/XObject", dict);
    };
    const auto document = SmartPDFDocument::fromData(fixtures::makePdf({recipe}));
    return document ? document->page(0) : nullptr;
}

std::map<std::string, ExtractedImage> walk(const SmartPDFPage& page)
{
    std::map<std::string, ExtractedImage> found;
    const auto walked = page.extractImages(
        [&](const ExtractedImage& image, const QString& name) { found.emplace(name.toStdString(), image); });
    EXPECT_TRUE(walked.ok());
    return found;
}

QByteArray jpegBytes(int width, int height, QColor colour = Qt::red)
{
    QImage pixels(width, height, QImage::Format_RGB32);
    pixels.fill(colour);
    return smartDataForJPGRepresentation(Image::fromPixels(pixels), 0.9).value();
}

std::string rgbImage(int width, int height, const std::string& colourSpace = "/DeviceRGB", int bpc = 8)
{
    return "<< /Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " + std::to_string(height)
           + " /ColorSpace " + colourSpace + " /BitsPerComponent " + std::to_string(bpc) + " >>";
}

QByteArray repeated(std::initializer_list<int> bytes, int times)
{
    QByteArray unit;
    for (int b : bytes)
        unit.append(static_cast<char>(b));
    return unit.repeated(times);
}

} // namespace

TEST(EmbeddedImages, EachColourSpaceIsRebuilt)
{
    QByteArray palette = repeated({0, 0, 0}, 256);
    palette[3 * 7 + 0] = char(255); // entry 7 is red
    const auto page = pageWith({
        {"Gray", rgbImage(2, 1, "/DeviceGray"), repeated({0, 255}, 1), ""},
        {"Rgb", rgbImage(10, 2), repeated({0, 0, 255}, 20), ""},
        {"Cmyk", rgbImage(1, 1, "/DeviceCMYK"), repeated({255, 0, 0, 0}, 1), ""},
        {"Indexed", rgbImage(1, 1, "[/Indexed /DeviceRGB 255 <" + palette.toHex().toStdString() + ">]"),
         repeated({7}, 1), ""},
        {"Bits", rgbImage(10, 1, "/DeviceGray", 1), repeated({0xAA, 0xC0}, 1), ""},
        {"Inverted", rgbImage(1, 1, "/DeviceGray").insert(2, "/Decode [1 0] "), repeated({0}, 1), ""},
    });
    ASSERT_TRUE(page);
    auto found = walk(*page);
    ASSERT_EQ(found.size(), 6);
    for (const auto& [name, image] : found)
        ASSERT_FALSE(image.isData()) << name;
    EXPECT_EQ(found["Gray"].image().pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(found["Gray"].image().pixel(1, 0), qRgb(255, 255, 255));
    EXPECT_EQ(found["Rgb"].image().size(), QSize(10, 2));
    EXPECT_EQ(found["Rgb"].image().pixel(9, 1), qRgb(0, 0, 255));
    EXPECT_EQ(found["Cmyk"].image().pixel(0, 0), qRgb(0, 255, 255));
    EXPECT_EQ(found["Indexed"].image().pixel(0, 0), qRgb(255, 0, 0));
    // 1 bit per sample, 10 samples: two bytes per row, 10101010 11.
    const QImage bits = found["Bits"].image();
    const int expected[10] = {255, 0, 255, 0, 255, 0, 255, 0, 255, 255};
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(qGray(bits.pixel(x, 0)), expected[x]) << x;
    EXPECT_EQ(found["Inverted"].image().pixel(0, 0), qRgb(255, 255, 255));
}

// Images that cannot be rebuilt are logged and left out; the others are still reported.
TEST(EmbeddedImages, RefusedImagesAreLoggedAndSkipped)
{
    struct Case
    {
        XObject xobject;
        const char* error;
    };
    const Case cases[] = {
        // A stream shorter than its rows (10 x 2 RGB needs 60 bytes).
        {{"Short", rgbImage(10, 2), repeated({1, 2, 3}, 19), ""}, "cannotConstructImage"},
        // A size no page needs, declared by a tiny stream.
        {{"Huge", rgbImage(20000, 20000), repeated({0}, 64), ""}, "cannotConstructImage"},
        {{"Lab", rgbImage(1, 1, "[/Lab << /WhitePoint [0.95 1 1.09] >>]"), repeated({1, 2, 3}, 1), ""},
         "corruptColorSpace"},
        {{"Hival", rgbImage(1, 1, "[/Indexed /DeviceGray 256 <00>]"), repeated({0}, 1), ""}, "corruptColorSpace"},
        // Four RGB entries need 12 bytes.
        {{"ShortTable", rgbImage(1, 1, "[/Indexed /DeviceRGB 3 <000000ffffff>]"), repeated({3}, 1), ""},
         "corruptColorSpace"},
        {{"NoTable", rgbImage(1, 1, "[/Indexed /DeviceRGB 3 42]"), repeated({3}, 1), ""}, "noLookupTable"},
        {{"NotAStream", rgbImage(1, 1, "[/ICCBased << /N 3 >>]"), repeated({3}, 3), ""}, "corruptColorSpace"},
        {{"Cal", rgbImage(1, 1, "[/CalRGB << /WhitePoint [0.95 1 1.09] >>]"), repeated({3}, 3), ""},
         "unkownColorSpace(\"CalRGB\")"},
        {{"Pattern", rgbImage(1, 1, "/Pattern"), repeated({3}, 3), ""}, "unkownColorSpace(\"Pattern\")"},
        {{"NoSpace", "<< /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 >>", repeated({3}, 1), ""},
         "noColorSpace([\"FlateDecode\"])"},
        {{"NoSize", "<< /Subtype /Image /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 >>", repeated({3}, 1),
          ""},
         "cannotReadSize"},
        {{"NoBits", "<< /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray >>", repeated({3}, 1), ""},
         "cannotReadBitsPerComponent"},
        {{"OddBits", rgbImage(1, 1, "/DeviceGray", 3), repeated({3}, 1), ""}, "cannotConstructImage"},
    };
    for (const Case& c : cases) {
        const auto page = pageWith({c.xobject, {"Good", rgbImage(1, 1, "/DeviceGray"), repeated({9}, 1), ""}});
        ASSERT_TRUE(page);
        testsupport::LogCapture log;
        auto found = walk(*page);
        EXPECT_TRUE(found.size() == 1 && found.count("Good") == 1) << c.error;
        EXPECT_EQ(log.count(QStringLiteral("Error ") + QString::fromLatin1(c.error), MuraLog::Warning), 1)
            << c.error << " " << log.entries().value(0).message.toStdString();
    }
}

TEST(EmbeddedImages, IndexedTablesAsStreamsAndAtTheirLimit)
{
    QByteArray gray256;
    for (int i = 0; i < 256; ++i)
        gray256.append(static_cast<char>(255 - i));
    const auto page = pageWith({
        {"Limit", rgbImage(1, 1, "[/Indexed /DeviceGray 255 <" + gray256.toHex().toStdString() + ">]"),
         repeated({255}, 1), ""},
    });
    ASSERT_TRUE(page);
    auto found = walk(*page);
    ASSERT_TRUE(found.count("Limit") == 1);
    EXPECT_EQ(found["Limit"].image().pixel(0, 0), qRgb(0, 0, 0));

    // A lookup table in a stream of its own.
    fixtures::PageRecipe recipe;
    recipe.resources = [](QPDF& pdf, QPDFObjectHandle resources) {
        QPDFObjectHandle table = QPDFObjectHandle::newStream(&pdf, std::string("\x00\x00\xff\xff\x00\x00", 6));
        QPDFObjectHandle image = QPDFObjectHandle::newStream(&pdf, std::string("\x01", 1));
        image.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
        image.getDict().replaceKey("/Width", QPDFObjectHandle::newInteger(1));
        image.getDict().replaceKey("/Height", QPDFObjectHandle::newInteger(1));
        image.getDict().replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
        QPDFObjectHandle space = QPDFObjectHandle::parse("[/Indexed /DeviceRGB 1 null]");
        space.setArrayItem(3, table);
        image.getDict().replaceKey("/ColorSpace", space);
        QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
        xobjects.replaceKey("/Im", image);
        resources.replaceKey("/XObject", xobjects);
    };
    const auto streamed = SmartPDFDocument::fromData(fixtures::makePdf({recipe}));
    ASSERT_TRUE(streamed);
    auto fromStream = walk(*streamed->page(0));
    ASSERT_TRUE(fromStream.count("Im") == 1);
    EXPECT_EQ(fromStream["Im"].image().pixel(0, 0), qRgb(255, 0, 0));
}

// An ICC profile stream: the number of components decides, the alternate space must agree.
TEST(EmbeddedImages, IccBasedSpaces)
{
    struct Case
    {
        const char* what;
        std::string dictionary;
        bool rebuilt;
    };
    const Case cases[] = {
        {"rgb with alternate", "<< /N 3 /Alternate /DeviceRGB >>", true},
        {"gray without alternate", "<< /N 1 >>", true},
        {"no N", "<< /Alternate /DeviceRGB >>", false},
        {"alternate disagrees", "<< /N 3 /Alternate /DeviceGray >>", false},
        {"N of 2", "<< /N 2 >>", false},
    };
    for (const Case& c : cases) {
        fixtures::PageRecipe recipe;
        recipe.resources = [&](QPDF& pdf, QPDFObjectHandle resources) {
            QPDFObjectHandle profile = QPDFObjectHandle::newStream(&pdf, "not really a profile");
            QPDFObjectHandle keys = QPDFObjectHandle::parse(c.dictionary);
            for (const auto& key : keys.getKeys())
                profile.getDict().replaceKey(key, keys.getKey(key));
            QPDFObjectHandle space = QPDFObjectHandle::parse("[/ICCBased null]");
            space.setArrayItem(1, profile);
            QPDFObjectHandle image = QPDFObjectHandle::newStream(&pdf, std::string("\x00\xff\x00", 3));
            QPDFObjectHandle imageKeys = QPDFObjectHandle::parse(rgbImage(1, 1));
            for (const auto& key : imageKeys.getKeys())
                image.getDict().replaceKey(key, imageKeys.getKey(key));
            image.getDict().replaceKey("/ColorSpace", space);
            QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
            xobjects.replaceKey("/Im", image);
            resources.replaceKey("/XObject", xobjects);
        };
        const auto document = SmartPDFDocument::fromData(fixtures::makePdf({recipe}));
        ASSERT_TRUE(document) << c.what;
        testsupport::LogCapture log;
        auto found = walk(*document->page(0));
        EXPECT_EQ(found.count("Im") == 1, c.rebuilt) << c.what;
        if (!c.rebuilt) {
            EXPECT_TRUE(log.contains(QStringLiteral("Error corruptColorSpace"))) << c.what;
        } else if (std::string(c.what).starts_with("rgb")) {
            EXPECT_EQ(found["Im"].image().pixel(0, 0), qRgb(0, 255, 0));
        }
    }
}

TEST(EmbeddedImages, JpegStreamsComeAsBytesOrImages)
{
    const QByteArray jpeg = jpegBytes(8, 4);
    const auto page = pageWith({
        {"Bare", "<< /Subtype /Image /Width 8 /Height 4 /BitsPerComponent 8 >>", jpeg, "/DCTDecode"},
        {"Rgb", rgbImage(8, 4), jpeg, "/DCTDecode"},
        {"Lab", rgbImage(8, 4, "[/Lab << /WhitePoint [0.95 1 1.09] >>]"), jpeg, "/DCTDecode"},
    });
    ASSERT_TRUE(page);
    auto found = walk(*page);
    ASSERT_EQ(found.size(), 3);
    ASSERT_TRUE(found["Bare"].isData());
    EXPECT_EQ(found["Bare"].data(), jpeg);
    EXPECT_EQ(found["Bare"].pixelArea(), 32);
    ASSERT_FALSE(found["Rgb"].isData());
    EXPECT_EQ(found["Rgb"].image().size(), QSize(8, 4));
    EXPECT_GT(qRed(found["Rgb"].image().pixel(1, 1)), 200);
    ASSERT_TRUE(found["Lab"].isData());
}

TEST(EmbeddedImages, PagesWithoutImagesOrResources)
{
    const auto plain = SmartPDFDocument::fromData(fixtures::textPdf({"no images"}));
    ASSERT_TRUE(plain);
    {
        testsupport::LogCapture log;
        EXPECT_TRUE(plain->page(0)->extractEmbeddedImages().isEmpty());
        EXPECT_EQ(log.count(QStringLiteral("Error")), 0);
    }

    const auto bare = SmartPDFDocument::fromData(fixtures::makePdf({fixtures::PageRecipe{}}, [](QPDF& pdf) {
        QPDFObjectHandle page = pdf.getAllPages().front();
        page.removeKey("/Resources");
    }));
    ASSERT_TRUE(bare);
    testsupport::LogCapture log;
    EXPECT_TRUE(bare->page(0)->extractEmbeddedImages().isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("Error couldNotReadResources"), MuraLog::Warning));

    // Images inside a form are not the page's own.
    fixtures::PageRecipe formSpec;
    formSpec.resources = [](QPDF& pdf, QPDFObjectHandle resources) {
        QPDFObjectHandle image = QPDFObjectHandle::newStream(&pdf, std::string("\x10", 1));
        QPDFObjectHandle keys = QPDFObjectHandle::parse(rgbImage(1, 1, "/DeviceGray"));
        for (const auto& key : keys.getKeys())
            image.getDict().replaceKey(key, keys.getKey(key));
        QPDFObjectHandle form = QPDFObjectHandle::newStream(&pdf, "/Im Do");
        form.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
        form.getDict().replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 1 1]"));
        QPDFObjectHandle formXObjects = QPDFObjectHandle::newDictionary();
        formXObjects.replaceKey("/Im", image);
        QPDFObjectHandle formResources = QPDFObjectHandle::newDictionary();
        formResources.replaceKey("/XObject", formXObjects);
        form.getDict().replaceKey("/Resources", formResources);
        QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
        xobjects.replaceKey("/Fm", form);
        resources.replaceKey("/XObject", xobjects);
    };
    const auto withForm = SmartPDFDocument::fromData(fixtures::makePdf({formSpec}));
    ASSERT_TRUE(withForm);
    EXPECT_TRUE(walk(*withForm->page(0)).empty());
}

TEST(EmbeddedImages, ImagesForCallersCountThreeHundredPixelsAnInch)
{
    const auto scan = imageFromExtracted(ExtractedImage{QImage(3000, 4000, QImage::Format_Grayscale8)});
    ASSERT_TRUE(scan.has_value());
    EXPECT_EQ(scan->size(), QSizeF(720, 960));
    const auto a4 = imageFromExtracted(ExtractedImage{QImage(2480, 3508, QImage::Format_Grayscale8)});
    EXPECT_EQ(a4->size(), QSizeF(595, 841)); // 595.2 and 841.92, truncated
    EXPECT_EQ(imageFromExtracted(ExtractedImage{jpegBytes(30, 20)})->pixels().size(), QSize(30, 20));
    EXPECT_FALSE(imageFromExtracted(ExtractedImage{QByteArray("not an image")}).has_value());

    QImage jpxPixels(24, 12, QImage::Format_RGB32);
    jpxPixels.fill(Qt::gray);
    const QByteArray jpx = smartDataForJPG2000(Image::fromPixels(jpxPixels), 0.8).value();
    const auto page = pageWith({{"Scan", rgbImage(30, 20), repeated({0, 0, 0}, 600), ""},
                                {"Photo", rgbImage(4, 4), jpegBytes(4, 4), "/DCTDecode"},
                                {"Jpx", "<< /Subtype /Image /Width 24 /Height 12 >>", jpx, "/JPXDecode"}});
    ASSERT_TRUE(page);
    const QList<Image> images = page->extractEmbeddedImages();
    ASSERT_EQ(images.size(), 3);
    QList<QSize> sizes;
    for (const Image& image : images)
        sizes.append(image.pixels().size());
    EXPECT_TRUE(sizes.contains(QSize(30, 20)) && sizes.contains(QSize(4, 4)) && sizes.contains(QSize(24, 12)));
}

TEST(EmbeddedImages, NamesUnderAKey)
{
    const QPDFObjectHandle dict = QPDFObjectHandle::parse("<< /One /FlateDecode /Many [/A 3 /B] /Empty [] /Num 4 >>");
    EXPECT_EQ(names(dict, "/One"), QStringList{QStringLiteral("FlateDecode")});
    EXPECT_EQ(names(dict, "/Many"), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(names(dict, "/Empty"), QStringList());
    EXPECT_FALSE(names(dict, "/Num").has_value());
    EXPECT_FALSE(names(dict, "/Missing").has_value());
}

// The scan of a scanned page is its largest image, whatever order the resources list them in.
TEST(EmbeddedImages, LargestImageIsTheScan)
{
    for (const auto& [small, large] : {std::pair{"A", "B"}, std::pair{"B", "A"}}) {
        const auto page = pageWith({{small, rgbImage(1000, 1000, "/DeviceGray"), repeated({0}, 1000 * 1000), ""},
                                    {large, rgbImage(2480, 3508, "/DeviceGray"), repeated({255}, 2480 * 3508), ""}});
        ASSERT_TRUE(page);
        const auto largest = page->largestEmbeddedImage();
        ASSERT_TRUE(largest.ok());
        ASSERT_TRUE(largest->has_value()) << small;
        EXPECT_EQ((*largest)->pixels().size(), QSize(2480, 3508)) << small;
        EXPECT_EQ((*largest)->size(), QSizeF(595, 841)) << small;
    }
    const auto plain = SmartPDFDocument::fromData(fixtures::textPdf({"no images"}));
    const auto none = plain->page(0)->largestEmbeddedImage();
    ASSERT_TRUE(none.ok());
    EXPECT_FALSE(none->has_value());
}
