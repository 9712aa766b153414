// The scanner backends on their own thread, driven with the backends' virtual devices.
#include "import/scanner/SaneScanner.h"

#include "support/MainLoop.h"
#include "support/SaneTestDevices.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <optional>

namespace {

class SaneScannerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(devices.isValid());
        scanner = std::make_unique<SaneScanner>();
        QObject::connect(scanner.get(), &SaneScanner::pageScanned,
                         [this](const QImage& page, bool preview) { (preview ? previews : pages).append(page); });
        QObject::connect(scanner.get(), &SaneScanner::scanFinished,
                         [this](ScanOutcome outcome, const QString& message) {
                             finished = outcome;
                             finishMessage = message;
                         });
        QObject::connect(scanner.get(), &SaneScanner::optionsChanged,
                         [this](const QList<ScanOption>& changed) { options = changed; });
    }

    void TearDown() override { scanner.reset(); }

    // Opens the device and waits for its settings.
    bool open(const QString& name, const QVariantMap& initial = {})
    {
        std::optional<QString> error;
        const auto connection = QObject::connect(scanner.get(), &SaneScanner::deviceOpened,
                                                 [&](const QString&, const QList<ScanOption>& read, const QString& e) {
                                                     options = read;
                                                     error = e;
                                                 });
        scanner->openDevice(name, initial);
        const bool answered = testsupport::pumpUntil([&] { return error.has_value(); });
        QObject::disconnect(connection);
        return answered && error->isEmpty();
    }

    bool set(const QString& name, const QVariant& value)
    {
        bool changed = false;
        bool failed = false;
        const auto connection = QObject::connect(scanner.get(), &SaneScanner::optionsChanged,
                                                 [&](const QList<ScanOption>&) { changed = true; });
        const auto failure = QObject::connect(scanner.get(), &SaneScanner::optionFailed,
                                              [&](const QString&, const QString&) { failed = true; });
        scanner->setOption(name, value);
        const bool answered = testsupport::pumpUntil([&] { return changed; });
        QObject::disconnect(connection);
        QObject::disconnect(failure);
        return answered && !failed;
    }

    bool scan(bool preview = false)
    {
        finished.reset();
        scanner->scan(preview);
        return testsupport::pumpUntil([&] { return finished.has_value(); });
    }

    ScanOption option(const QString& name) const
    {
        for (const ScanOption& known : options)
            if (known.name == name)
                return known;
        return {};
    }

    testsupport::SaneTestDevices devices;
    std::unique_ptr<SaneScanner> scanner;
    QList<ScanOption> options;
    QList<QImage> pages;
    QList<QImage> previews;
    std::optional<ScanOutcome> finished;
    QString finishMessage;
};

} // namespace

TEST_F(SaneScannerTest, TheBackendsDevicesAreListedAndOpenWithTheSettingsAsked)
{
    QList<ScanDevice> listed;
    QObject::connect(scanner.get(), &SaneScanner::devicesListed,
                     [&](const QList<ScanDevice>& found) { listed = found; });
    scanner->listDevices();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !listed.isEmpty(); }));
    QStringList names;
    for (const ScanDevice& device : listed)
        names << device.name;
    EXPECT_TRUE(names.contains(QStringLiteral("test:0"))) << names.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("test:1")));
    EXPECT_FALSE(listed.first().isCamera());

    // 300 dpi and 8 bits are what a first scan asks for; a value the device does not have is left.
    ASSERT_TRUE(open(
        QStringLiteral("test:0"),
        {{QStringLiteral("resolution"), 300}, {QStringLiteral("depth"), 8}, {QStringLiteral("no-such-setting"), 1}}));
    EXPECT_EQ(option(QStringLiteral("resolution")).value.toDouble(), 300);
    EXPECT_EQ(option(QStringLiteral("depth")).value.toDouble(), 8);
    const ScanOption mode = option(QStringLiteral("mode"));
    EXPECT_TRUE(mode.isOffered());
    EXPECT_EQ(mode.strings, (QStringList{QStringLiteral("Gray"), QStringLiteral("Color")}));
    // Lists of values (gamma tables) are not offered as one setting.
    EXPECT_FALSE(option(QStringLiteral("gamma-table")).isOffered());

    // A resolution between the allowed steps is taken as the nearest one.
    ASSERT_TRUE(set(QStringLiteral("resolution"), 150.4));
    EXPECT_EQ(option(QStringLiteral("resolution")).value.toDouble(), 150);

    QString failed;
    QObject::connect(scanner.get(), &SaneScanner::optionFailed,
                     [&](const QString& name, const QString&) { failed = name; });
    scanner->setOption(QStringLiteral("no-such-setting"), 1);
    EXPECT_TRUE(testsupport::pumpUntil([&] { return !failed.isEmpty(); }));
}

TEST_F(SaneScannerTest, ADeviceThatIsNotThereDoesNotOpen)
{
    EXPECT_FALSE(open(QStringLiteral("nothing:7")));
    EXPECT_TRUE(scan());
    EXPECT_EQ(finished, ScanOutcome::failed);
    EXPECT_TRUE(pages.isEmpty());
}

// Every kind of page: grey and colour, 1, 8 and 16 bits, colour in three passes. The image-file
// reader sends what needs no more than 8 bits; the frontend tester the 16-bit pages. The tester
// hands each page over through a reader thread that it stops when the page ends, which now and
// then leaves a lock of the C library held under the sanitizers and hangs the next scan, so its
// pages here are the ones nothing else can send.
TEST_F(SaneScannerTest, PagesOfEveryModeAndDepth)
{
    struct Case
    {
        QImage::Format written;
        bool threePass;
        QImage::Format format;
    };
    const Case files[] = {
        {QImage::Format_Grayscale8, false, QImage::Format_Grayscale8},
        {QImage::Format_Mono, false, QImage::Format_Mono},
        {QImage::Format_RGB888, false, QImage::Format_RGB888},
        {QImage::Format_RGB888, true, QImage::Format_RGB888},
    };
    QImage picture(120, 80, QImage::Format_RGB888);
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        painter.fillRect(0, 0, 60, 80, Qt::black);
        painter.fillRect(100, 60, 20, 20, Qt::red); // a colour page stays one
    }
    ASSERT_TRUE(open(QStringLiteral("pnm:0")));
    for (const Case& c : files) {
        const QString file = devices.writePnm(QStringLiteral("mode.pnm"), picture.convertToFormat(c.written));
        ASSERT_FALSE(file.isEmpty());
        ASSERT_TRUE(set(QStringLiteral("filename"), file));
        ASSERT_TRUE(set(QStringLiteral("three-pass"), c.threePass));
        pages.clear();
        ASSERT_TRUE(scan());
        EXPECT_EQ(finished, ScanOutcome::done) << c.format << ": " << finishMessage.toStdString();
        ASSERT_EQ(pages.size(), 1) << c.format;
        EXPECT_EQ(pages.first().size(), QSize(120, 80)) << c.format;
        EXPECT_EQ(pages.first().format(), c.format) << c.format << c.threePass;
        EXPECT_EQ(pages.first().pixel(10, 10) & 0xffffff, 0u) << c.format << c.threePass;
        EXPECT_EQ(pages.first().pixel(100, 10) & 0xffffff, 0xffffffu) << c.format << c.threePass;
    }

    ASSERT_TRUE(open(QStringLiteral("test:0"), {{QStringLiteral("resolution"), 100}}));
    ASSERT_TRUE(set(QStringLiteral("test-picture"), QStringLiteral("Color pattern")));
    ASSERT_TRUE(set(QStringLiteral("depth"), 16));
    for (const auto& [mode, format] :
         {std::pair{"Gray", QImage::Format_Grayscale16}, {"Color", QImage::Format_RGBX64}}) {
        ASSERT_TRUE(set(QStringLiteral("mode"), QString::fromLatin1(mode))) << mode;
        pages.clear();
        ASSERT_TRUE(scan());
        EXPECT_EQ(finished, ScanOutcome::done) << mode << ": " << finishMessage.toStdString();
        ASSERT_EQ(pages.size(), 1) << mode;
        // The default area is 80 x 100 mm: at 100 dpi 314 pixels by 393 lines.
        EXPECT_EQ(pages.first().size(), QSize(314, 393)) << mode;
        EXPECT_EQ(pages.first().format(), format) << mode;
        EXPECT_EQ(pages.first().dotsPerMeterX(), 3937) << mode;
    }
}

TEST_F(SaneScannerTest, TheFeederGivesEveryPageItHoldsAndAFlatbedOne)
{
    ASSERT_TRUE(open(QStringLiteral("test:0"), {{QStringLiteral("resolution"), 50}}));
    // The tester's feeder holds ten pages.
    ASSERT_TRUE(set(QStringLiteral("source"), QStringLiteral("Automatic Document Feeder")));
    ASSERT_TRUE(scan());
    EXPECT_EQ(finished, ScanOutcome::done) << finishMessage.toStdString();
    EXPECT_EQ(pages.size(), 10);
    pages.clear();
    // A flatbed gives one page a scan.
    ASSERT_TRUE(set(QStringLiteral("source"), QStringLiteral("Flatbed")));
    ASSERT_TRUE(scan());
    EXPECT_EQ(finished, ScanOutcome::done);
    EXPECT_EQ(pages.size(), 1);
}

TEST_F(SaneScannerTest, APreviewIsOnePageAtLowResolutionAndLeavesTheSettings)
{
    ASSERT_TRUE(open(QStringLiteral("test:0"), {{QStringLiteral("resolution"), 300}}));
    ASSERT_TRUE(set(QStringLiteral("source"), QStringLiteral("Automatic Document Feeder")));
    ASSERT_TRUE(scan(true));
    EXPECT_EQ(finished, ScanOutcome::done);
    EXPECT_TRUE(pages.isEmpty());
    ASSERT_EQ(previews.size(), 1);
    EXPECT_EQ(previews.first().width(), 236); // 80 mm at 75 dpi
    EXPECT_EQ(option(QStringLiteral("resolution")).value.toDouble(), 300);
}

TEST_F(SaneScannerTest, ErrorsOfTheDeviceAndCancellingEndTheScan)
{
    // The image-file reader reads on the calling thread and can report a jammed feeder.
    QImage blank(20, 20, QImage::Format_RGB888);
    blank.fill(Qt::white);
    const QString file = devices.writePnm(QStringLiteral("blank.ppm"), blank);
    ASSERT_TRUE(open(QStringLiteral("pnm:0")));
    ASSERT_TRUE(set(QStringLiteral("filename"), file));
    ASSERT_TRUE(set(QStringLiteral("status-jammed"), true));
    ASSERT_TRUE(scan());
    EXPECT_EQ(finished, ScanOutcome::failed);
    EXPECT_FALSE(finishMessage.isEmpty());
    EXPECT_TRUE(pages.isEmpty());
    // The reader keeps its settings for the process: the next opening must not find it jammed.
    ASSERT_TRUE(set(QStringLiteral("status"), true));

    ASSERT_TRUE(open(QStringLiteral("test:0"), {{QStringLiteral("resolution"), 50}}));

    // Stopped as soon as it was asked for: the settings queued before it keep the backends' thread
    // busy meanwhile, so the device does not even start.
    finished.reset();
    for (const char* mode : {"Color", "Gray", "Color"})
        scanner->setOption(QStringLiteral("mode"), QString::fromLatin1(mode));
    scanner->scan();
    EXPECT_TRUE(scanner->isScanning());
    scanner->cancel();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return finished.has_value(); }));
    EXPECT_EQ(finished, ScanOutcome::cancelled);
    EXPECT_FALSE(scanner->isScanning());
    EXPECT_TRUE(pages.isEmpty());
}

// The image-file reader scans a file: its page is the file's picture.
TEST_F(SaneScannerTest, TheImageFileReaderScansTheFileItIsGiven)
{
    QImage page(120, 80, QImage::Format_RGB888);
    page.fill(Qt::white);
    QPainter(&page).fillRect(0, 0, 60, 80, Qt::black);
    const QString file = devices.writePnm(QStringLiteral("page.ppm"), page);
    ASSERT_FALSE(file.isEmpty());
    ASSERT_TRUE(open(QStringLiteral("pnm:0")));
    ASSERT_TRUE(set(QStringLiteral("filename"), file));
    ASSERT_TRUE(scan());
    EXPECT_EQ(finished, ScanOutcome::done) << finishMessage.toStdString();
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(pages.first().size(), QSize(120, 80));
    EXPECT_EQ(pages.first().pixel(10, 10) & 0xffffff, 0u);
    EXPECT_EQ(pages.first().pixel(100, 10) & 0xffffff, 0xffffffu);
}
