#include "app/AppServices.h"

#include "app/AppActions.h"
#include "app/MainWindowController.h"
#include "app/PdfImportModule.h"

#include "kit/LibraryLink.h"

#include "library/LibraryModules.h"
#include "library/QYLibraryController.h"
#include "library/QYTabrinoLibrary.h"
#include "library/ServiceRegistration.h"

#include "foundation/ErrorAlert.h"

#include <QApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMessageBox>
#include <QUrl>

namespace {

class Shell : public LibraryShell
{
public:
    explicit Shell(AppActions& actions) : m_actions(actions) {}
    std::shared_ptr<LibraryImportModule> makeImportModule() override { return std::make_shared<PdfImportModule>(); }
    std::shared_ptr<LibraryWindowController> makeWindowController() override
    {
        return std::make_shared<MainWindowController>(m_actions);
    }
    void openFile(const QString& path) override { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

private:
    AppActions& m_actions;
};

class Alerts : public ErrorAlertPresenter
{
public:
    void showErrorAlert(const UserError& error) override
    {
        QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationDisplayName(), error.message);
    }
};

// A service that the delegate owns: the slot must not delete it.
template <class T>
std::shared_ptr<T> borrowed(T& object)
{
    return std::shared_ptr<T>(&object, [](T*) {});
}

} // namespace

AppServices::AppServices(AppActions& actions, LibraryControllerUI& controllerUI)
{
    registerServices();
    ServiceSlot<LibraryShell>::set(std::make_shared<Shell>(actions));
    ServiceSlot<LibraryControllerUI>::set(borrowed(controllerUI));
    ServiceSlot<ErrorAlertPresenter>::set(std::make_shared<Alerts>());
    ServiceSlot<LibraryLink>::set(std::make_shared<LibraryLinkTo<QYTabrinoLibrary>>());
}

AppServices::~AppServices()
{
    ServiceSlot<LibraryLink>::set(nullptr);
    ServiceSlot<ErrorAlertPresenter>::set(nullptr);
    ServiceSlot<LibraryControllerUI>::set(nullptr);
    ServiceSlot<LibraryShell>::set(nullptr);
}
