// Pages scanned through the scanner window become documents of the open library, with the text
// recognised on them; the scanner's menu items and modes.
#include "app/AppServices.h"
#include "app/CommandLine.h"
#include "app/MainWindow.h"
#include "app/QYAppDelegate.h"

#include "window/MuraScanViewController.h"
#include "window/ScanDevicePane.h"
#include "window/ScannerWindowController.h"

#include "import/scanner/SaneScanner.h"

#include "library/NewLibraryCreator.h"
#include "library/QYTabrinoLibrary.h"

#include "model/DocumentSchema.h"

#include "store/Predicate.h"

#include "foundation/Localization.h"
#include "foundation/UserDefaults.h"

#include "import/ScanImages.h"
#include "support/MainLoop.h"
#include "support/SaneTestDevices.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class ScannerImportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* key : {"QYPrefLastOpenDocumentURL", "RecentLibraries"})
            UserDefaults::standard().removeObject(QString::fromLatin1(key));
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(devices.isValid());
    }

    struct Launched
    {
        QYAppDelegate delegate;
        AppServices services{delegate, delegate, QStringLiteral(PAPYRANT_BINARY_DIR "/resources/scripts")};
        explicit Launched(const QString& library)
        {
            CommandLine line;
            line.library = library;
            delegate.applicationWillFinishLaunching();
            delegate.applicationDidFinishLaunching(line);
        }
    };

    QString makeLibrary()
    {
        const QString package = folder.filePath(QStringLiteral("Books.papyrant"));
        StateCreate state;
        state.currency = QStringLiteral("EUR");
        EXPECT_TRUE(NewLibraryCreator::createNewLibrary(package, state));
        return package;
    }

    // A printed page with two lines of large text, as the image-file reader's file.
    QString page(const QString& name, const QString& first, const QString& second)
    {
        QImage image = scanimages::blankPage();
        scanimages::drawLine(image, first, 72, 150, {}, 28);
        scanimages::drawLine(image, second, 72, 200, {}, 28);
        return devices.writePnm(name, image);
    }

    static bool selectDevice(MuraScanViewController& view, const QString& name)
    {
        if (!testsupport::pumpUntil([&] { return !view.devices().isEmpty(); }))
            return false;
        bool shown = false;
        const auto connection = QObject::connect(&view, &MuraScanViewController::optionsShown, [&] { shown = true; });
        view.selectDevice(name);
        const bool opened = testsupport::pumpUntil([&] { return shown; });
        QObject::disconnect(connection);
        return opened;
    }

    // Types the file into the reader's setting, as a user would, and presses Scan.
    static bool scanFile(MuraScanViewController& view, const QString& file)
    {
        auto* line = qobject_cast<QLineEdit*>(view.scannerPane()->editor(QStringLiteral("filename")));
        if (!line)
            return false;
        bool changed = false;
        auto connection = QObject::connect(&view, &MuraScanViewController::optionsShown, [&] { changed = true; });
        line->setText(file);
        line->setModified(true);
        emit line->editingFinished();
        const bool set = testsupport::pumpUntil([&] { return changed; });
        QObject::disconnect(connection);
        bool done = false;
        connection = QObject::connect(&view, &MuraScanViewController::busyChanged, [&](bool busy) { done = !busy; });
        view.scannerPane()->scanButton()->click();
        const bool scanned = testsupport::pumpUntil([&] { return done; });
        QObject::disconnect(connection);
        return set && scanned;
    }

    static QAction* menuItem(QMenuBar* bar, const QString& text)
    {
        for (QAction* menu : bar->actions())
            if (menu->menu())
                for (QAction* item : menu->menu()->actions())
                    if (item->text() == text)
                        return item;
        return nullptr;
    }

    QTemporaryDir folder;
    testsupport::SaneTestDevices devices;
};

} // namespace

TEST_F(ScannerImportTest, TwoScannedPagesBecomeDocumentsWithTheirRecognisedText)
{
    const QString first = page(QStringLiteral("first.pgm"), QStringLiteral("Rechnung Nummer 4711"),
                               QStringLiteral("Gesamtbetrag 118,00 EUR"));
    const QString second = page(QStringLiteral("second.pgm"), QStringLiteral("Lieferschein Nummer 0815"),
                                QStringLiteral("Holzkiste aus Eiche"));
    ASSERT_FALSE(first.isEmpty());
    Launched app(makeLibrary());
    auto library = app.delegate.documentController().currentDocument();
    ASSERT_TRUE(library);

    // The File menu's item opens the scanner window.
    MainWindow* window = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* main = qobject_cast<MainWindow*>(widget); main && main->isVisible())
            window = main;
    ASSERT_TRUE(window);
    QAction* item = menuItem(window->menuBar(), lc(QStringLiteral("menu.importFromScanner")));
    ASSERT_TRUE(item);
    item->trigger();
    ScannerWindowController* scanner = app.delegate.scannerWindowController();
    ASSERT_TRUE(scanner);
    EXPECT_TRUE(scanner->isVisible());
    MuraScanViewController& view = *scanner->scanViewController();

    ASSERT_TRUE(selectDevice(view, QStringLiteral("pnm:0")));
    ASSERT_TRUE(scanFile(view, first));
    ASSERT_TRUE(scanFile(view, second));
    EXPECT_EQ(view.pageCount(), 2);

    const auto imported = [&] {
        return library->moc()->zqFetch(QStringLiteral("DocumentSchema"),
                                       Predicate::parse(QStringLiteral("busy == FALSE")));
    };
    ASSERT_TRUE(testsupport::pumpUntil([&] { return imported().size() == 2; }));
    QStringList texts;
    for (ManagedObject* document : imported())
        texts << document->value(QStringLiteral("content")).toString();
    texts.sort();
    ASSERT_EQ(texts.size(), 2);
    const QString all = texts.join(QLatin1Char('\n'));
    for (const char* word : {"Rechnung", "4711", "Lieferschein", "0815", "Eiche"})
        EXPECT_TRUE(all.contains(QLatin1String(word))) << word << " in " << all.toStdString();
    // Each page is its own document.
    EXPECT_NE(texts.first().contains(QLatin1String("4711")), texts.last().contains(QLatin1String("4711")));

    const QString shots = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(shots);
    scanner->resize(1000, 640);
    EXPECT_TRUE(scanner->grab().save(shots + QStringLiteral("/scanner-window-image-reader.png")));
}

// The frontend tester's pages are patterns, not print: they become documents too, and the text
// recognition finds no words on them.
TEST_F(ScannerImportTest, PatternPagesOfTheTesterBecomeDocumentsWithoutText)
{
    Launched app(makeLibrary());
    auto library = app.delegate.documentController().currentDocument();
    ASSERT_TRUE(library);
    app.delegate.doImportFromScanner();
    MuraScanViewController& view = *app.delegate.scannerWindowController()->scanViewController();
    ASSERT_TRUE(selectDevice(view, QStringLiteral("test:0")));
    view.scanner().setOption(QStringLiteral("test-picture"), QStringLiteral("Grid"));
    view.scanner().setOption(QStringLiteral("resolution"), 100);
    bool done = false;
    QObject::connect(&view, &MuraScanViewController::busyChanged, [&](bool busy) { done = !busy; });
    view.scannerPane()->scanButton()->click();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return done; }));
    const auto imported = [&] {
        return library->moc()->zqFetch(QStringLiteral("DocumentSchema"),
                                       Predicate::parse(QStringLiteral("busy == FALSE")));
    };
    ASSERT_TRUE(testsupport::pumpUntil([&] { return imported().size() == 1; }));
    EXPECT_TRUE(imported().first()->value(QStringLiteral("content")).toString().trimmed().isEmpty())
        << imported().first()->value(QStringLiteral("content")).toString().toStdString();
}

TEST_F(ScannerImportTest, TheOtherModeReplacesTheWindowAndWithoutALibraryScansAreDropped)
{
    QYAppDelegate delegate;
    delegate.doImportFromScanner();
    ScannerWindowController* plain = delegate.scannerWindowController();
    ASSERT_TRUE(plain);
    EXPECT_FALSE(UserDefaults::standard().boolForKey(QStringLiteral("ScannerShowFileType")));
    // The same mode again keeps the window.
    delegate.doImportFromScanner();
    EXPECT_EQ(delegate.scannerWindowController(), plain);
    delegate.doImportFromScannerWithFileMode();
    EXPECT_TRUE(UserDefaults::standard().boolForKey(QStringLiteral("ScannerShowFileType")));
    ASSERT_TRUE(delegate.scannerWindowController());
    EXPECT_TRUE(delegate.scannerWindowController()->isVisible());
    EXPECT_EQ(delegate.scannerWindowController()->delegate(), &delegate);
    // No library: the page goes nowhere, and nothing breaks.
    delegate.handleScanData(QByteArray("\x89PNG\r\n\x1a\n", 8));
    UserDefaults::standard().setValue(QStringLiteral("ScannerShowFileType"), false);
}
