#pragma once

#include "import/ImportSteps.h"
#include "import/LocalDestinations.h"
#include "import/WebTrafficGuard.h"

#include <optional>

// Downloads a web address into memory on the calling thread: http and https only (redirects
// too), a time limit for connecting and for the whole transfer, and a cap on the size, so that
// an address from outside can neither read local files nor exhaust memory or an import slot. Nor
// can it reach services of this computer or its network, by its own address or by a redirect:
// every connection goes through a WebTrafficGuard of the download's own, which looks each host up
// once and connects to the address it checked, so a name answering otherwise at the second asking
// reaches nothing. https is tunnelled through it, its certificate checked against the host's name.
class HttpDownloader : public UrlDownloader
{
public:
    struct Limits
    {
        int connectTimeoutMs = 15'000; // also the longest pause in the transfer
        int totalTimeoutMs = 120'000;
        qint64 maxBytes = 64LL * 1024 * 1024;
        // Local hosts that may be reached; absent: those the user allowed, read at each download.
        std::optional<QStringList> allowedLocalHosts;
    };

    HttpDownloader() = default;
    // `resolver` looks host names up; absent: the system does.
    explicit HttpDownloader(Limits limits, WebTrafficGuard::Resolver resolver = {})
        : m_limits(std::move(limits)), m_resolver(std::move(resolver))
    {
    }

    Download download(const QUrl& url) override;

    static bool isAllowedScheme(const QUrl& url);

private:
    Limits m_limits;
    WebTrafficGuard::Resolver m_resolver;
};
