/*
 * Checks the writing of share packages from the shared items to the finished folder, and the
 * outcome reported afterwards. ShareWriterTest sends through a real ShareViewController, whose
 * platform is a fake that fails on demand and whose request records its completion or
 * cancellation. After each send the package is read back from disk, with Info.plist parsed by
 * libplist, so the tests judge the files and not the controller's own view of them. The platform,
 * the request and the controller live for a whole test, and their records add up over several
 * sends. Two smaller tests at the end use the real SharePlatform and ShareTypes directly.
 */
#include "share/ShareViewController.h"
#include "share/ShareOutcome.h"
#include "share/ShareTypes.h"

#include "support/MainLoop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QVariant>

#include <plist/plist.h>

#include <gtest/gtest.h>

#include <mutex>

#include <sys/stat.h>

namespace {

using testsupport::pumpUntil;

// The desktop as the writer sees it, with the failures a test asks for.
class FakePlatform : public SharePlatform
{
public:
    // The folder need not exist yet; itemReplacementDirectory() makes it along with its first
    // subfolder.
    explicit FakePlatform(const QString& temp) : m_temp(temp) {}

    // Each call gets a folder of its own, "replace-1", then "replace-2". The count goes up even
    // when the call is told to fail, so it tells how often a folder was asked for.
    std::optional<QString> itemReplacementDirectory() override
    {
        ++directoriesMade;
        if (noDirectory)
            return std::nullopt;
        const QString dir = m_temp + QStringLiteral("/replace-") + QString::number(directoriesMade);
        QDir().mkpath(dir);
        return dir;
    }
    void loadFileRepresentation(const ShareAttachment& attachment, const QString& type, Loaded done) override
    {
        {
            // Loads may be asked for from more than one thread, so the list is guarded. The block
            // ends before the load goes on, so the lock is not held while `done` runs.
            std::lock_guard lock(m_lock);
            loadedTypes << type;
        }
        if (failingLoads.contains(attachment.location)) {
            // The failure arrives from a pool thread and possibly after this method has returned,
            // so the controller has to cope with a late answer from another thread.
            QThreadPool::globalInstance()->start([done] {
                done(std::nullopt, ShareError{QStringLiteral("NSCocoaErrorDomain"), 260, QStringLiteral("gone")});
            });
            return;
        }
        SharePlatform::loadFileRepresentation(attachment, type, std::move(done));
    }
    // The returned text is the error; an empty optional means the copy was made.
    std::optional<QString> copyItem(const QString& from, const QString& to) override
    {
        // Matched by the source's file name alone, whatever its folder, so each file of that name
        // fails.
        if (failingCopies.contains(QFileInfo(from).fileName()))
            return QStringLiteral("disk full");
        return SharePlatform::copyItem(from, to);
    }
    std::optional<QString> ownBundleIdentifier() override { return ownId; }
    std::optional<QString> applicationFor(const QString& id) override
    {
        // Noted before the answer is chosen, so an identifier that names no application is
        // recorded too.
        askedFor << id;
        // Just this identifier has an application, so a wrongly derived one shows up as "not
        // installed".
        if (id == QLatin1String("de.quenby.Papyrant"))
            return QStringLiteral("/apps/de.quenby.Papyrant.desktop");
        return std::nullopt;
    }
    void open(const QList<QUrl>& locations, const QString& application,
              std::function<void(const std::optional<QString>&)> done) override
    {
        opened << locations;
        openedWith = application;
        // The answer is queued to the main event loop, so it comes after open() has returned, and
        // a test has to pump to see the request completed. The error is copied now; a later change
        // of openError does not alter this answer.
        QMetaObject::invokeMethod(
            qApp, [done, error = openError] { done(error); }, Qt::QueuedConnection);
    }

    bool noDirectory = false;
    int directoriesMade = 0;
    // Loads fail by full location, so two files of equal name can be told apart here, unlike in
    // failingCopies.
    QSet<QUrl> failingLoads;
    QSet<QString> failingCopies;
    // The main program's identifier is this one without its last part:
    // "de.quenby.Papyrant.ShareExtension" gives "de.quenby.Papyrant".
    std::optional<QString> ownId = QStringLiteral("de.quenby.Papyrant.ShareExtension");
    // Empty means that opening succeeds.
    std::optional<QString> openError;
    QStringList askedFor;
    // Never cleared by the fake, so after two sends that each open a package it holds two
    // locations.
    QList<QUrl> opened;
    QString openedWith;
    QStringList loadedTypes;

private:
    QString m_temp;
    std::mutex m_lock;
};

// Keeps the count of completions and the last cancellation error, so a test can check both that a
// share ended and how.
class FakeRequest : public ShareRequest
{
public:
    QList<std::shared_ptr<ShareInputItem>> items;
    int completed = 0;
    std::optional<ShareError> cancelled;

    QList<std::shared_ptr<ShareInputItem>> inputItems() const override { return items; }
    void completeRequest(std::function<void(bool)> done) override
    {
        ++completed;
        done(false);
    }
    void cancelRequest(const ShareError& error) override { cancelled = error; }
};

// Turns a plist tree into Qt values by calling itself for nested nodes, so that tests can compare
// with plain lists and strings. The caller keeps the tree and frees it.
QVariant fromPlist(plist_t node)
{
    switch (plist_get_node_type(node)) {
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        char* key = nullptr;
        plist_t value = nullptr;
        // The key is a copy that must be freed for each entry, while the value still belongs to
        // the dictionary and must not be. A null key marks the end.
        for (plist_dict_next_item(node, it, &key, &value); key; plist_dict_next_item(node, it, &key, &value)) {
            map.insert(QString::fromUtf8(key), fromPlist(value));
            free(key);
            key = nullptr;
        }
        // The iterator was allocated for the caller, who has to free it.
        free(it);
        return map;
    }
    case PLIST_ARRAY: {
        QVariantList list;
        // The array keeps its items, so they are read without being freed.
        for (uint32_t i = 0; i < plist_array_get_size(node); ++i)
            list << fromPlist(plist_array_get_item(node, i));
        return list;
    }
    case PLIST_STRING: {
        // The text is a copy made for the caller, hence the free() once it has been converted.
        char* text = nullptr;
        plist_get_string_val(node, &text);
        const QString value = QString::fromUtf8(text);
        free(text);
        return value;
    }
    // A number, date or other unexpected type becomes a visible marker, so a comparison with the
    // expected string fails instead of matching an empty value.
    default: return QStringLiteral("<other>");
    }
}

// A package as found on disk after a send. If Info.plist is missing or cannot be parsed, `info`
// stays empty and the checks on it fail.
struct Package
{
    QString folder;
    QByteArray infoXml;
    QVariantMap info;
    QStringList files;
};

class ShareWriterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The platform comes first, because the controller is given a reference to it.
        platform = std::make_unique<FakePlatform>(dir.filePath(QStringLiteral("tmp")));
        controller = std::make_shared<ShareViewController>(&request, *platform);
    }

    // A file of the test, in a folder of its own so that equal names can be shared.
    QUrl file(const QString& name, const QByteArray& content = "content")
    {
        // The number grows with each call, so two files called "invoice.pdf" lie in "src/1" and
        // "src/2".
        const QString folder = dir.filePath(QStringLiteral("src/%1").arg(++m_files));
        QDir().mkpath(folder);
        QFile f(folder + QLatin1Char('/') + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        // The content is flushed when `f` is destroyed on return, so the caller gets the location
        // of a complete file.
        return QUrl::fromLocalFile(f.fileName());
    }
    static std::shared_ptr<ShareExtensionItem> item(const QList<ShareAttachment>& attachments)
    {
        auto made = std::make_shared<ShareExtensionItem>();
        made->attachments = attachments;
        return made;
    }

    // Sends and waits until the request is completed; the package as written.
    Package send(const QList<std::shared_ptr<ShareExtensionItem>>& items, const std::optional<QString>& note)
    {
        // Waiting for more than the former count lets one test send several times; a fixed 1 would
        // be met at once by the second send.
        const int before = request.completed;
        controller->sendToTabrino(items, note);
        EXPECT_TRUE(pumpUntil([&] { return request.completed > before; }));
        Package package;
        package.folder = controller->packageFolder();
        // Read only after the wait, when the package is finished.
        QFile info(package.folder + QStringLiteral("/Info.plist"));
        if (info.open(QIODevice::ReadOnly)) {
            package.infoXml = info.readAll();
            plist_t root = nullptr;
            // The root stays null when the text is no valid plist, and then there is nothing to
            // convert or free.
            plist_from_xml(package.infoXml.constData(), uint32_t(package.infoXml.size()), &root);
            if (root) {
                package.info = fromPlist(root).toMap();
                plist_free(root);
            }
        }
        package.files =
            QDir(package.folder + QStringLiteral("/Files")).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        // The names come sorted, and hidden files are listed too, so a leftover the writer did not
        // clean up would be seen.
        return package;
    }

    // The order matters for the end of a test: members go in reverse, so the controller goes
    // before the platform and the request it was given, and the folder goes last.
    QTemporaryDir dir;
    FakeRequest request;
    std::unique_ptr<FakePlatform> platform;
    std::shared_ptr<ShareViewController> controller;

private:
    int m_files = 0;
};

} // namespace

// With nothing to send, the package still has its full form: the "Files" folder, the three keys in
// Info.plist and a default note, used because no note was given at all.
TEST_F(ShareWriterTest, AnEmptyShareStillMakesAndOpensAPackage)
{
    const Package package = send({}, std::nullopt);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("/[0-9a-z]{26}\\.tabrino-package$")).match(package.folder).hasMatch())
        << package.folder.toStdString();
    EXPECT_TRUE(QFileInfo(package.folder + QStringLiteral("/Files")).isDir());
    EXPECT_TRUE(package.files.isEmpty());
    EXPECT_TRUE(package.infoXml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_TRUE(package.infoXml.contains("<plist version=\"1.0\">"));
    // The keys come sorted out of the map, so this checks which keys there are and not their order
    // in the file.
    EXPECT_EQ(package.info.keys(),
              (QStringList{QStringLiteral("items"), QStringLiteral("note"), QStringLiteral("urls")}));
    EXPECT_EQ(package.info.value(QStringLiteral("note")), QStringLiteral("Import via Share Dialog"));
    EXPECT_EQ(package.info.value(QStringLiteral("urls")).toList(), QVariantList());
    EXPECT_EQ(package.info.value(QStringLiteral("items")).toList(), QVariantList());
    EXPECT_EQ(platform->askedFor, QStringList{QStringLiteral("de.quenby.Papyrant")});
    EXPECT_EQ(platform->opened, QList<QUrl>{QUrl::fromLocalFile(package.folder)});
    EXPECT_EQ(request.completed, 1);
    EXPECT_TRUE(controller->failure().isEmpty());
}

TEST_F(ShareWriterTest, NamesAndTypesOfSharedFiles)
{
    // shared name, its registered types, the copy's name (empty: not copied), identifier, extension
    struct Row
    {
        // The name the file has when it is shared, in UTF-8 because one row has an umlaut.
        const char* name;
        QStringList types;
        // The empty string marks a file that must not turn up in the package.
        const char* copied;
        const char* identifier;
        // The extension that belongs to the detected type, which may differ from that of the copy:
        // "photo.pdf" shared as TIFF keeps its name but is recorded with "tiff".
        const char* extension;
    } const rows[] = {
        {"scan", {QStringLiteral("com.adobe.pdf")}, "scan.pdf", "com.adobe.pdf", "pdf"},
        {"Scan.PDF", {QStringLiteral("com.adobe.pdf")}, "Scan.PDF", "com.adobe.pdf", "pdf"},
        // The file's own extension wins over the detected one.
        {"photo.pdf", {QStringLiteral("public.tiff")}, "photo.pdf", "public.tiff", "tiff"},
        {"beleg.jpg", {QStringLiteral("public.jpeg")}, "beleg.jpg", "public.jpeg", "jpeg"},
        {"bild", {QStringLiteral("public.image")}, "bild.tiff", "public.image", "tiff"},
        // PDF before image.
        {"both", {QStringLiteral("public.jpeg"), QStringLiteral("com.adobe.pdf")}, "both.pdf", "com.adobe.pdf", "pdf"},
        {"message", {QStringLiteral("com.apple.mail.email")}, "message.eml", "com.apple.mail.email", "eml"},
        {"Rechnung März & Söhne; \"Kopie\" (2).pdf",
         {QStringLiteral("com.adobe.pdf")},
         "Rechnung März & Söhne; \"Kopie\" (2).pdf",
         "com.adobe.pdf",
         "pdf"},
        {"archive.tar.gz", {QStringLiteral("public.data")}, "", "", ""},
    };
    QList<ShareAttachment> attachments;
    // All rows go out in one item, so they also show that one file's type does not affect the
    // next.
    for (const Row& r : rows)
        attachments << ShareAttachment{r.types, file(QString::fromUtf8(r.name))};
    const Package package = send({item(attachments)}, QStringLiteral("Belege Mai"));

    QStringList expected;
    // The first character is tested, which is the terminator for a row with an empty `copied`.
    for (const Row& r : rows)
        if (*r.copied)
            expected << QString::fromUtf8(r.copied);
    // Brought into the order of the folder listing, where capitals come first: "Scan.PDF" stands
    // before "beleg.jpg".
    expected.sort();
    EXPECT_EQ(package.files, expected);
    const QVariantList items = package.info.value(QStringLiteral("items")).toList();
    ASSERT_EQ(items.size(), int(std::size(rows)));
    // The records are matched by index, so they must keep the order in which the files were
    // shared.
    for (int i = 0; i < items.size(); ++i) {
        const QVariantMap record = items[i].toMap();
        // Exactly the three keys checked below, and no others.
        EXPECT_EQ(record.size(), 3);
        EXPECT_EQ(record.value(QStringLiteral("registeredTypeIdentifiers")).toStringList(), rows[i].types) << i;
        EXPECT_EQ(record.value(QStringLiteral("identifier")).toString(), QLatin1String(rows[i].identifier)) << i;
        EXPECT_EQ(record.value(QStringLiteral("extension")).toString(), QLatin1String(rows[i].extension)) << i;
    }
    // The unsupported file is listed, never loaded.
    EXPECT_EQ(platform->loadedTypes.size(), int(std::size(rows)) - 1);
    EXPECT_EQ(package.info.value(QStringLiteral("note")), QStringLiteral("Belege Mai"));
}

// Two items with four attachments each mix every case. Of the eight, three invoices are copied,
// two locked files are kept as raw bytes, two are the same address and one cannot be loaded, so
// "Files" holds five entries. In the sorted list "invoice-1.pdf" precedes "invoice.pdf" because
// "-" sorts before ".".
TEST_F(ShareWriterTest, EqualNamesAddressesNotesAndFailures)
{
    const QStringList pdf{QStringLiteral("com.adobe.pdf")};
    const QStringList url{QStringLiteral("public.url")};
    const QUrl page(QStringLiteral("https://shop.example/rechnung?id=7"));
    const QUrl gone = file(QStringLiteral("gone.pdf"));
    platform->failingLoads << gone;
    platform->failingCopies << QStringLiteral("locked.pdf");
    // Shared twice below, so the fallback name is taken the second time and must become
    // "locked-1.raw".
    const QUrl locked = file(QStringLiteral("locked.pdf"), "raw bytes");
    const Package package =
        send({item({{pdf, file(QStringLiteral("invoice.pdf"))},
                    {pdf, file(QStringLiteral("invoice.pdf"))},
                    {url, page},
                    {pdf, gone}}),
              item({{pdf, file(QStringLiteral("invoice.pdf"))}, {url, page}, {pdf, locked}, {pdf, locked}})},
             QString());
    // Equal names each get a free one; a copy that fails leaves the bytes under a ".raw" name,
    // free as well; a load that fails adds nothing.
    EXPECT_EQ(package.files, (QStringList{QStringLiteral("invoice-1.pdf"), QStringLiteral("invoice-2.pdf"),
                                          QStringLiteral("invoice.pdf"), QStringLiteral("locked-1.raw"),
                                          QStringLiteral("locked.raw")}));
    QFile raw(package.folder + QStringLiteral("/Files/locked.raw"));
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_EQ(raw.readAll(), QByteArray("raw bytes"));
    // The address shared twice is listed once; an empty note stays empty.
    EXPECT_EQ(package.info.value(QStringLiteral("urls")).toStringList(), QStringList{page.toString()});
    // An empty text counts as a given note; the default note is used only when the optional itself
    // is empty.
    EXPECT_EQ(package.info.value(QStringLiteral("note")), QString());
    // Each attachment has a record, also the repeated address and the file that failed to load.
    EXPECT_EQ(package.info.value(QStringLiteral("items")).toList().size(), 8);
    EXPECT_EQ(platform->opened.size(), 1);
}

// The number goes before the last extension and rises until a name is free. The rows share one
// folder and build on each other: by the third, "report.pdf" and "report-1.pdf" both exist, so
// "report-2.pdf" is chosen.
TEST_F(ShareWriterTest, UniqueNames)
{
    const QString folder = dir.filePath(QStringLiteral("names"));
    QDir().mkpath(folder);
    struct Row
    {
        // A file made before the name is asked for; it stays for the rows that follow. Empty means
        // none is added.
        const char* present;
        const char* name;
        const char* chosen;
    } const rows[] = {
        {"", "report.pdf", "report.pdf"},
        {"report.pdf", "report.pdf", "report-1.pdf"},
        {"report-1.pdf", "report.pdf", "report-2.pdf"},
        {"notes", "notes", "notes-1"},
        {"a.tar.gz", "a.tar.gz", "a.tar-1.gz"},
    };
    for (const Row& r : rows) {
        if (*r.present)
            QFile(folder + QLatin1Char('/') + QLatin1String(r.present)).open(QIODevice::WriteOnly);
        EXPECT_EQ(ShareViewController::uniqueName(folder, QLatin1String(r.name)), QLatin1String(r.chosen)) << r.name;
    }
    // A folder of that name counts as taken as well.
    QDir().mkpath(folder + QStringLiteral("/Files"));
    EXPECT_EQ(ShareViewController::uniqueName(folder, QStringLiteral("Files")), QStringLiteral("Files-1"));
}

// The three ways a send can fail as a whole. In each the request is still completed, so the share
// never hangs, and the controller keeps the reason.
TEST_F(ShareWriterTest, NoApplicationNoFolderAndNoOpening)
{
    // An identifier without "." names no application: the failure is kept and the request completed.
    platform->ownId = QStringLiteral("standalone");
    send({}, std::nullopt);
    // The lookup is still made, with an empty identifier, and finds nothing.
    EXPECT_EQ(platform->askedFor, QStringList{QString()});
    EXPECT_TRUE(platform->opened.isEmpty());
    EXPECT_TRUE(controller->failure().startsWith(QStringLiteral("Papyrant is not installed")))
        << controller->failure().toStdString();
    EXPECT_EQ(request.completed, 1);

    // With the identifier back in place an application is found, so the failure can only come from
    // the opening.
    platform->ownId = QStringLiteral("de.quenby.Papyrant.ShareExtension");
    platform->openError = QStringLiteral("no such program");
    send({}, std::nullopt);
    // The text is compared whole, so the reason of the previous send must have been replaced.
    EXPECT_EQ(controller->failure(), QStringLiteral("Failed to open folder: no such program"));
    EXPECT_EQ(request.completed, 2);

    platform->noDirectory = true;
    controller->sendToTabrino({}, std::nullopt);
    // Checked without pumping: with no folder to write to, the request is completed before
    // sendToTabrino() returns.
    EXPECT_EQ(request.completed, 3); // at once
    EXPECT_EQ(controller->failure(), QStringLiteral("Failed to create temporary folder"));

    EXPECT_EQ(ShareViewController::applicationIdentifier(QStringLiteral("a.b.App.Ext")), QStringLiteral("a.b.App"));
    // No identifier is treated like one without a dot and gives an empty text.
    EXPECT_EQ(ShareViewController::applicationIdentifier(std::nullopt), QString());
}

// A shared file that cannot be read is not in the package: the rest is sent, and the program
// says which items are missing and ends with a status of its own instead of success.
TEST_F(ShareWriterTest, AFileThatCannotBeReadIsNamedAndTheSendIsNoSuccess)
{
    const QStringList pdf{QStringLiteral("com.adobe.pdf")};
    // A send without any failure first, as the measure for the one below.
    Package package = send({item({{pdf, file(QStringLiteral("invoice.pdf"))}})}, std::nullopt);
    EXPECT_TRUE(controller->notSent().isEmpty());
    EXPECT_EQ(ShareOutcome::of(*controller).status, ShareOutcome::Sent);
    EXPECT_TRUE(ShareOutcome::of(*controller).message.isEmpty());

    // The folder "nowhere" is never made, so this file did not exist at any time.
    const QUrl missing = QUrl::fromLocalFile(dir.filePath(QStringLiteral("src/nowhere/receipt.pdf")));
    // A file that went away between being listed and being sent.
    const QUrl locked = file(QStringLiteral("locked.pdf"));
    QFile::remove(locked.toLocalFile());
    package = send({item({{pdf, file(QStringLiteral("invoice.pdf"))}, {pdf, missing}, {pdf, locked}})}, std::nullopt);
    EXPECT_EQ(package.files, QStringList{QStringLiteral("invoice.pdf")});
    // The list adds up over both sends, so the second package is the second entry.
    EXPECT_EQ(platform->opened.size(), 2) << "what could be read is still sent";
    const QStringList notSent = controller->notSent();
    ASSERT_EQ(notSent.size(), 2);
    // The entries are joined, so the check depends neither on their order nor on the wording
    // around the file name.
    EXPECT_TRUE(notSent.join(u' ').contains(QStringLiteral("receipt.pdf")));
    EXPECT_TRUE(notSent.join(u' ').contains(QStringLiteral("locked.pdf")));
    const ShareOutcome outcome = ShareOutcome::of(*controller);
    EXPECT_EQ(outcome.status, ShareOutcome::PartlySent);
    EXPECT_TRUE(outcome.message.contains(QStringLiteral("receipt.pdf")));

    // A package that never reached Papyrant outweighs a missing item.
    platform->openError = QStringLiteral("no such program");
    // Both failures happen in this send, and the status must be that of the worse one.
    send({item({{pdf, missing}})}, std::nullopt);
    EXPECT_EQ(ShareOutcome::of(*controller).status, ShareOutcome::NotHandedOver);
}

TEST_F(ShareWriterTest, PostCancelAndTheTitle)
{
    controller->viewDidLoad();
    EXPECT_EQ(controller->title(), QStringLiteral("Papyrant"));
    EXPECT_TRUE(controller->isContentValid());

    // Anything that is not an extension item empties the whole list.
    request.items = {item({{{QStringLiteral("com.adobe.pdf")}, file(QStringLiteral("a.pdf"))}}),
                     std::make_shared<ShareInputItem>()};
    // The valid PDF beside the plain input item is dropped as well, so the package's "Files"
    // folder ends up empty.
    controller->didSelectPost(QString());
    ASSERT_TRUE(pumpUntil([&] { return request.completed == 1; }));
    EXPECT_TRUE(QDir(controller->packageFolder() + QStringLiteral("/Files")).isEmpty());

    // Cancel: the user's cancellation, and nothing written.
    const int made = platform->directoriesMade;
    controller->didSelectCancel();
    ASSERT_TRUE(request.cancelled);
    EXPECT_EQ(request.cancelled->domain, QStringLiteral("NSCocoaErrorDomain"));
    EXPECT_EQ(request.cancelled->code, 3072);
    EXPECT_TRUE(request.cancelled->description.isEmpty());
    EXPECT_EQ(platform->directoriesMade, made);
}

// Uses the real platform, as the fake makes its folders in its own way.
TEST(SharePlatformTest, TheTemporaryDirectoryIsTheUsersAlone)
{
    SharePlatform platform;
    const auto made = platform.itemReplacementDirectory();
    ASSERT_TRUE(made);
    struct stat info
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(*made).constData(), &info), 0);
    // The mode also holds the kind of file, so only the permission bits are compared: 0700 lets
    // the owner in and nobody else.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(QDir(*made).isEmpty());
    QDir(*made).removeRecursively();
}

// Goes through files with a known beginning, a web address, a mail file and bytes that match
// nothing, which fall back to "public.data".
TEST(ShareTypesTest, ContentDecidesTheType)
{
    QTemporaryDir dir;
    // The file is closed when the lambda returns, so its bytes are on disk before the type is
    // looked up.
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return QUrl::fromLocalFile(f.fileName());
    };
    // Without an extension, only the "%PDF" at the beginning can tell the type.
    EXPECT_EQ(ShareTypes::identifiersForLocation(write(QStringLiteral("noname"), "%PDF-1.4\n%\xe2\xe3\n")),
              QStringList{QStringLiteral("com.adobe.pdf")});
    EXPECT_EQ(ShareTypes::identifiersForLocation(write(QStringLiteral("x.png"), "\x89PNG\r\n\x1a\n")),
              QStringList{QStringLiteral("public.png")});
    EXPECT_EQ(ShareTypes::identifiersForLocation(QUrl(QStringLiteral("https://example.org/a"))),
              QStringList{QStringLiteral("public.url")});
    EXPECT_EQ(ShareTypes::identifiersForLocation(write(QStringLiteral("Mail.emlx"), "1234\nFrom: a@b\n")),
              QStringList{QStringLiteral("com.apple.mail.emlx")});
    EXPECT_EQ(ShareTypes::identifiersForLocation(write(QStringLiteral("x.unknownthing"), "\x01\x02\x03")),
              QStringList{QStringLiteral("public.data")});
}
