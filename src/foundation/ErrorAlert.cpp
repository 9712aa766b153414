#include "foundation/ErrorAlert.h"

#include "foundation/MuraLogger.h"

#include <QCoreApplication>
#include <QThread>

#include <mutex>

namespace {

struct PresenterSlot {
    std::mutex mutex;
    std::shared_ptr<ErrorAlertPresenter> presenter;
};

PresenterSlot& slot()
{
    static PresenterSlot instance;
    return instance;
}

} // namespace

void zqSetErrorAlertPresenter(std::shared_ptr<ErrorAlertPresenter> presenter)
{
    std::lock_guard lock(slot().mutex);
    slot().presenter = std::move(presenter);
}

void zqShowErrorAlert(const QString& message)
{
    XLogAssert(!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread(),
               QStringLiteral("zqShowErrorAlert must be called on the main thread"));
    std::shared_ptr<ErrorAlertPresenter> presenter;
    {
        std::lock_guard lock(slot().mutex);
        presenter = slot().presenter;
    }
    if (!presenter) {
        MuraLogger::error(QStringLiteral("Error alert: ") + message);
        return;
    }
    presenter->showErrorAlert(UserError{message});
}
