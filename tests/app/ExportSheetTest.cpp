// The export sheet as the user meets it: opened from the library window's list on the documents
// chosen there, run off the main thread, its choices kept in the library for the next time.
#include "app/AppServices.h"
#include "app/CommandLine.h"
#include "app/LibrarySession.h"
#include "app/MainWindow.h"
#include "app/QYAppDelegate.h"

#include "detail/PaymentPane.h"

#include "export/QYColumnsConfigViewController.h"
#include "export/QYExport.h"
#include "export/QYExportController.h"

#include "kit/DarkPalette.h"

#include "window/DocumentListModel.h"

#include "library/NewLibraryCreator.h"
#include "library/QYTabrinoLibrary.h"

#include "model/AttributeKeys.h"
#include "model/DocumentSchema.h"

#include "foundation/ErrorAlert.h"
#include "foundation/Localization.h"
#include "foundation/ScopedService.h"
#include "foundation/UserDefaults.h"

#include "support/Gate.h"
#include "support/MainLoop.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QStyleFactory>
#include <QTemporaryDir>

#include <zip.h>

#include <gtest/gtest.h>

namespace {

// Runs the real application objects in one process and exports through the library window, the
// sheet and the progress window. The fixture makes a new library in a temporary folder, Launched
// starts the delegate, and the tests create documents, save them and then pump the event loop
// until the window or the exporter reaches the awaited state. Save location, step watcher and end
// listener are set on the exporter before the export button is clicked, since the work then goes
// on beside the test. RecordingAlerts and Ended hold the outcome in memory, while readZip and the
// folder listing check what reached the disk.
class RecordingAlerts : public ErrorAlertPresenter
{
public:
    void showErrorAlert(const UserError& error) override { messages << error.message; }
    QStringList messages;
};

// The ends of the module's exports, as it tells them.
struct Ended
{
    // The connection lasts as long as the exporter, and the lambda writes through this, so no
    // export may end after this object is gone. A copy would not be filled in, which is why the
    // tests keep one shared instance and read it by reference.
    explicit Ended(QYExport* exporter)
    {
        QObject::connect(exporter, &QYExport::exportFinished, exporter, [this](const ExportResult& r) {
            ++count;
            result = r;
        });
    }
    int count = 0;
    ExportResult result;
};

// The names in a ZIP archive and the text of one of its entries.
struct ZipContent
{
    QStringList names;
    QByteArray csv;
};

// An archive that cannot be opened gives empty content, and one without a Tabrino.csv leaves csv
// empty, so the caller's comparisons fail instead of the reader. Names keep the order of the
// archive.
ZipContent readZip(const QString& path)
{
    ZipContent content;
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return content;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        const QString name = QString::fromUtf8(zip_get_name(archive, i, 0));
        content.names << name;
        zip_stat_t stat;
        // The name is compared first, so stat is filled for the CSV entry alone, and its size is
        // read after zip_stat_index has succeeded.
        if (name == QLatin1String("Tabrino.csv") && zip_stat_index(archive, i, 0, &stat) == 0) {
            zip_file_t* file = zip_fopen_index(archive, i, 0);
            // zip_fread writes into memory the caller provides, so the array first gets the
            // entry's uncompressed size.
            content.csv.resize(qsizetype(stat.size));
            zip_fread(file, content.csv.data(), stat.size);
            zip_fclose(file);
        }
    }
    // The pointers from zip_get_name belong to the archive; the names were copied into QStrings
    // before it closes.
    zip_close(archive);
    return content;
}

class ExportSheetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The defaults are shared by the whole process, so values an earlier test left under these
        // keys would carry over into this test's launch.
        for (const char* key : {"QYPrefLastOpenDocumentURL", "RecentLibraries", "FirstLaunchCheck"})
            UserDefaults::standard().removeObject(QString::fromLatin1(key));
        // A fatal failure in SetUp keeps the test body from running, so no test works on a missing
        // folder or library.
        ASSERT_TRUE(folder.isValid());
        package = folder.filePath(QStringLiteral("Books.papyrant"));
        StateCreate state;
        state.currency = QStringLiteral("EUR");
        ASSERT_TRUE(NewLibraryCreator::createNewLibrary(package, state));
    }

    struct Launched
    {
        // Declared before services, which is built from it, and therefore destroyed after it. Both
        // exist before the constructor's body starts the launch.
        QYAppDelegate delegate;
        AppServices services{delegate, delegate, QStringLiteral(PAPYRANT_BINARY_DIR "/resources/scripts")};
        Launched()
        {
            delegate.applicationWillFinishLaunching();
            delegate.applicationDidFinishLaunching(CommandLine{});
        }
    };

    // Gives the first visible main window or null. The window can appear while events are pumped,
    // so waiting code asks again on every pass instead of keeping an early answer.
    static MainWindow* libraryWindow()
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<MainWindow*>(widget); window && window->isVisible())
                return window;
        return nullptr;
    }

    static bool windowShows(int rows)
    {
        // The null check comes first, then the loaded state, then the count. The count must match
        // exactly: waiting for 3 goes on while the list has 2 rows or 4.
        return testsupport::pumpUntil([rows] {
            return libraryWindow() && libraryWindow()->isLoaded() && libraryWindow()->documents()->rowCount() == rows;
        });
    }

    // The list's context menu command, as the user picks it.
    static void runListCommand(MainWindow* window, const char* key)
    {
        // The menu is built anew for each command, so its actions fit the selection of that
        // moment. The unique_ptr deletes it on both ways out, although the window is its parent.
        std::unique_ptr<QMenu> menu(window->makeListMenu(window));
        for (QAction* action : menu->actions())
            if (action->text() == lc(QString::fromLatin1(key)) && action->isEnabled()) {
                action->trigger();
                return;
            }
        // This failure does not stop the test; the callers' assertions on the exporter and its
        // sheet do that.
        ADD_FAILURE() << "no enabled command " << key;
    }

    static QString screenshotPath(const QString& name)
    {
        const QString shots = QStringLiteral(PAPYRANT_BINARY_DIR "/screenshots");
        // Saving a picture does not create folders, so the path is made first; mkpath also
        // succeeds where it already exists.
        QDir().mkpath(shots);
        return shots + u'/' + name;
    }

    QTemporaryDir folder;
    QString package;
};

TEST_F(ExportSheetTest, TheListsChosenDocumentsGoIntoAZipWithTheCsvAndTheChoicesStay)
{
    const QString zip = folder.filePath(QStringLiteral("Out.zip"));
    {
        // The block ends the first run completely before the second launch below, so what the
        // second sheet shows must come from the saved library and not from objects still in
        // memory.
        Launched app;
        auto alerts = std::make_shared<RecordingAlerts>();
        ScopedService<ErrorAlertPresenter> quiet(alerts);
        app.delegate.openDocumentAtUrl(package);
        auto library = app.delegate.documentController().currentDocument();
        ASSERT_TRUE(library);
        for (const char* title : {"Alpha", "Beta", "Gamma"}) {
            DocumentSchema* document = DocumentSchema::zqMakeDocumentSchema(library->moc().get());
            document->setValue(QStringLiteral("title"), QString::fromLatin1(title));
            // The library's export leaves busy documents out, as the last test shows, so the flag
            // is set here rather than left to its default.
            document->setValue(QStringLiteral("busy"), false);
        }
        ASSERT_TRUE(library->moc()->save().ok());
        ASSERT_TRUE(windowShows(3));
        MainWindow* window = libraryWindow();
        window->documentList()->selectRow(0);
        // Select without Clear adds to the row chosen above. Rows 0 and 2 end up selected, Alpha
        // and Gamma, with Beta between them left out; a wrong range would show in the CSV as a
        // third document.
        window->documentList()->selectionModel()->select(window->documents()->index(2, 0),
                                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
        ASSERT_EQ(window->currentUids().size(), 2);

        runListCommand(window, "list.export");
        QYExport* exporter = LibrarySession::current()->exporter();
        ASSERT_TRUE(exporter);
        QYExportController* sheet = exporter->exportController();
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(testsupport::pumpUntil([&] { return sheet->isVisible(); }));
        EXPECT_EQ(sheet->parentWidget(), window);
        EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
        EXPECT_TRUE(sheet->scopeLabel()->text().contains(u'2'));

        // This export wants only the CSV, zipped.
        const auto choose = [&](const QString& attribute, bool on) {
            // A click toggles, so it is made only where the state differs. Unlike setChecked it
            // also emits clicked, as a user's click does.
            if (sheet->option(attribute)->isChecked() != on)
                sheet->option(attribute)->click();
        };
        // CSV goes off with the others so that ZIP is the one option on when the button is
        // checked. Turning CSV on is then the single change between the disabled and the enabled
        // button.
        for (const QString& format : {attr::lExportPDF, attr::lExportXLS, attr::lExportJSON, attr::lExportOriginal,
                                      attr::lExportDATEV, attr::lExportCSV})
            choose(format, false);
        choose(attr::lExportZIP, true);
        EXPECT_FALSE(sheet->exportButton()->isEnabled()) << "no format chosen, nothing to export";
        choose(attr::lExportCSV, true);
        EXPECT_TRUE(sheet->exportButton()->isEnabled());
        // The title column first, shown.
        ColumnsConfigModel* columns = sheet->colConfigController()->model();
        // Stays -1 if no column has the id, which the assertion below catches before the value is
        // used as a row.
        int titleRow = -1;
        for (int row = 0; row < columns->rowCount(); ++row)
            if (columns->content().at(row).toMap().value(QStringLiteral("id")) == QLatin1String("title"))
                titleRow = row;
        ASSERT_GE(titleRow, 0);
        const std::unique_ptr<QMimeData> dragged(columns->mimeData({columns->index(titleRow, 1)}));
        // Row 0 with an invalid parent means a drop before the first row. Afterwards the title is
        // row 0, and the next line relies on that when it marks row 0 as shown.
        ASSERT_TRUE(columns->dropMimeData(dragged.get(), Qt::CopyAction, 0, 0, {}));
        ASSERT_TRUE(columns->setData(columns->index(0, ColumnsConfigModel::Shown), Qt::Checked, Qt::CheckStateRole));

        ASSERT_TRUE(sheet->grab().save(screenshotPath(QStringLiteral("export-sheet-light.png"))));
        // The palette belongs to the whole application, so the light one is kept here and put back
        // after the dark picture.
        const QPalette light = QApplication::palette();
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(darkPalette());
        QApplication::processEvents();
        ASSERT_TRUE(sheet->grab().save(screenshotPath(QStringLiteral("export-sheet-dark.png"))));
        QApplication::setPalette(light);

        bool askedForZip = false;
        // Answers with a fixed path, so no one has to choose a file. The lambda holds references
        // to locals, so the export must end inside this block.
        exporter->setSaveLocation([&](QWidget* parent, bool asZip) {
            EXPECT_EQ(parent, window);
            askedForZip = asZip;
            return zip;
        });
        // Connected before the click, so the end of a very quick export is counted too.
        const auto ended = std::make_shared<Ended>(exporter);
        const ExportResult& result = ended->result;
        const int& ends = ended->count;
        sheet->exportButton()->click();
        ASSERT_TRUE(testsupport::pumpUntil([&] { return ends > 0; }));
        EXPECT_FALSE(sheet->isVisible());
        EXPECT_TRUE(askedForZip);
        EXPECT_EQ(result.failure, ExportResult::Failure::None);
        EXPECT_EQ(result.documents, 2);
        EXPECT_TRUE(alerts->messages.isEmpty()) << alerts->messages.join(u'\n').toStdString();
        EXPECT_FALSE(exporter->isRunning());
        // The end says what went where, without holding the user up.
        auto* summary = window->findChild<QMessageBox*>(QStringLiteral("exportSummary"));
        ASSERT_TRUE(summary);
        EXPECT_TRUE(summary->isVisible());
        EXPECT_FALSE(summary->isModal());
        EXPECT_TRUE(summary->text().contains(QStringLiteral("Tabrino.csv: 2 documents")))
            << summary->text().toStdString();
        ASSERT_TRUE(summary->grab().save(screenshotPath(QStringLiteral("export-summary.png"))));
        app.delegate.applicationShouldTerminate();
    }

    const ZipContent content = readZip(zip);
    EXPECT_EQ(content.names, QStringList{QStringLiteral("Tabrino.csv")});
    // The three bytes are the UTF-8 byte-order mark. The title following directly after it shows
    // that the column order set by the drop reached the file.
    ASSERT_TRUE(content.csv.startsWith("\xEF\xBB\xBF\"Title\""));
    // Trimming removes the last line break, which would otherwise add an empty item after the
    // three expected lines.
    const QList<QByteArray> lines = content.csv.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 3) << "the header and the two chosen documents";
    EXPECT_TRUE(lines[1].startsWith("\"Alpha\""));
    EXPECT_TRUE(lines[2].startsWith("\"Gamma\""));
    // The library itself is a folder and so does not appear among the files. Hidden files are
    // listed too, so a temporary file left beside the archive would fail the comparison.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Out.zip")});

    // The library opens again at the next start; its sheet shows what was chosen.
    Launched again;
    ASSERT_TRUE(windowShows(3));
    MainWindow* window = libraryWindow();
    window->documentList()->clearSelection();
    runListCommand(window, "list.export");
    QYExportController* sheet = LibrarySession::current()->exporter()->exportController();
    ASSERT_TRUE(sheet && sheet->isVisible());
    EXPECT_TRUE(sheet->scopeLabel()->text().contains(u'3')) << "nothing selected: every listed document";
    EXPECT_TRUE(sheet->option(attr::lExportCSV)->isChecked());
    EXPECT_TRUE(sheet->option(attr::lExportZIP)->isChecked());
    EXPECT_FALSE(sheet->option(attr::lExportPDF)->isChecked());
    EXPECT_FALSE(sheet->option(attr::lExportXLS)->isChecked());
    // An empty column list gives an empty map here, so the checks below fail instead of reading
    // past the end.
    const QVariantMap first = sheet->colConfigController()->columns().value(0).toMap();
    EXPECT_EQ(first.value(QStringLiteral("id")).toString(), QStringLiteral("title"));
    EXPECT_FALSE(first.value(QStringLiteral("hidden")).toBool());
    // Cancel ends the sheet without an export.
    bool asked = false;
    LibrarySession::current()->exporter()->setSaveLocation([&](QWidget*, bool) {
        asked = true;
        return QString();
    });
    sheet->reject();
    // Something that must not happen cannot be waited for, so events run for a short while before
    // asked is checked.
    testsupport::pumpFor(50);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_FALSE(asked);
    again.delegate.applicationShouldTerminate();
}

TEST_F(ExportSheetTest, CancelInTheProgressWindowLeavesNoArchiveBehind)
{
    Launched app;
    auto alerts = std::make_shared<RecordingAlerts>();
    ScopedService<ErrorAlertPresenter> quiet(alerts);
    app.delegate.openDocumentAtUrl(package);
    auto library = app.delegate.documentController().currentDocument();
    ASSERT_TRUE(library);
    for (int i = 0; i < 5; ++i)
        DocumentSchema::zqMakeDocumentSchema(library->moc().get())
            ->setValue(QStringLiteral("title"), QStringLiteral("Doc %1").arg(i));
    ASSERT_TRUE(library->moc()->save().ok());
    ASSERT_TRUE(windowShows(5));
    MainWindow* window = libraryWindow();
    runListCommand(window, "list.export");
    QYExport* exporter = LibrarySession::current()->exporter();
    QYExportController* sheet = exporter->exportController();
    ASSERT_TRUE(sheet && sheet->isVisible());
    // CSV and JSON are both on, so at least one file is still to be written when the export is
    // held after its first.
    for (const QString& format : {attr::lExportCSV, attr::lExportJSON, attr::lExportZIP})
        if (!sheet->option(format)->isChecked())
            sheet->option(format)->click();
    const QString zip = folder.filePath(QStringLiteral("Cancelled.zip"));
    exporter->setSaveLocation([&](QWidget*, bool) { return zip; });
    // The worker waits after its first file until the test lets it go on.
    testsupport::Gate held;
    // Atomic because the worker sets it while the main thread polls it.
    std::atomic<bool> reached{false};
    exporter->setStepWatcher([&](int done, int) {
        if (done == 1) {
            reached = true;
            held.wait();
        }
    });
    const auto ended = std::make_shared<Ended>(exporter);
    const ExportResult& result = ended->result;
    const int& ends = ended->count;
    sheet->exportButton()->click();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return reached.load(); }));
    QProgressDialog* progress = exporter->progressWindow();
    ASSERT_TRUE(progress && progress->isVisible());
    EXPECT_EQ(progress->parentWidget(), window);
    EXPECT_EQ(progress->windowModality(), Qt::WindowModal);
    QPushButton* cancel = progress->findChild<QPushButton*>();
    ASSERT_TRUE(cancel);
    // The cancel is given while the worker is still held, so it is in place when the worker goes
    // on. Releasing first would let the export finish before the click.
    cancel->click();
    held.release();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return ends > 0; }));
    EXPECT_EQ(result.failure, ExportResult::Failure::Cancelled);
    EXPECT_TRUE(alerts->messages.isEmpty()) << "a cancel is no failure";
    EXPECT_FALSE(QFileInfo::exists(zip));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{}) << "nothing half-written";
    EXPECT_FALSE(exporter->isRunning());
    app.delegate.applicationShouldTerminate();
}

TEST_F(ExportSheetTest, TheLibrarysExportTakesEveryDocumentThatIsNotArchivedDeletedOrBusy)
{
    Launched app;
    app.delegate.openDocumentAtUrl(package);
    auto library = app.delegate.documentController().currentDocument();
    ASSERT_TRUE(library);
    // After the first read, which clears the busy flags it finds.
    ASSERT_TRUE(testsupport::pumpUntil([] { return libraryWindow() && libraryWindow()->isLoaded(); }));
    QString keptUid;
    // Each of the last three documents carries a different flag, and a null flag means none. Of
    // five documents two remain; if one of the three rules failed, the label would say 3.
    const std::pair<const char*, const char*> flags[] = {
        {"kept", nullptr}, {"also kept", nullptr}, {"archived", "archived"}, {"deleted", "deleted_"}, {"busy", "busy"}};
    for (const auto& [title, flag] : flags) {
        DocumentSchema* document = DocumentSchema::zqMakeDocumentSchema(library->moc().get());
        document->setValue(QStringLiteral("title"), QString::fromLatin1(title));
        // Cleared before the flag is applied, because for the last document that flag is busy
        // itself.
        document->setValue(QStringLiteral("busy"), false);
        if (flag)
            document->setValue(QString::fromLatin1(flag), true);
        // Only the first pass finds it empty, so it keeps the uid of "kept", whose title the
        // transfer reason must give at the end.
        if (keptUid.isEmpty())
            keptUid = document->uid();
    }
    ASSERT_TRUE(library->moc()->save().ok());
    // Called on the exporter directly, not through the list's menu, so this is the path that picks
    // the library's documents by their flags.
    LibrarySession::current()->exporter()->doExport(libraryWindow());
    QYExportController* sheet = LibrarySession::current()->exporter()->exportController();
    ASSERT_TRUE(sheet && sheet->isVisible());
    EXPECT_TRUE(sheet->scopeLabel()->text().contains(u'2')) << sheet->scopeLabel()->text().toStdString();
    sheet->reject();

    // The payment pane's transfer reason is the library's template (a new library's: the title),
    // evaluated by the export's tokens.
    DocumentSchema* kept = BaseSchema::zqGetRecord<DocumentSchema>(library->moc().get(), keptUid);
    ASSERT_TRUE(kept);
    EXPECT_EQ(PaymentPane::reasonFromLibrary(*kept), QStringLiteral("kept"));
    app.delegate.applicationShouldTerminate();
}

} // namespace
