#include "window/DashboardPageGuard.h"

#include "foundation/MuraLogger.h"

#include <QUrl>

bool DashboardPageGuard::allows(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == u"qrc" || scheme == u"data" || scheme == u"blob";
}

void DashboardPageGuard::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    if (allows(info.requestUrl()))
        return;
    MuraLogger::warning(
        QStringLiteral("#win The dashboard page asked for %1: refused").arg(info.requestUrl().scheme()));
    info.block(true);
}
