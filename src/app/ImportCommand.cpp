#include "app/ImportCommand.h"

#include "app/ShellImport.h"

#include "foundation/JsonReader.h"
#include "foundation/JsonWriter.h"
#include "foundation/MuraLogger.h"

#include <QFileInfo>
#include <QUrl>

namespace {

// The arguments as text, the payload shortened: it may be a whole e-mail.
QString describe(const QVariantMap& arguments)
{
    QVariantMap shown = arguments;
    const QString payload = arguments.value(QString()).toString();
    if (payload.size() > 200)
        shown.insert(QString(), payload.left(200) + QStringLiteral("…"));
    return zqJSONString(shown);
}

} // namespace

ScriptCommandResult ImportCommand::answerFor(const ImportOutcome& outcome)
{
    const QString text = zqJSONString(QVariantMap{{QStringLiteral("imported"), outcome.imported},
                                                  {QStringLiteral("duplicates"), outcome.duplicates},
                                                  {QStringLiteral("errors"), outcome.errors}});
    if (outcome.imported.isEmpty() && !outcome.errors.isEmpty())
        return ScriptCommandResult::failure(text);
    return ScriptCommandResult::success(text);
}

void ImportCommand::perform(const QVariantMap& arguments, ShellImport* import, Answer answer)
{
    // The payload may be a document's text: only its kind and size above debug level.
    MuraLogger::info(QStringLiteral("Import Script: type ") + arguments.value(QStringLiteral("type")).toString()
                     + QStringLiteral(", ") + QString::number(arguments.value(QString()).toString().size())
                     + QStringLiteral(" characters"));
    MuraLogger::debug(QStringLiteral("Import Script: ") + describe(arguments));
    const QVariant payload = arguments.value(QString());
    if (!payload.isValid() || payload.toString().isEmpty())
        return answer(ScriptCommandResult::failure(QStringLiteral("No payload to import")));
    if (!import)
        return answer(ScriptCommandResult::failure(QStringLiteral("No library is open")));

    ImportSessionOptions session;
    session.manualMode = false;
    session.userNotify = true;
    session.finished = [answer](const ImportOutcome& outcome) { answer(answerFor(outcome)); };
    const QString type = arguments.value(QStringLiteral("type")).toString().isEmpty()
                             ? QStringLiteral("url")
                             : arguments.value(QStringLiteral("type")).toString();
    int queued = 0;
    if (type == QLatin1String("url")) {
        const QUrl url(payload.toString(), QUrl::StrictMode);
        if (!url.isValid() || url.scheme().isEmpty())
            return answer(ScriptCommandResult::failure(QStringLiteral("The payload is not a URL")));
        queued = import->importUrl(url, session);
    } else if (type == QLatin1String("path")) {
        const QUrl url(payload.toString());
        const QString path = url.isLocalFile() ? url.toLocalFile() : payload.toString();
        if (!QFileInfo(path).isFile())
            return answer(ScriptCommandResult::failure(QStringLiteral("No file at ") + path));
        queued = import->importUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()), session);
    } else if (type == QLatin1String("json")) {
        const auto records = parseJson(payload.toString().toUtf8(), 32);
        if (!records)
            return answer(
                ScriptCommandResult::failure(QStringLiteral("The payload is not JSON: ") + records.error().message));
        queued = import->importJson(*records, session);
    } else if (type == QLatin1String("mail")) {
        queued = import->importData(payload.toString().toUtf8(), QStringLiteral("com.apple.mail.email"), session);
    } else if (type == QLatin1String("html")) {
        queued = import->importData(payload.toString().toUtf8(), QStringLiteral("public.html"), session);
    } else {
        return answer(ScriptCommandResult::failure(QStringLiteral("Unknown type \"") + type + QLatin1Char('"')));
    }
    // Where something was queued, the batch's end answers.
    if (queued == 0)
        answer(ScriptCommandResult::failure(QStringLiteral("Nothing could be imported")));
}
