#include "library/LibraryShell.h"

#include "foundation/ErrorAlert.h"
#include "foundation/MainThread.h"
#include "foundation/ServiceSlot.h"

void LibraryShell::showErrorAlert(const QString& message)
{
    zqRunOnMainAsync([message] { zqShowErrorAlert(message); });
}

std::shared_ptr<LibraryShell> libraryShell()
{
    if (auto shell = ServiceSlot<LibraryShell>::get())
        return shell;
    static const auto plain = std::make_shared<LibraryShell>();
    return plain;
}
