#pragma once

#include "import/ImportSteps.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

// HTML to PDF with an off-screen web page on the main thread, while the calling thread waits.
// JavaScript and plug-ins are off. A page from a file, from data or from an e-mail loads nothing
// else: no local files, no network (a tracking image never learns of the import). It is read from
// a file of its own in the private folder, which the page alone may load (the web engine takes
// pages of at most 2 MB as data). Only a web address that the user imports loads its own http(s)
// resources, none of this computer or its local network (LocalDestinations). A page that fails to
// load, or whose rendering grows larger than `maxRenderBytes`, gives no PDF. Needs a GUI
// application (the offscreen platform serves).
class QYProcessHTML : public HtmlRenderer
{
public:
    QYProcessHTML();
    ~QYProcessHTML() override;

    std::optional<QByteArray> pdfFromHTML(const QString& html) override;
    std::optional<QByteArray> pdfFromData(const QByteArray& data) override;
    std::optional<QByteArray> pdfFromURL(const QUrl& url) override;

    // How long the page may take to load before what it shows is printed.
    int loadTimeoutMs = 10'000;
    // How long the caller waits in all; the page is dropped then too.
    int totalTimeoutMs = 30'000;
    // How much memory the page's render process may take: a page that never ends grows without bound.
    qint64 maxRenderBytes = 768LL * 1024 * 1024;
    // Local hosts that web pages may reach; absent: those the user allowed, read at each rendering.
    std::optional<QStringList> allowedLocalHosts;

    // Requests the pages tried to make and that were refused (for the log and for tests).
    int refusedRequests() const;

    struct Private;

private:
    struct Source
    {
        QString html;
        QByteArray data;
        QUrl url;
    };
    struct PageFile;
    static std::shared_ptr<PageFile> pageFile(const Source& source);
    std::optional<QByteArray> render(const Source& source, HtmlLoads loads);

    std::shared_ptr<Private> d;
};
