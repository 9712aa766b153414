/*
 * Fetches one address and blocks the calling thread until the transfer ends, by running a local
 * event loop around an asynchronous reply. Scheme and host name are checked before a connection is
 * made and again at each redirect, and the traffic passes through a local guard set as the HTTP
 * proxy. The handlers for size, time and local redirects set a flag and abort; after the loop
 * those flags pick the error to report. Data and type are filled in only when there is no error.
 */
#include "import/HttpDownloader.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

bool HttpDownloader::isAllowedScheme(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == u"http" || scheme == u"https";
}

Download HttpDownloader::download(const QUrl& url)
{
    Download result;
    if (!isAllowedScheme(url) || url.host().isEmpty()) {
        result.error = QStringLiteral("only http and https addresses are downloaded");
        return result;
    }
    // A list that is present but empty still counts as given, so the user's settings are not read
    // then.
    const LocalDestinations destinations = m_limits.allowedLocalHosts ? LocalDestinations(*m_limits.allowedLocalHosts)
                                                                      : LocalDestinations::fromUserDefaults();
    const QString refusedLocal = QStringLiteral("addresses of this computer or its local network are not downloaded");
    // What the name alone tells is refused at once; the guard checks the addresses it connects to.
    if (destinations.refusesByName(url.host())) {
        result.error = refusedLocal;
        return result;
    }
    // An event loop, a guard and a manager of this thread's own: the import's worker threads have
    // none. The loop comes first, for the thread's event dispatcher that the guard's server listens
    // with; the guard outlives the manager, whose connections it serves.
    QEventLoop loop;
    WebTrafficGuard guard(destinations, m_resolver);
    if (!guard.listen()) {
        result.error = QStringLiteral("the download could not be started");
        return result;
    }
    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), guard.port()));
    QNetworkRequest request(url);
    request.setTransferTimeout(m_limits.connectTimeoutMs);
    // Under this policy Qt holds each redirect until redirectAllowed() is emitted, so the handler
    // below has to either emit it or abort.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    QNetworkReply* reply = manager.get(request);
    QTimer total;
    total.setSingleShot(true);
    bool tooLarge = false;
    bool timedOut = false;
    bool local = false;
    QObject::connect(reply, &QNetworkReply::redirected, reply, [&](const QUrl& target) {
        if (!isAllowedScheme(target)) {
            reply->abort();
        } else if (destinations.refusesByName(target.host())) {
            local = true;
            reply->abort();
        } else {
            emit reply->redirectAllowed();
        }
    });
    // The expected size is -1 when the server does not announce one; the received count then
    // enforces the cap. A transfer of exactly maxBytes passes.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [&](qint64 received, qint64 expected) {
        if (received > m_limits.maxBytes || expected > m_limits.maxBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(&total, &QTimer::timeout, reply, [&] {
        timedOut = true;
        reply->abort();
    });
    // An aborted reply also emits finished, so the loop ends on every path, whether by success,
    // failure, limit or refusal.
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    total.start(m_limits.totalTimeoutMs);
    loop.exec();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool failed = reply->error() != QNetworkReply::NoError || status >= 400;
    // The specific causes come first, because an abort leaves the reply with a mere "canceled"
    // error that would hide the reason.
    if (local || guard.refusedConnections() > 0)
        result.error = refusedLocal;
    else if (tooLarge)
        result.error = QStringLiteral("the download is larger than %1 bytes").arg(m_limits.maxBytes);
    else if (timedOut)
        result.error = QStringLiteral("the download took too long");
    // The guard's answer names the proxy; why it gave it is what the user can act on.
    else if (const QString why = guard.lastFailure(); failed && !why.isEmpty())
        result.error = why;
    else if (reply->error() != QNetworkReply::NoError)
        result.error = reply->errorString();
    else if (status >= 400)
        result.error = QStringLiteral("the server answered %1").arg(status);
    if (result.error.isEmpty()) {
        result.data = reply->readAll();
        // Keeps the type without its parameters: "Text/HTML; charset=utf-8" becomes "text/html".
        result.mimeType = reply->header(QNetworkRequest::ContentTypeHeader)
                              .toString()
                              .section(QLatin1Char(';'), 0, 0)
                              .trimmed()
                              .toLower();
    }
    delete reply;
    return result;
}
