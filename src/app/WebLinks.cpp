#include "app/WebLinks.h"

#include "app/BundleInfo.h"
#include "app/MuraManager.h"

#include "foundation/Localization.h"

#include <QDesktopServices>
#include <QUrlQuery>

namespace {

const QString kSite = QStringLiteral("https://papyrant.app");

} // namespace

QUrl WebLinks::address(Page page)
{
    switch (page) {
    case Page::Help: return QUrl(lc(kSite + QStringLiteral("/help?ref=papyrant")));
    case Page::Newsletter: return QUrl(kSite + QStringLiteral("/newsletter?ref=papyrant"));
    case Page::Videos: return QUrl(kSite + QStringLiteral("/videos"));
    case Page::Bluesky: return QUrl(kSite + QStringLiteral("/social/bluesky"));
    case Page::Mastodon: return QUrl(kSite + QStringLiteral("/social/mastodon"));
    case Page::Facebook: return QUrl(kSite + QStringLiteral("/social/facebook"));
    case Page::EInvoiceProduct: return QUrl(kSite + QStringLiteral("/e-invoice?ref=papyrant"));
    case Page::PdfProduct: return QUrl(kSite + QStringLiteral("/pdf?ref=papyrant"));
    }
    return {};
}

QUrl WebLinks::helpPage(const QString& fragment)
{
    QUrl url(kSite + QStringLiteral("/help?ref=papyrant"));
    url.setFragment(fragment);
    return url;
}

QUrl WebLinks::settingsHelpPage()
{
    QUrl url(kSite + QStringLiteral("/help?ref=app"));
    url.setFragment(QStringLiteral("settings"));
    return url;
}

QUrl WebLinks::withReferral(const QUrl& url, const QString& version, const QString& userId)
{
    QUrl result = url;
    const QString fragment = url.fragment();
    result.setFragment(QString());
    QUrlQuery query(result);
    const QString ref = QStringLiteral("tabrino-") + version;
    query.addQueryItem(QStringLiteral("ref"), ref);
    if (ref.contains(QLatin1String("tabrino-")))
        query.addQueryItem(QStringLiteral("appid"), userId);
    result.setQuery(query);
    if (!fragment.isEmpty())
        result.setFragment(fragment);
    return result;
}

bool WebLinks::zqOpenUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(
        withReferral(url, BundleInfo::main().shortVersion, MuraManager::sharedManager().userID()));
}

bool WebLinks::openPlain(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}
