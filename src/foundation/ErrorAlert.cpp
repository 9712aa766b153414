#include "foundation/ErrorAlert.h"

#include "foundation/MuraLogger.h"
#include "foundation/ServiceSlot.h"

#include <QCoreApplication>
#include <QThread>

void zqShowErrorAlert(const QString& message)
{
    XLogAssert(!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread(),
               QStringLiteral("zqShowErrorAlert must be called on the main thread"));
    const auto presenter = ServiceSlot<ErrorAlertPresenter>::get();
    if (!presenter) {
        MuraLogger::error(QStringLiteral("Error alert: ") + message);
        return;
    }
    presenter->showErrorAlert(UserError{message});
}
