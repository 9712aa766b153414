#include "import/QYProcessHTML.h"

#include "foundation/MainThread.h"
#include "foundation/MuraLogger.h"

#include <QGuiApplication>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QSemaphore>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>

#include <atomic>
#include <mutex>
#include <unistd.h>

namespace {

// Refuses every request but the page's own: in the closed mode all of them, in the web mode all
// but http(s).
class LoadGuard : public QWebEngineUrlRequestInterceptor
{
public:
    LoadGuard(HtmlLoads loads, std::shared_ptr<std::atomic<int>> refused)
        : m_loads(loads), m_refused(std::move(refused))
    {
    }

    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const QString scheme = info.requestUrl().scheme().toLower();
        bool allowed = scheme == u"data" || scheme == u"about";
        if (m_loads == HtmlLoads::sameWebAddress)
            allowed = allowed || scheme == u"http" || scheme == u"https";
        if (!allowed) {
            ++*m_refused;
            info.block(true);
        }
    }

private:
    HtmlLoads m_loads;
    std::shared_ptr<std::atomic<int>> m_refused;
};

void configure(QWebEngineProfile& profile)
{
    QWebEngineSettings* settings = profile.settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
    settings->setDefaultTextEncoding(QStringLiteral("utf-8"));
    settings->setFontSize(QWebEngineSettings::DefaultFontSize, 16);
    settings->setFontSize(QWebEngineSettings::DefaultFixedFontSize, 14);
    profile.setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile.setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
}

} // namespace

// The profiles and their guards live on the main thread.
struct QYProcessHTML::Private
{
    std::shared_ptr<std::atomic<int>> refused = std::make_shared<std::atomic<int>>(0);
    std::unique_ptr<QWebEngineProfile> closed;
    std::unique_ptr<QWebEngineProfile> web;
    std::unique_ptr<LoadGuard> closedGuard;
    std::unique_ptr<LoadGuard> webGuard;

    QWebEngineProfile* profile(HtmlLoads loads)
    {
        if (!closed) {
            // The web engine's sandbox refuses to start as root; an ordinary user keeps it.
            if (geteuid() == 0)
                qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
            closed = std::make_unique<QWebEngineProfile>();
            web = std::make_unique<QWebEngineProfile>();
            closedGuard = std::make_unique<LoadGuard>(HtmlLoads::none, refused);
            webGuard = std::make_unique<LoadGuard>(HtmlLoads::sameWebAddress, refused);
            configure(*closed);
            configure(*web);
            closed->setUrlRequestInterceptor(closedGuard.get());
            web->setUrlRequestInterceptor(webGuard.get());
        }
        return loads == HtmlLoads::none ? closed.get() : web.get();
    }
};

QYProcessHTML::QYProcessHTML() : d(std::make_shared<Private>())
{
}

QYProcessHTML::~QYProcessHTML()
{
    // The profiles go on the main thread, where they were made.
    auto keep = std::move(d);
    if (isMainThread())
        keep.reset();
    else
        zqRunOnMainAsync([keep] {});
}

int QYProcessHTML::refusedRequests() const
{
    return d->refused->load();
}

std::optional<QByteArray> QYProcessHTML::pdfFromHTML(const QString& html)
{
    return render({html, {}, {}}, HtmlLoads::none);
}

std::optional<QByteArray> QYProcessHTML::pdfFromData(const QByteArray& data)
{
    return render({{}, data, {}}, HtmlLoads::none);
}

std::optional<QByteArray> QYProcessHTML::pdfFromURL(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme != u"http" && scheme != u"https")
        return std::nullopt;
    return render({{}, {}, url}, HtmlLoads::sameWebAddress);
}

std::optional<QByteArray> QYProcessHTML::render(const Source& source, HtmlLoads loads)
{
    if (isMainThread()) {
        MuraLogger::warning(QStringLiteral("ProcessHTML: not on the main thread, please"));
        return std::nullopt;
    }
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        MuraLogger::warning(QStringLiteral("ProcessHTML: no GUI application, no rendering"));
        return std::nullopt;
    }
    struct Job
    {
        QSemaphore done;
        std::mutex lock;
        std::optional<QByteArray> pdf;
        bool finished = false;
    };
    auto job = std::make_shared<Job>();
    auto finish = [job](std::optional<QByteArray> pdf) {
        std::lock_guard guard(job->lock);
        if (job->finished)
            return;
        job->finished = true;
        job->pdf = std::move(pdf);
        job->done.release();
    };
    std::shared_ptr<Private> shared = d;
    const int loadTimeout = loadTimeoutMs;
    zqRunOnMainAsync([shared, source, loads, finish, loadTimeout] {
        auto* page = new QWebEnginePage(shared->profile(loads));
        auto printed = std::make_shared<bool>(false);
        auto print = [page, finish, printed](bool loaded) {
            if (*printed)
                return;
            *printed = true;
            if (!loaded) {
                finish(std::nullopt);
                page->deleteLater();
                return;
            }
            const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(56.7, 28.35, 28.35, 28.35), QPageLayout::Point);
            page->printToPdf(
                [page, finish](const QByteArray& pdf) {
                    if (pdf.isEmpty())
                        MuraLogger::warning(QStringLiteral("Problems getting PDF from web data"));
                    finish(pdf.isEmpty() ? std::nullopt : std::optional<QByteArray>(pdf));
                    page->deleteLater();
                },
                layout);
        };
        QObject::connect(page, &QWebEnginePage::loadFinished, page, print);
        QTimer::singleShot(loadTimeout, page, [print] {
            MuraLogger::warning(QStringLiteral("ProcessHTML: Timeout reached"));
            print(true);
        });
        if (!source.url.isEmpty())
            page->load(source.url);
        else if (!source.data.isEmpty())
            page->setContent(source.data, QStringLiteral("text/html"), QUrl(QStringLiteral("about:blank")));
        else
            page->setHtml(source.html, QUrl(QStringLiteral("about:blank")));
    });
    if (!job->done.tryAcquire(1, totalTimeoutMs)) {
        MuraLogger::warning(QStringLiteral("ProcessHTML: no PDF in time"));
        finish(std::nullopt);
        return std::nullopt;
    }
    std::lock_guard guard(job->lock);
    return job->pdf;
}
