/*
 * Renders page text, raw page bytes or a web address to PDF on behalf of a worker thread. The
 * caller writes the source to a temporary file unless it is an address, posts a job to the main
 * thread and waits on a semaphore. There a page loads under the profile for its mode, is printed
 * once loading ends or its load time runs out, and hands its bytes to `finish`, where the first
 * result wins. Profiles and request filters are shared by the renderings of one object, and
 * running jobs keep them alive.
 */
#include "import/QYProcessHTML.h"

#include "import/ImportThumbnail.h"
#include "import/LocalDestinations.h"
#include "import/WebTrafficGuard.h"

#include "foundation/MainThread.h"
#include "foundation/MuraLogger.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QSemaphore>
#include <QSet>
#include <QTemporaryFile>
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

// Between two checks a page can grow past its memory limit unnoticed for about this long.
constexpr int kWatchIntervalMs = 100;

// Refuses every request but the page's own: in the closed mode all of them but the page files
// being rendered, in the web mode all but http(s) ones to hosts outside this computer and its
// network.
class LoadGuard : public QWebEngineUrlRequestInterceptor
{
public:
    LoadGuard(HtmlLoads loads, std::shared_ptr<std::atomic<int>> refused)
        : m_loads(loads), m_refused(std::move(refused))
    {
    }

    // In the closed mode a registered page file passes as the main frame, while the same file
    // asked for as an image is blocked. The lock covers the destinations and page files, which the
    // main thread changes while requests come in.
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const QUrl url = info.requestUrl();
        const QString scheme = url.scheme().toLower();
        std::lock_guard guard(m_mutex);
        bool allowed = scheme == u"data" || scheme == u"about";
        // Only the host's name is judged here. The addresses it resolves to are checked later,
        // when the connection reaches WebTrafficGuard.
        if (m_loads == HtmlLoads::sameWebAddress)
            allowed =
                allowed || ((scheme == u"http" || scheme == u"https") && !m_destinations.refusesByName(url.host()));
        else if (scheme == u"file")
            allowed = info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame
                      && m_pageFiles.contains(url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment));
        if (!allowed) {
            ++*m_refused;
            info.block(true);
        }
    }

    // The new rules hold for every page of this guard from its next request on, including pages
    // already loading.
    void setDestinations(const LocalDestinations& destinations)
    {
        std::lock_guard guard(m_mutex);
        m_destinations = destinations;
    }
    // The address must carry no query or fragment, since the lookup strips both before comparing.
    // Register it before the page starts to load, or its own main frame is refused.
    void allowPage(const QUrl& file)
    {
        std::lock_guard guard(m_mutex);
        m_pageFiles.insert(file);
    }
    void forgetPage(const QUrl& file)
    {
        std::lock_guard guard(m_mutex);
        m_pageFiles.remove(file);
    }

private:
    const HtmlLoads m_loads;
    const std::shared_ptr<std::atomic<int>> m_refused;
    // The web engine may ask from a thread of its own.
    std::mutex m_mutex;
    LocalDestinations m_destinations;
    QSet<QUrl> m_pageFiles;
};

// The memory a process takes, from the kernel's count of its resident pages; 0 when unknown.
qint64 residentBytes(qint64 pid)
{
    // A page whose render process has not started yet reports 0, which stays below any positive
    // limit.
    if (pid <= 0)
        return 0;
    QFile statm(QStringLiteral("/proc/%1/statm").arg(pid));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    // The second field counts resident pages: "5000 1200 ..." with pages of 4096 bytes gives 1200
    // * 4096 = 4,915,200 bytes.
    const QList<QByteArray> fields = statm.readLine(256).split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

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
    // Cache and cookies stay in memory, so an imported page leaves neither on disk.
    profile.setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile.setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
}

} // namespace

// A page's own file, removed with the last reference to it.
struct QYProcessHTML::PageFile
{
    QString path;
    ~PageFile() { QFile::remove(path); }
};

// Non-empty data is written byte for byte and wins over the text. With both empty the file holds
// just the three bytes of the mark, and an empty page is rendered.
std::shared_ptr<QYProcessHTML::PageFile> QYProcessHTML::pageFile(const Source& source)
{
    const std::optional<QString> folder = privateTemporaryFolder();
    if (!folder) {
        MuraLogger::warning(QStringLiteral("ProcessHTML: no private folder for the page"));
        return nullptr;
    }
    QTemporaryFile file(QDir(*folder).filePath(QStringLiteral("page-XXXXXX.html")));
    // The file must outlive this function, because the page loads it later by its path. PageFile
    // takes over the removal.
    file.setAutoRemove(false);
    if (!file.open()) {
        MuraLogger::warning(QStringLiteral("ProcessHTML: cannot write the page: ") + file.errorString());
        return nullptr;
    }
    auto page = std::make_shared<PageFile>();
    page->path = file.fileName();
    // A text is written as UTF-8, which its byte order mark declares over whatever the page says.
    const QByteArray bytes = source.data.isEmpty() ? "\xEF\xBB\xBF" + source.html.toUtf8() : source.data;
    // Flushed here because another process reads the file. On failure the PageFile made above
    // removes the partial file as it goes out of scope.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        MuraLogger::warning(QStringLiteral("ProcessHTML: cannot write the page: ") + file.errorString());
        return nullptr;
    }
    return page;
}

// The profiles and their guards live on the main thread; every page holds them until it is gone.
// The guards go after the profiles that call them.
struct QYProcessHTML::Private
{
    std::shared_ptr<std::atomic<int>> refused = std::make_shared<std::atomic<int>>(0);
    // Members are destroyed in reverse order, so the guards must stay declared above the profiles.
    std::unique_ptr<LoadGuard> closedGuard;
    std::unique_ptr<LoadGuard> webGuard;
    std::unique_ptr<QWebEngineProfile> closed;
    std::unique_ptr<QWebEngineProfile> web;

    // Main thread only. The first call makes both profiles and both guards, later calls just
    // choose; until then the guard pointers are null.
    QWebEngineProfile* profile(HtmlLoads loads)
    {
        if (!closed) {
            // The web engine's sandbox refuses to start as root; an ordinary user keeps it.
            if (geteuid() == 0)
                qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
            // Before the engine starts, which reads the proxy from its command line.
            (void)WebTrafficGuard::shared().install();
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
    // The first number belongs to this object, the second to the whole process, so connections of
    // other renderers count too.
    return d->refused->load() + WebTrafficGuard::shared().refusedConnections();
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
    // Waiting here would block the event loop that has to run the job, so no page could finish
    // before the timeout.
    if (isMainThread()) {
        MuraLogger::warning(QStringLiteral("ProcessHTML: not on the main thread, please"));
        return std::nullopt;
    }
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        MuraLogger::warning(QStringLiteral("ProcessHTML: no GUI application, no rendering"));
        return std::nullopt;
    }
    const LocalDestinations destinations =
        allowedLocalHosts ? LocalDestinations(*allowedLocalHosts) : LocalDestinations::fromUserDefaults();
    if (!source.url.isEmpty() && destinations.refuses(source.url)) {
        MuraLogger::warning(QStringLiteral("ProcessHTML: addresses of this computer or its network are not loaded"));
        return std::nullopt;
    }
    std::shared_ptr<PageFile> file;
    if (source.url.isEmpty()) {
        file = pageFile(source);
        if (!file)
            return std::nullopt;
    }
    // Shared with the callbacks, so one that fires after the caller has given up still finds its
    // semaphore and lock alive.
    struct Job
    {
        QSemaphore done;
        std::mutex lock;
        std::optional<QByteArray> pdf;
        bool finished = false;
    };
    auto job = std::make_shared<Job>();
    // Releases the semaphore once, whoever comes first. If the total timeout has already stored an
    // empty result, a PDF arriving afterwards is discarded.
    auto finish = [job](std::optional<QByteArray> pdf) {
        std::lock_guard guard(job->lock);
        if (job->finished)
            return;
        job->finished = true;
        job->pdf = std::move(pdf);
        job->done.release();
    };
    // The job works on copies and does not touch `this`, since the caller may time out and destroy
    // the renderer while the job is still queued.
    std::shared_ptr<Private> shared = d;
    const int loadTimeout = loadTimeoutMs;
    const int totalTimeout = totalTimeoutMs;
    const qint64 maxBytes = maxRenderBytes;
    zqRunOnMainAsync([shared, source, loads, finish, loadTimeout, totalTimeout, maxBytes, destinations, file] {
        // Must come first: it creates the guards used below and installs the proxy before the
        // engine starts.
        QWebEngineProfile* profile = shared->profile(loads);
        shared->webGuard->setDestinations(destinations);
        WebTrafficGuard::shared().setDestinations(destinations);
        if (loads != HtmlLoads::none && !WebTrafficGuard::shared().isInstalled()) {
            MuraLogger::warning(
                QStringLiteral("ProcessHTML: web pages are not loaded without the guard of their connections"));
            finish(std::nullopt);
            return;
        }
        const QUrl fileUrl = file ? QUrl::fromLocalFile(file->path) : QUrl();
        if (file)
            shared->closedGuard->allowPage(fileUrl);
        // The page, its timers and its file go together; the profile stays until the last page is gone.
        auto* page = new QWebEnginePage(profile);
        // These captures keep the profile and the file alive until the page is destroyed; a
        // profile must outlive its pages.
        QObject::connect(page, &QObject::destroyed, [shared, file, fileUrl] {
            if (file)
                shared->closedGuard->forgetPage(fileUrl);
        });
        // Set by whichever comes first, the end of loading or the load timeout, so a page is
        // printed once.
        auto printed = std::make_shared<bool>(false);
        // Deletion is deferred because this runs inside a signal of a timer that the page owns.
        auto drop = [page, finish](const QString& why) {
            MuraLogger::warning(QStringLiteral("ProcessHTML: ") + why);
            finish(std::nullopt);
            page->triggerAction(QWebEnginePage::Stop);
            page->deleteLater();
        };
        auto print = [page, finish, printed](bool loaded) {
            if (*printed)
                return;
            *printed = true;
            if (!loaded) {
                finish(std::nullopt);
                page->deleteLater();
                return;
            }
            // Points, left margin first: 56.7 is 20 mm and 28.35 is 10 mm. On A4, 595 by 842,
            // about 510 by 785 points remain for the content.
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
        // Passing true prints what has arrived so far. With the defaults that happens after 10
        // seconds, leaving about 20 for the printing.
        QTimer::singleShot(loadTimeout, page, [print] {
            MuraLogger::warning(QStringLiteral("ProcessHTML: Timeout reached"));
            print(true);
        });
        // Counts from when the job starts, the caller's wait from when it was posted. On a busy
        // main thread the page can therefore outlast the caller, and this timer still frees it.
        QTimer::singleShot(totalTimeout, page, [drop] { drop(QStringLiteral("no PDF in time, the page is dropped")); });
        auto* watch = new QTimer(page);
        QObject::connect(watch, &QTimer::timeout, page, [page, drop, maxBytes, watch] {
            if (residentBytes(page->renderProcessPid()) > maxBytes) {
                // Stopped first, so that no further tick drops the page again before its deletion.
                watch->stop();
                drop(QStringLiteral("the page grew larger than %1 bytes, it is dropped").arg(maxBytes));
            }
        });
        watch->start(kWatchIntervalMs);
        // Last, when the file is allowed and all signals and timers are connected.
        page->load(file ? fileUrl : source.url);
    });
    if (!job->done.tryAcquire(1, totalTimeoutMs)) {
        MuraLogger::warning(QStringLiteral("ProcessHTML: no PDF in time"));
        // Closes the job, so a later result is ignored.
        finish(std::nullopt);
        return std::nullopt;
    }
    // `finish` releases the semaphore while still holding this lock, so the read waits until it
    // has left.
    std::lock_guard guard(job->lock);
    return job->pdf;
}
