#include "share/ShareViewController.h"

#include "share/ShareTypes.h"

#include "foundation/ContentTypes.h"
#include "foundation/Identifiers.h"
#include "foundation/Localization.h"
#include "foundation/MainThread.h"
#include "foundation/ZqLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QVariantList>
#include <QVariantMap>

#include <plist/plist.h>

#include <atomic>
#include <mutex>

namespace {

void say(ZqLogFlag level, const char* function, int line, const QString& message)
{
    ZqLog::sharedObject()->log(level, QStringLiteral(__FILE__), QString::fromLatin1(function), line, std::nullopt,
                               message);
}

const char* const kSend = "sendToTabrino(items:note:)";
const char* const kPrepare = "prepareSharedObject(error:fileExtension:fileFolder:url:)";

// The free name is chosen and taken under one lock, so that two loads never take the same name.
std::mutex namingLock;

plist_t toPlist(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::QVariantMap: {
        plist_t dict = plist_new_dict();
        const QVariantMap map = value.toMap();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it)
            plist_dict_set_item(dict, it.key().toUtf8().constData(), toPlist(it.value()));
        return dict;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        plist_t array = plist_new_array();
        for (const QVariant& item : value.toList())
            plist_array_append_item(array, toPlist(item));
        return array;
    }
    default: return plist_new_string(value.toString().toUtf8().constData());
    }
}

std::optional<QByteArray> xmlPropertyList(const QVariantMap& dictionary)
{
    plist_t root = toPlist(dictionary);
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root, &xml, &length);
    plist_free(root);
    if (!xml)
        return std::nullopt;
    QByteArray bytes(xml, qsizetype(length));
    plist_to_xml_free(xml);
    return bytes;
}

QString describeTypes(const QList<std::shared_ptr<ShareInputItem>>& items)
{
    // Counts and kinds only: names and addresses of what is shared may be private.
    int attachments = 0;
    QStringList kinds;
    for (const auto& item : items)
        if (auto* extensionItem = dynamic_cast<ShareExtensionItem*>(item.get());
            extensionItem && extensionItem->attachments)
            for (const ShareAttachment& a : *extensionItem->attachments) {
                ++attachments;
                kinds << a.registeredTypeIdentifiers.value(0);
            }
    return QStringLiteral("%1 items, %2 attachments (%3)")
        .arg(items.size())
        .arg(attachments)
        .arg(kinds.join(QStringLiteral(", ")));
}

} // namespace

// The working state of one Send.
struct SharePost
{
    QString packageFolder;
    QString filesFolder;
    std::atomic<int> pending{0};
    std::mutex urlsLock;
    QSet<QString> urls; // guarded by urlsLock
    QVariantList items;
    std::optional<QString> note;
    std::weak_ptr<ShareViewController> controller;
};

ShareViewController::ShareViewController(ShareRequest* request, SharePlatform& platform)
    : m_request(request), m_platform(platform)
{
}

void ShareViewController::viewDidLoad()
{
    m_title = lc(QStringLiteral("Papyrant"));
    const QList<std::shared_ptr<ShareInputItem>> items =
        m_request ? m_request->inputItems() : QList<std::shared_ptr<ShareInputItem>>();
    say(ZqLogFlag::info, "viewDidLoad()", __LINE__, QStringLiteral("Input Items = ") + describeTypes(items));
}

void ShareViewController::didSelectPost(const std::optional<QString>& contentText)
{
    say(ZqLogFlag::info, "didSelectPost()", __LINE__, QStringLiteral("ShareViewController didSelectPost"));
    QList<std::shared_ptr<ShareExtensionItem>> items;
    if (m_request) {
        for (const auto& item : m_request->inputItems()) {
            auto extensionItem = std::dynamic_pointer_cast<ShareExtensionItem>(item);
            if (!extensionItem) {
                items.clear(); // all or nothing
                break;
            }
            items << extensionItem;
        }
    }
    sendToTabrino(items, contentText);
}

void ShareViewController::didSelectCancel()
{
    say(ZqLogFlag::info, "didSelectCancel()", __LINE__, QStringLiteral("ShareViewController didSelectCancel"));
    if (m_request)
        m_request->cancelRequest(ShareError{ShareError::kCocoaDomain, ShareError::kUserCancelled, QString()});
}

void ShareViewController::completeRequest()
{
    if (!m_request)
        return;
    m_request->completeRequest([](bool expired) {
        say(ZqLogFlag::debug, "completeRequest()", __LINE__,
            QStringLiteral("SHARED Complete. Expired = ")
                + (expired ? QStringLiteral("true") : QStringLiteral("false")));
    });
}

void ShareViewController::finishEarly(const QString& logged, const QString& shown)
{
    m_failure = shown;
    say(ZqLogFlag::warning, kSend, __LINE__, logged);
    completeRequest();
}

QStringList ShareViewController::notSent() const
{
    std::lock_guard lock(m_notSentLock);
    return m_notSent;
}

void ShareViewController::addNotSent(const QString& what)
{
    std::lock_guard lock(m_notSentLock);
    m_notSent << what;
}

void ShareViewController::sendToTabrino(const QList<std::shared_ptr<ShareExtensionItem>>& items,
                                        const std::optional<QString>& note)
{
    m_failure.clear();
    {
        std::lock_guard lock(m_notSentLock);
        m_notSent.clear();
    }
    auto post = std::make_shared<SharePost>();
    post->note = note;
    post->controller = weak_from_this();
    const std::optional<QString> directory = m_platform.itemReplacementDirectory();
    if (!directory) {
        finishEarly(QStringLiteral("Failed to create temporary folder"),
                    lc(QStringLiteral("Failed to create temporary folder")));
        return;
    }
    post->packageFolder = *directory + QLatin1Char('/') + zqUUID() + QLatin1Char('.') + kPackageExtension;
    if (!QDir().mkpath(post->packageFolder)) {
        finishEarly(QStringLiteral("Failed to create temp directory: ") + post->packageFolder,
                    lc(QStringLiteral("Failed to create temp directory: %@"))
                        .replace(QStringLiteral("%@"), post->packageFolder));
        return;
    }
    m_packageFolder = post->packageFolder;
    post->filesFolder = post->packageFolder + QStringLiteral("/Files");
    if (!QDir().mkpath(post->filesFolder)) {
        finishEarly(QStringLiteral("Failed to create files directory: ") + post->filesFolder,
                    lc(QStringLiteral("Failed to create files directory: %@"))
                        .replace(QStringLiteral("%@"), post->filesFolder));
        return;
    }
    say(ZqLogFlag::info, kSend, __LINE__, QStringLiteral("SHARED Folder: ") + post->packageFolder);

    struct Load
    {
        ShareAttachment attachment;
        QString identifier;
        QString extension;
    };
    QList<Load> loads;
    for (const auto& item : items) {
        if (!item->attachments)
            continue;
        for (const ShareAttachment& attachment : *item->attachments) {
            const QStringList& registered = attachment.registeredTypeIdentifiers;
            say(ZqLogFlag::debug, kSend, __LINE__,
                QStringLiteral("registeredTypeIdentifiers: (") + registered.join(QStringLiteral(", "))
                    + QLatin1Char(')'));
            const auto conformsTo = [&](const QString& type) {
                for (const QString& id : registered)
                    if (ContentTypes::conformsTo(id, type))
                        return true;
                return false;
            };
            std::optional<QString> identifier;
            QString extension;
            if (conformsTo(ShareTypes::kPdf)) {
                identifier = ShareTypes::kPdf;
                extension = QStringLiteral("pdf");
            } else if (conformsTo(ShareTypes::kImage)) {
                identifier = registered.isEmpty() ? ShareTypes::kTiff : registered.first();
                extension = registered.isEmpty() ? QString() : filenameExtensionForUTI(registered.first());
                if (extension.isEmpty())
                    extension = QStringLiteral("tiff");
            } else if (conformsTo(ContentTypes::kMailMessage)) {
                identifier = ContentTypes::kMailMessage;
                extension = QStringLiteral("eml");
            } else if (conformsTo(ContentTypes::kMailEmlx)) {
                identifier = ContentTypes::kMailEmlx;
                extension = QStringLiteral("emlx");
            } else if (conformsTo(ShareTypes::kUrl)) {
                identifier = ShareTypes::kUrl;
            }
            post->items << QVariantMap{{QStringLiteral("registeredTypeIdentifiers"), registered},
                                       {QStringLiteral("identifier"), identifier.value_or(QString())},
                                       {QStringLiteral("extension"), extension}};
            say(ZqLogFlag::debug, kSend, __LINE__,
                QStringLiteral("canonical identifier = ") + identifier.value_or(QStringLiteral("nil")));
            if (identifier)
                loads << Load{attachment, *identifier, extension};
        }
    }

    // The hand-over runs once the last load has left; at once when nothing is loaded.
    const auto leave = [](const std::shared_ptr<SharePost>& post) {
        if (--post->pending > 0)
            return;
        zqRunOnMainAsync([post] {
            if (auto controller = post->controller.lock())
                controller->handOverPackage(post);
        });
    };
    post->pending = int(loads.size()) + 1; // one for the scan itself
    for (const Load& load : loads) {
        m_platform.loadFileRepresentation(
            load.attachment, load.identifier,
            [post, leave, extension = load.extension](const std::optional<QUrl>& url,
                                                      const std::optional<ShareError>& error) {
                if (auto controller = post->controller.lock()) {
                    if (auto address = controller->prepareSharedObject(error, extension, post->filesFolder, url)) {
                        std::lock_guard lock(post->urlsLock);
                        post->urls.insert(*address);
                    }
                }
                leave(post);
            });
    }
    leave(post);
}

std::optional<QString> ShareViewController::prepareSharedObject(const std::optional<ShareError>& error,
                                                                const QString& fileExtension, const QString& fileFolder,
                                                                const std::optional<QUrl>& url)
{
    say(ZqLogFlag::debug, kPrepare, __LINE__,
        QStringLiteral("SHARED Url: ") + (url ? url->toString() : QStringLiteral("nil")) + QStringLiteral(", Error = ")
            + (error ? error->description : QStringLiteral("nil")));
    if (error) {
        addNotSent(error->description.isEmpty() ? lc(QStringLiteral("An item could not be read."))
                                                : error->description);
        return std::nullopt;
    }
    if (!url)
        return std::nullopt;
    if (!url->isLocalFile())
        return url->toString(QUrl::FullyEncoded);

    const QString path = url->toLocalFile();
    const QFileInfo source(path);
    const QString ownExtension = source.suffix();
    const QString extension = ownExtension.isEmpty() ? fileExtension : ownExtension;
    QString name = source.fileName();
    if (!extension.isEmpty() && !name.endsWith(QLatin1Char('.') + extension))
        name += QLatin1Char('.') + extension;
    if (source.exists())
        say(ZqLogFlag::debug, kPrepare, __LINE__,
            QStringLiteral("File at URL size = %1 bytes, pathExtension=%2, detectedExt=%3")
                .arg(source.size())
                .arg(ownExtension, extension));

    std::lock_guard naming(namingLock);
    const QString unique = uniqueName(fileFolder, name);
    const std::optional<QString> copyError = m_platform.copyItem(path, fileFolder + QLatin1Char('/') + unique);
    if (!copyError) {
        say(ZqLogFlag::info, kPrepare, __LINE__, QStringLiteral("Copied file to Files/") + unique);
        return std::nullopt;
    }
    say(ZqLogFlag::error, kPrepare, __LINE__,
        QStringLiteral("Error copying file: ") + *copyError + QStringLiteral(". Attempting raw write"));
    // The raw copy gets a free name too, so that two failed copies never overwrite each other.
    const QString stem = QFileInfo(name).suffix().isEmpty() ? name : name.left(name.lastIndexOf(QLatin1Char('.')));
    const QString rawName = uniqueName(fileFolder, stem + QStringLiteral(".raw"));
    QFile in(path);
    QFile out(fileFolder + QLatin1Char('/') + rawName);
    if (!in.open(QIODevice::ReadOnly)) {
        say(ZqLogFlag::error, kPrepare, __LINE__,
            QStringLiteral("Failed to write raw data fallback: ") + in.errorString());
        addNotSent(source.fileName() + QStringLiteral(": ") + in.errorString());
        return std::nullopt;
    }
    const QByteArray bytes = in.readAll();
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) {
        say(ZqLogFlag::error, kPrepare, __LINE__,
            QStringLiteral("Failed to write raw data fallback: ") + out.errorString());
        addNotSent(source.fileName() + QStringLiteral(": ") + out.errorString());
        return std::nullopt;
    }
    say(ZqLogFlag::info, kPrepare, __LINE__, QStringLiteral("Wrote raw data to Files/") + rawName);
    return std::nullopt;
}

QString ShareViewController::uniqueName(const QString& folder, const QString& name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const bool hasExtension = dot > 0 && dot < name.size() - 1;
    const QString stem = hasExtension ? name.left(dot) : name;
    const QString extension = hasExtension ? name.mid(dot + 1) : QString();
    QString candidate = name;
    for (int counter = 1; QFileInfo::exists(folder + QLatin1Char('/') + candidate); ++counter)
        candidate = stem + QLatin1Char('-') + QString::number(counter)
                    + (hasExtension ? QLatin1Char('.') + extension : QString());
    return candidate;
}

QString ShareViewController::applicationIdentifier(const std::optional<QString>& ownIdentifier)
{
    if (!ownIdentifier || !ownIdentifier->contains(QLatin1Char('.')))
        return QString();
    QStringList parts = ownIdentifier->split(QLatin1Char('.'));
    parts.removeLast();
    return parts.join(QLatin1Char('.'));
}

void ShareViewController::handOverPackage(const std::shared_ptr<SharePost>& post)
{
    QStringList urls;
    {
        std::lock_guard lock(post->urlsLock);
        urls = post->urls.values();
    }
    urls.sort();
    const QVariantMap info{{QStringLiteral("note"), post->note.value_or(kDefaultNote)},
                           {QStringLiteral("urls"), urls},
                           {QStringLiteral("items"), post->items}};
    if (const auto xml = xmlPropertyList(info)) {
        QFile file(post->packageFolder + QStringLiteral("/Info.plist"));
        if (!file.open(QIODevice::WriteOnly) || file.write(*xml) != xml->size())
            m_failure = lc(QStringLiteral("Info.plist could not be written: %@"))
                            .replace(QStringLiteral("%@"), file.errorString());
    }

    const QString identifier = applicationIdentifier(m_platform.ownBundleIdentifier());
    say(ZqLogFlag::info, kSend, __LINE__, QStringLiteral("Attempting to open with bundle ID: ") + identifier);
    const std::optional<QString> application = m_platform.applicationFor(identifier);
    if (!application) {
        say(ZqLogFlag::error, kSend, __LINE__,
            QStringLiteral("Failed to find application with bundle ID: ") + identifier);
        // What the user reads: the program is missing, and what would find it.
        m_failure = lc(QStringLiteral("Papyrant is not installed for this user: there is no desktop entry "
                                      "\"%@.desktop\". Install Papyrant, then send again."))
                        .replace(QStringLiteral("%@"),
                                 identifier.isEmpty() ? QStringLiteral("de.quenby.Papyrant") : identifier);
        completeRequest();
        return;
    }
    auto self = shared_from_this();
    m_platform.open(
        {QUrl::fromLocalFile(post->packageFolder)}, *application, [self](const std::optional<QString>& error) {
            if (error) {
                say(ZqLogFlag::error, kSend, __LINE__, QStringLiteral("Failed to open folder: ") + *error);
                self->m_failure = lc(QStringLiteral("Failed to open folder: %@")).replace(QStringLiteral("%@"), *error);
            } else {
                say(ZqLogFlag::info, kSend, __LINE__, QStringLiteral("Successfully opened folder"));
            }
            zqRunOnMainAsync([self] { self->completeRequest(); });
        });
}
