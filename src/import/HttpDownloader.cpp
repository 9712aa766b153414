#include "import/HttpDownloader.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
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
    const LocalDestinations destinations = m_limits.allowedLocalHosts ? LocalDestinations(*m_limits.allowedLocalHosts)
                                                                      : LocalDestinations::fromUserDefaults();
    const QString refusedLocal = QStringLiteral("addresses of this computer or its local network are not downloaded");
    if (destinations.refuses(url)) {
        result.error = refusedLocal;
        return result;
    }
    // A manager and an event loop of this thread's own: the import's worker threads have none.
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setTransferTimeout(m_limits.connectTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    QTimer total;
    total.setSingleShot(true);
    bool tooLarge = false;
    bool timedOut = false;
    bool local = false;
    QObject::connect(reply, &QNetworkReply::redirected, reply, [&](const QUrl& target) {
        if (!isAllowedScheme(target)) {
            reply->abort();
        } else if (destinations.refuses(target)) {
            local = true;
            reply->abort();
        } else {
            emit reply->redirectAllowed();
        }
    });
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
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    total.start(m_limits.totalTimeoutMs);
    loop.exec();
    if (local)
        result.error = refusedLocal;
    else if (tooLarge)
        result.error = QStringLiteral("the download is larger than %1 bytes").arg(m_limits.maxBytes);
    else if (timedOut)
        result.error = QStringLiteral("the download took too long");
    else if (reply->error() != QNetworkReply::NoError)
        result.error = reply->errorString();
    else if (const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); status >= 400)
        result.error = QStringLiteral("the server answered %1").arg(status);
    if (result.error.isEmpty()) {
        result.data = reply->readAll();
        result.mimeType = reply->header(QNetworkRequest::ContentTypeHeader)
                              .toString()
                              .section(QLatin1Char(';'), 0, 0)
                              .trimmed()
                              .toLower();
    }
    delete reply;
    return result;
}
