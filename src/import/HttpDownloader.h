#pragma once

#include "import/ImportSteps.h"
#include "import/LocalDestinations.h"

#include <optional>

// Downloads a web address into memory on the calling thread: http and https only (redirects
// too), a time limit for connecting and for the whole transfer, and a cap on the size, so that
// an address from outside can neither read local files nor exhaust memory or an import slot. Nor
// can it reach services of this computer or its network, by its own address or by a redirect.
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
    explicit HttpDownloader(Limits limits) : m_limits(limits) {}

    Download download(const QUrl& url) override;

    static bool isAllowedScheme(const QUrl& url);

private:
    Limits m_limits;
};
