#pragma once

#include <QWebEngineUrlRequestInterceptor>

// The dashboard page may load only what is built into the program (its own page, "qrc:") and data
// of its own making: every other request (the network, local files, other schemes) is refused.
class DashboardPageGuard : public QWebEngineUrlRequestInterceptor
{
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    static bool allows(const QUrl& url);
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;
};
