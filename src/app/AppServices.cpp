#include "app/AppServices.h"

#include "app/AnalysisTextFinders.h"
#include "app/AppActions.h"
#include "app/LibrarySession.h"
#include "app/MainWindow.h"
#include "app/MainWindowController.h"
#include "app/MigrationOffer.h"

#include "kit/LibraryLink.h"

#include "detail/PaneRegistry.h"
#include "detail/QYInfoBank.h"
#include "detail/SepaSettingsOpener.h"

#include "window/ImportQuestionDialogs.h"

#include "export/ExportServiceRegistration.h"

#include "import/ImportNotifier.h"
#include "import/ImportServiceRegistration.h"
#include "import/QYImport.h"
#include "import/script/JavascriptEInvoiceAPI.h"
#include "import/script/JavascriptFakeAPI.h"

#include "library/LibraryShell.h"
#include "library/QYLibraryController.h"
#include "library/QYTabrinoLibrary.h"
#include "library/SampleLibrary.h"
#include "library/ServiceRegistration.h"

#include "model/ImportServices.h"

#include "window/PasteboardQuestionDialog.h"

#include "foundation/ErrorAlert.h"
#include "foundation/ShownText.h"

#include <QApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMessageBox>
#include <QUrl>

namespace {

class Shell : public LibraryShell
{
public:
    Shell(AppActions& actions, QString scriptsFolder) : m_actions(actions), m_scriptsFolder(std::move(scriptsFolder)) {}
    std::shared_ptr<LibraryOwner> openSession(const std::shared_ptr<QYTabrinoLibrary>& library) override
    {
        LibrarySession::Modules modules;
        modules.importSteps = ImportSteps::standard(m_scriptsFolder);
        modules.window = [&actions = m_actions, scripts = m_scriptsFolder] {
            return std::make_shared<MainWindowController>(actions, scripts);
        };
        modules.samplePdfRenderer = [scripts = m_scriptsFolder](const QVariantMap& invoice) {
            return JavascriptEInvoiceAPI(scripts).pdfFromJson(invoice);
        };
        return LibrarySession::open(library, std::move(modules));
    }
    void askToMigrateOldLibrary(const QString& packagePath) override
    {
        MigrationOffer::askToMigrateOldLibrary(packagePath, [](const QString& newPackage) {
            if (QYLibraryController* controller = QYLibraryController::sharedController())
                controller->openDocumentAtUrl(newPackage);
        });
    }
    void openFile(const QString& path) override { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }
    SampleLibrary::SampleContentSource sampleContentSource() override
    {
        return [scripts = m_scriptsFolder](int count, const QString& currency, const QList<double>& taxRates) {
            return JavascriptFakeAPI(scripts).createFakeContent(count, currency, taxRates);
        };
    }

private:
    AppActions& m_actions;
    QString m_scriptsFolder;
};

class Alerts : public ErrorAlertPresenter
{
public:
    void showErrorAlert(const UserError& error) override
    {
        QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationDisplayName(),
                              ShownText::shortened(error.message));
    }
};

// A service that the delegate owns: the slot must not delete it.
template <class T>
std::shared_ptr<T> borrowed(T& object)
{
    return std::shared_ptr<T>(&object, [](T*) {});
}

// The payment pane's "Open settings": the library settings of the pane's window, at the payment
// account.
class SepaSettings : public SepaSettingsOpener
{
public:
    void openSepaSettings(QWidget* parent) override
    {
        if (auto* window = qobject_cast<MainWindow*>(parent ? parent->window() : nullptr))
            window->showLibrarySettings(QStringLiteral("banking"));
    }
};

} // namespace

AppServices::AppServices(AppActions& actions, LibraryControllerUI& controllerUI, const QString& scriptsFolder)
{
    registerServices();
    registerImportServices();
    registerExportServices();
    ServiceSlot<ImportQuestions>::set(std::make_shared<ImportQuestionDialogs>());
    ServiceSlot<TransformerTextAnalysis>::set(std::make_shared<AnalysisTextFinders>());
    ServiceSlot<LibraryShell>::set(std::make_shared<Shell>(actions, scriptsFolder));
    ServiceSlot<LibraryControllerUI>::set(borrowed(controllerUI));
    ServiceSlot<ErrorAlertPresenter>::set(std::make_shared<Alerts>());
    ServiceSlot<LibraryLink>::set(std::make_shared<LibraryLinkTo<QYTabrinoLibrary>>());
    ServiceSlot<PasteboardQuestions>::set(std::make_shared<PasteboardQuestionDialog>());
    ServiceSlot<SepaSettingsOpener>::set(std::make_shared<SepaSettings>());
    // The payment pane needs the program's scripts (its payment code).
    PaneRegistry::registerPane(QStringLiteral("QYInfoBank"),
                               [scriptsFolder] { return std::make_unique<QYInfoBank>(scriptsFolder); });
}

AppServices::~AppServices()
{
    ServiceSlot<SepaSettingsOpener>::set(nullptr);
    ServiceSlot<PasteboardQuestions>::set(nullptr);
    ServiceSlot<LibraryLink>::set(nullptr);
    ServiceSlot<ErrorAlertPresenter>::set(nullptr);
    ServiceSlot<LibraryControllerUI>::set(nullptr);
    ServiceSlot<LibraryShell>::set(nullptr);
    ServiceSlot<ImportNotifier>::set(nullptr);
    ServiceSlot<ImportQuestions>::set(nullptr);
    ServiceSlot<TransformerTextAnalysis>::set(nullptr);
    ServiceSlot<ImportServices>::set(nullptr);
    unregisterExportServices();
}
