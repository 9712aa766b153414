#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

// An error as the share program reports it: a domain, a code and a text for people.
struct ShareError
{
    QString domain;
    int code = 0;
    QString description;

    // The general error domain and its code for a cancellation by the user.
    static inline const QString kCocoaDomain = QStringLiteral("NSCocoaErrorDomain");
    static constexpr int kUserCancelled = 3072;
};

// One thing that was shared: its type identifiers (most specific first) and where it is, a file or
// a web address.
struct ShareAttachment
{
    QStringList registeredTypeIdentifiers;
    QUrl location;
};

// What another program hands over. Only extension items carry attachments; a request holding
// anything else is taken as holding nothing.
class ShareInputItem
{
public:
    virtual ~ShareInputItem() = default;
};

class ShareExtensionItem : public ShareInputItem
{
public:
    std::optional<QList<ShareAttachment>> attachments;
};

// The share request the window serves: its items, and its end, by completion or cancellation.
class ShareRequest
{
public:
    virtual ~ShareRequest() = default;
    virtual QList<std::shared_ptr<ShareInputItem>> inputItems() const = 0;
    // `done` learns whether the request's time had run out.
    virtual void completeRequest(std::function<void(bool expired)> done) = 0;
    virtual void cancelRequest(const ShareError& error) = 0;
};
