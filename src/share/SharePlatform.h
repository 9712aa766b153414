#pragma once

#include "share/ShareRequest.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// What the package writer needs of the desktop. The real one works on the user's temporary folder,
// the desktop's application entries and the session bus; tests replace single operations.
class SharePlatform
{
public:
    virtual ~SharePlatform() = default;

    // A new, empty directory of its own in the user's temporary folder (mode 0700); none on failure.
    virtual std::optional<QString> itemReplacementDirectory();
    // Later, on a worker thread: where the attachment's content is (a file, or the web address
    // itself), or an error. The location is used only inside `done`.
    using Loaded = std::function<void(const std::optional<QUrl>& location, const std::optional<ShareError>& error)>;
    virtual void loadFileRepresentation(const ShareAttachment& attachment, const QString& typeIdentifier, Loaded done);
    // Copies a file; the reason when it fails.
    virtual std::optional<QString> copyItem(const QString& from, const QString& to);
    virtual std::optional<QString> ownBundleIdentifier();
    // The desktop entry of the application with that identifier, none when the desktop knows none.
    virtual std::optional<QString> applicationFor(const QString& bundleIdentifier);
    // Opens the locations with the application; later, on the main thread: an error text, or none.
    virtual void open(const QList<QUrl>& locations, const QString& application,
                      std::function<void(const std::optional<QString>& error)> done);
};
