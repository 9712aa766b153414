// The scanner window over the backends' virtual devices: its defaults, the device list, the hand-over
// of scanned pages as PNG data and closing during a scan.
#include "window/MuraScanDelegate.h"
#include "window/MuraScanViewController.h"
#include "window/ScanDevicePane.h"
#include "window/ScannerWindowController.h"

#include "import/scanner/SaneScanner.h"

#include "foundation/UserDefaults.h"

#include "support/MainLoop.h"
#include "support/SaneTestDevices.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Keeps every delivery in order, so a test can check both how many pages arrived and what the last
// one holds.
class RecordingDelegate : public MuraScanDelegate
{
public:
    void handleScanData(const QByteArray& png) override { received << png; }
    QList<QByteArray> received;
};

// Encodes in memory, so a test can feed the view bytes of a chosen format without a file.
QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return data;
}

bool isPng(const QByteArray& data)
{
    // Compares the eight signature bytes that open every PNG stream. The hex escape ends before
    // the P, which is not a hex digit, so the literal reads as intended.
    return data.startsWith("\x89PNG\r\n\x1a\n");
}

// Gives each test a new window over virtual devices with a recording delegate. Device listing,
// opening and scanning finish through the event loop, so the helpers pump it until a signal or a
// state shows the result.
class ScannerWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body but not TearDown, where resetting an empty
        // window pointer does nothing.
        ASSERT_TRUE(devices.isValid());
        // Set before the window is built, so each test starts in the in-memory mode even if an
        // earlier one stopped before putting the setting back.
        UserDefaults::standard().setValue(QStringLiteral("ScannerShowFileType"), false);
        window = std::make_unique<ScannerWindowController>();
        window->setDelegate(&delegate);
    }

    // The window was given a pointer to the delegate, so it is destroyed while the delegate and
    // the devices still exist.
    void TearDown() override { window.reset(); }

    // Usable only between SetUp and TearDown, since it dereferences the window.
    MuraScanViewController& view() const { return *window->scanViewController(); }

    // Shows the window and opens the device in its pane.
    bool showAndSelect(const QString& name)
    {
        window->show();
        // The list fills some time after show(); selecting a device before that would find no
        // entry.
        if (!testsupport::pumpUntil([&] { return view().deviceList()->count() > 0; }))
            return false;
        bool shown = false;
        // Connected before the selection so that a signal sent at once is not missed. The lambda
        // refers to a local variable, hence the disconnect before returning.
        const auto connection = QObject::connect(&view(), &MuraScanViewController::optionsShown, [&] { shown = true; });
        view().selectDevice(name);
        const bool opened = testsupport::pumpUntil([&] { return shown; });
        QObject::disconnect(connection);
        // Options being shown is not enough: the selection must also be the device asked for.
        return opened && view().selectedDevice() == name;
    }

    // Returns true once the view has stopped being busy. That says nothing about whether a page
    // came, so callers check the delegate as well.
    bool scanAndWait(ScanDevicePane* pane)
    {
        bool done = false;
        const auto connection =
            QObject::connect(&view(), &MuraScanViewController::busyChanged, [&](bool busy) { done = !busy; });
        pane->scanButton()->click();
        const bool ended = testsupport::pumpUntil([&] { return done; });
        QObject::disconnect(connection);
        return ended;
    }

    // Members are destroyed in reverse order, so the window declared last goes before the delegate
    // and devices it uses.
    testsupport::SaneTestDevices devices;
    RecordingDelegate delegate;
    std::unique_ptr<ScannerWindowController> window;
};

} // namespace

// The first use writes 300 dpi and 8 bits once; what the user chose later stays, while the camera
// keys are written again at every first use.
TEST(ScannerDefaultsTest, TheFirstUseGroupIsWrittenOnceTheCameraKeysEveryTime)
{
    QTemporaryDir folder;
    // Backed by a new ini file in a temporary folder, so the first call finds no keys and the
    // user's own settings stay untouched.
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.ini")));
    MuraScanViewController::initializeDefaults(defaults);
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("ScannerSetup3")));
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("IK_ScanResolution")), 300);
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("IK_ScanBitDepth")), 8);
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("IK_ScannerDocumentType")), 1);
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("IK_Camera_selectedTag")), 1000);

    // Two keys of each sort are changed. The second call must keep 600 and 16 but put the camera
    // keys back, from 5 to 2 and from 1 to 0.
    defaults.setValue(QStringLiteral("IK_ScanResolution"), 600);
    defaults.setValue(QStringLiteral("IK_ScanBitDepth"), 16);
    defaults.setValue(QStringLiteral("IK_Camera_selectedPathType"), 5);
    defaults.setValue(QStringLiteral("IK_Camera_preferPostPocessingApp"), 1);
    MuraScanViewController::initializeDefaults(defaults);
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("IK_ScanResolution")), 600);
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("IK_ScanBitDepth")), 16);
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("IK_Camera_selectedPathType")), 2);
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("IK_Camera_preferPostPocessingApp")), 0);
}

TEST_F(ScannerWindowTest, EveryResultCountsAndImagesGoToTheDelegateAsPng)
{
    QImage page(40, 30, QImage::Format_RGB32);
    page.fill(Qt::red);
    // Empty data and bytes that are no image each count as a page, giving 2, yet neither reaches
    // the delegate.
    view().handleScanData({});
    view().handleScanData("no image at all");
    EXPECT_EQ(view().pageCount(), 2);
    EXPECT_TRUE(delegate.received.isEmpty());

    // JPEG goes in and PNG comes out, so the view must decode and encode again. The size check
    // shows that the picture keeps its 40 by 30 pixels.
    view().handleScanData(encoded(page, "JPEG"));
    EXPECT_EQ(view().pageCount(), 3);
    ASSERT_EQ(delegate.received.size(), 1);
    EXPECT_TRUE(isPng(delegate.received.first()));
    EXPECT_EQ(QImage::fromData(delegate.received.first()).size(), QSize(40, 30));

    // A result delivered as a file: the same hand-over, and the file is gone afterwards.
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("scan.jpg"));
    ASSERT_TRUE(page.save(file, "JPEG"));
    view().scannerDidScan(file, {}, {});
    EXPECT_EQ(delegate.received.size(), 2);
    EXPECT_TRUE(isPng(delegate.received.last()));
    EXPECT_FALSE(QFile::exists(file));
    // Neither data nor a file: counted, nothing handed over.
    view().scannerDidScan({}, {}, QStringLiteral("the device said no"));
    // Three results came as data, one as a file and one as an error, which makes 5. Only the JPEG
    // data and the file held an image, so the delegate still has 2.
    EXPECT_EQ(view().pageCount(), 5);
    EXPECT_EQ(delegate.received.size(), 2);
}

TEST_F(ScannerWindowTest, ADeviceThatGoesAwayLeavesTheListAndEmptiesItsPane)
{
    ASSERT_TRUE(showAndSelect(QStringLiteral("test:1")));
    EXPECT_EQ(view().shownPane(), MuraScanViewController::Pane::Scanner);
    // Works on a copy of the current list: taking out the selected device and adding another
    // leaves the number of entries equal to before.
    QList<ScanDevice> now = view().devices();
    const qsizetype before = now.size();
    now.erase(
        std::remove_if(now.begin(), now.end(), [](const ScanDevice& d) { return d.name == QLatin1String("test:1"); }),
        now.end());
    now.append({QStringLiteral("nocamera:usb"), QStringLiteral("Maker"), QStringLiteral("Camera"),
                QStringLiteral("still camera")});
    // Replaces the whole list. The selected name is no longer in it, so the selection is cleared
    // and the default pane returns.
    view().setDevices(now);
    EXPECT_EQ(view().deviceList()->count(), before);
    EXPECT_EQ(view().devices().last().name, QStringLiteral("nocamera:usb"));
    EXPECT_TRUE(view().selectedDevice().isEmpty());
    EXPECT_EQ(view().shownPane(), MuraScanViewController::Pane::Default);
    // A camera gets the camera pane.
    view().selectDevice(QStringLiteral("nocamera:usb"));
    EXPECT_EQ(view().shownPane(), MuraScanViewController::Pane::Camera);
}

TEST_F(ScannerWindowTest, AScanHandsEachPageOverInMemoryOrThroughAFile)
{
    ASSERT_TRUE(showAndSelect(QStringLiteral("test:0")));
    // The first scan of an account is at 300 dpi.
    auto* resolution = view().scannerPane()->editor(QStringLiteral("resolution"));
    ASSERT_TRUE(resolution);
    EXPECT_EQ(view().scanner().isScanning(), false);
    ASSERT_TRUE(scanAndWait(view().scannerPane()));
    ASSERT_EQ(delegate.received.size(), 1);
    EXPECT_TRUE(isPng(delegate.received.first()));
    const QImage page = QImage::fromData(delegate.received.first());
    // 80 mm is 80 / 25.4 inches, and times 300 that is 944.88 pixels, which ends up as 944 whole
    // pixels.
    EXPECT_EQ(page.width(), 944); // 80 mm at 300 dpi
    EXPECT_EQ(view().pageCount(), 1);

    // In the file mode the page is written into the chosen folder, read back and removed.
    window->hide();
    UserDefaults::standard().setValue(QStringLiteral("ScannerShowFileType"), true);
    QTemporaryDir folder;
    view().scannerPane()->setFolder(folder.path());
    window->show();
    ASSERT_TRUE(scanAndWait(view().scannerPane()));
    EXPECT_EQ(delegate.received.size(), 2);
    EXPECT_TRUE(isPng(delegate.received.last()));
    // The delegate has the page and the folder is empty, so the file was removed after it had been
    // read.
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
    // The standard defaults are shared by the whole process, so the mode is put back for whatever
    // runs next.
    UserDefaults::standard().setValue(QStringLiteral("ScannerShowFileType"), false);
}

TEST_F(ScannerWindowTest, ClosingDuringAScanAsksAndStopsTheScanOnlyWhenTheUserAgrees)
{
    ASSERT_TRUE(showAndSelect(QStringLiteral("test:0")));
    SaneScanner& scanner = view().scanner();
    // Settings queued before the scan keep the backends' thread busy while the window is closed.
    for (const char* mode : {"Color", "Gray", "Color", "Gray"})
        scanner.setOption(QStringLiteral("mode"), QString::fromLatin1(mode));
    int asked = 0;
    bool answer = false;
    // Stands in for the question to the user, so no dialog blocks the test. It reads answer by
    // reference, which lets the later assignment change the reply without installing it again.
    window->askInterrupt = [&](QWidget*) {
        ++asked;
        return answer;
    };
    bool finished = false;
    QObject::connect(&view(), &MuraScanViewController::busyChanged, [&](bool busy) { finished = !busy; });
    view().scannerPane()->scanButton()->click();
    // No events are pumped between the click and the first close, so busy must already be set when
    // the click returns.
    ASSERT_TRUE(view().busy());

    // close() returns false when the window refuses the close event. A "no" must leave both the
    // window and the scan as they were.
    EXPECT_FALSE(window->close());
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(view().busy());

    answer = true;
    EXPECT_TRUE(window->close());
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(window->isVisible());
    // Closing only asks the scan to stop. The window is hidden at once, while the end of the scan
    // arrives later through the event loop.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return finished; }));
    // A stopped scan hands over nothing, not even a partial page.
    EXPECT_TRUE(delegate.received.isEmpty());

    // Not busy: no question.
    window->show();
    EXPECT_TRUE(window->close());
    EXPECT_EQ(asked, 2);
}

// Closed and opened again, the window still finds the devices and still hands scans over.
TEST_F(ScannerWindowTest, AReopenedWindowStillBrowsesAndDelivers)
{
    ASSERT_TRUE(showAndSelect(QStringLiteral("test:0")));
    window->close();
    // Empties the list by hand, so entries seen after show() can only come from a new search for
    // devices.
    view().setDevices({});
    EXPECT_EQ(view().deviceList()->count(), 0);
    window->show();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return view().deviceList()->count() > 0; }));
    // The window is already visible here, so this mainly switches to the other device and waits
    // for its options.
    ASSERT_TRUE(showAndSelect(QStringLiteral("test:1")));
    ASSERT_TRUE(scanAndWait(view().scannerPane()));
    EXPECT_EQ(delegate.received.size(), 1);
}

TEST_F(ScannerWindowTest, Screenshot)
{
    ASSERT_TRUE(showAndSelect(QStringLiteral("test:0")));
    window->resize(1000, 640);
    // Both options are set ahead of the preview, so the picture is taken with them.
    view().scanner().setOption(QStringLiteral("test-picture"), QStringLiteral("Color pattern"));
    view().scanner().setOption(QStringLiteral("mode"), QStringLiteral("Color"));
    bool shown = false;
    // A preview reports through busyChanged as a scan does, so the same signal marks its end.
    QObject::connect(&view(), &MuraScanViewController::busyChanged, [&](bool busy) { shown = !busy; });
    view().scannerPane()->previewButton()->click();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return shown; }));
    // Pictures are written beside the test program. mkpath also succeeds when the folder is
    // already there.
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    // The settings the device reports are on screen.
    QWidget* mode = view().scannerPane()->editor(QStringLiteral("mode"));
    ASSERT_TRUE(mode);
    EXPECT_TRUE(mode->isVisible());
    ASSERT_TRUE(window->grab().save(folder + QStringLiteral("/scanner-window.png")));
}
