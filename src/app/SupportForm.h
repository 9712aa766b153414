#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

class UserDefaults;

// The support form's side of the program: what one opening of the form carries, the attachments
// it offers (preferences, log files, the library's change log, copies of selected documents), the
// installation's metadata, and the support bundle: one zip file with the message, the metadata
// and the attachments, which the user saves or (when a support address is configured) sends.
class SupportForm
{
public:
    // The wishes of one opening.
    struct Context
    {
        QStringList subjectTypes; // empty: "Support Request"
        QString threadId;
        QString body;
        bool attachLogs = false;
        bool attachPrefs = false;
    };

    struct Attachment
    {
        QString fileName;
        QByteArray data;
    };

    struct Content
    {
        QStringList subjectTypes;
        QString threadId;
        QString body;
        QList<Attachment> attachments;
        QVariantMap metadata;
        QStringList menu; // the titles of the attachment menu, in order
    };

    static constexpr const char* kProblemSubject = "Problem Report";

    // What the form shows: logs and preferences are attached when the context asks or in a beta
    // build; `modifyInfo` adds the application's metadata after the installation's.
    static Content prepare(const Context& context, bool beta, const QStringList& documentPaths,
                           const std::function<void(QVariantMap&)>& modifyInfo);

    // The settings that say how the program is set up; identifiers and paths stay out.
    static Attachment preferences(UserDefaults& defaults);
    static QList<Attachment> logFiles();
    // "library.zip": the package's transactions and info.json, named relative to the package's
    // folder (no path of the user's home goes in). Nothing when zip fails.
    static std::optional<Attachment> libraryLog(const QString& packagePath);
    static std::optional<Attachment> fileAttachment(const QString& path);

    // Writes the bundle as a zip file at `path`; the reason when that fails.
    [[nodiscard]] static std::optional<QString> saveBundle(const Content& content, const QString& subject,
                                                           const QString& message, const QString& path);

    // Runs /usr/bin/zip in `workingDirectory` with the paths relative to it; true on exit status 0.
    static bool runZip(const QString& workingDirectory, const QString& zipPath, const QStringList& relativePaths);
};
