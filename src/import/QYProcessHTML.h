#pragma once

#include "import/ImportSteps.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

// HTML to PDF with an off-screen web page on the main thread, while the calling thread waits.
// JavaScript and plug-ins are off. A page from a file, from data or from an e-mail loads nothing
// else: no local files, no network (a tracking image never learns of the import). Only a web
// address that the user imports loads its own http(s) resources. A page that fails to load gives
// no PDF. Needs a GUI application (the offscreen platform serves).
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
    // How long the caller waits in all.
    int totalTimeoutMs = 30'000;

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
    std::optional<QByteArray> render(const Source& source, HtmlLoads loads);

    std::shared_ptr<Private> d;
};
