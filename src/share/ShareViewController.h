#pragma once

#include "share/SharePlatform.h"
#include "share/ShareRequest.h"

#include <QString>
#include <QUrl>

#include <memory>
#include <mutex>
#include <optional>

struct SharePost;

// The compose window's logic: its title, the note that is always valid, and Send and Cancel. Send
// writes everything shared into an import package (a folder "<id>.tabrino-package" with the copies
// in "Files" and an "Info.plist" of the note, the web addresses and an inventory), hands the package
// to the application and completes the request. Owned by a shared pointer: the loads of a Send hold
// it weakly. Main thread, except `prepareSharedObject`, which runs on the loads' threads.
class ShareViewController : public std::enable_shared_from_this<ShareViewController>
{
public:
    static inline const QString kPackageExtension = QStringLiteral("tabrino-package");
    static inline const QString kDefaultNote = QStringLiteral("Import via Share Dialog");

    // `request` may be null (no request to serve); it must outlive the controller.
    ShareViewController(ShareRequest* request, SharePlatform& platform);

    QString title() const { return m_title; }
    void viewDidLoad();
    bool isContentValid() const { return true; }
    // `contentText`: the note as the window reports it (none when it reports no text).
    void didSelectPost(const std::optional<QString>& contentText);
    void didSelectCancel();
    void completeRequest();

    void sendToTabrino(const QList<std::shared_ptr<ShareExtensionItem>>& items, const std::optional<QString>& note);
    // Copies a loaded file into `fileFolder`; the address of a location that is no file.
    std::optional<QString> prepareSharedObject(const std::optional<ShareError>& error, const QString& fileExtension,
                                               const QString& fileFolder, const std::optional<QUrl>& url);

    // The first free name in `folder`: the name, then "<stem>-1.<ext>", "<stem>-2.<ext>" …
    static QString uniqueName(const QString& folder, const QString& name);
    // The application's identifier: the share program's without its last component.
    static QString applicationIdentifier(const std::optional<QString>& ownIdentifier);

    // What kept the last Send from reaching the application; empty when nothing did.
    QString failure() const { return m_failure; }
    // The shared items of the last Send that are not in its package (each with the reason): a
    // file that could not be read or copied.
    QStringList notSent() const;
    // The package of the last Send (empty before one).
    QString packageFolder() const { return m_packageFolder; }

private:
    void handOverPackage(const std::shared_ptr<SharePost>& post);
    // `logged` goes to the log, `shown` to the user.
    void finishEarly(const QString& logged, const QString& shown);
    void addNotSent(const QString& what);

    ShareRequest* m_request;
    SharePlatform& m_platform;
    QString m_title;
    QString m_failure;
    QString m_packageFolder;
    mutable std::mutex m_notSentLock;
    QStringList m_notSent; // guarded by m_notSentLock: written by the loads' threads
};
