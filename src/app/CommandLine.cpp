/*
 * Turns the argument list into a plain result that the caller acts on; nothing is opened, printed
 * or run here. Syntax errors and requests for help or version return early, before any command is
 * looked at. After that the export options are gathered, then the import ones, then the library
 * path and the remaining positional arguments. Relative paths are resolved against the working
 * directory passed in, not that of the process.
 */
#include "app/CommandLine.h"

#include "foundation/Localization.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

// The date keys of the exported records name their attributes on the command line too.
QString dateAttribute(const QString& key)
{
    if (key == QLatin1String("dateAdded"))
        return QStringLiteral("dateCreated");
    if (key == QLatin1String("datePayment"))
        return QStringLiteral("paymentDate");
    // Other keys pass through unchanged, so an attribute name can be given directly.
    return key;
}

} // namespace

CommandLine CommandLine::parse(const QStringList& arguments, const QString& workingDirectory)
{
    CommandLine result;
    QCommandLineParser parser;
    parser.setApplicationDescription(lc(QStringLiteral("cli.description")));
    parser.addHelpOption();
    parser.addVersionOption();
    // An option declared with a value name, here "path", takes a value; those declared without
    // one, such as "export" or "paid", are plain switches.
    const QCommandLineOption library(QStringLiteral("library"), lc(QStringLiteral("cli.library")),
                                     QStringLiteral("path"));
    const QCommandLineOption import(QStringLiteral("import"), lc(QStringLiteral("cli.import")),
                                    QStringLiteral("payload"));
    const QCommandLineOption type(QStringLiteral("type"), lc(QStringLiteral("cli.type")), QStringLiteral("type"));
    const QCommandLineOption exportOption(QStringLiteral("export"), lc(QStringLiteral("cli.export")));
    const QCommandLineOption paid(QStringLiteral("paid"), lc(QStringLiteral("cli.paid")));
    const QCommandLineOption confirmed(QStringLiteral("confirmed"), lc(QStringLiteral("cli.confirmed")));
    const QCommandLineOption mark(QStringLiteral("mark"), lc(QStringLiteral("cli.mark")));
    const QCommandLineOption dateType(QStringLiteral("date-type"), lc(QStringLiteral("cli.dateType")),
                                      QStringLiteral("key"));
    const QCommandLineOption from(QStringLiteral("from"), lc(QStringLiteral("cli.from")), QStringLiteral("date"));
    const QCommandLineOption to(QStringLiteral("to"), lc(QStringLiteral("cli.to")), QStringLiteral("date"));
    const QCommandLineOption format(QStringLiteral("format"), lc(QStringLiteral("cli.format")),
                                    QStringLiteral("format"));
    const QCommandLineOption file(QStringLiteral("file"), lc(QStringLiteral("cli.file")), QStringLiteral("path"));
    parser.addOptions({library, import, type, exportOption, paid, confirmed, mark, dateType, from, to, format, file});
    parser.addPositionalArgument(QStringLiteral("items"), lc(QStringLiteral("cli.items")),
                                 QStringLiteral("[files or URLs...]"));

    // Unlike process(), parse() neither prints nor exits the program, so the error text can go
    // back to the caller.
    if (!parser.parse(arguments)) {
        result.error = parser.errorText();
        return result;
    }
    // "--help-all", which the help lists, asks for the same text: every option is the program's own.
    const bool helpAsked = parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"));
    // Checked before the commands, so "--export --help" only shows the help. When help and version
    // are both given, help wins.
    if (helpAsked || parser.isSet(QStringLiteral("version"))) {
        result.help = true;
        // The texts name the program as the application object knows it; a parse made before there
        // is one only learns that help is asked for.
        if (!QCoreApplication::instance())
            return result;
        result.helpText = helpAsked ? parser.helpText()
                                    : QCoreApplication::applicationName() + QLatin1Char(' ')
                                          + QCoreApplication::applicationVersion() + QLatin1Char('\n');
        return result;
    }
    const QDir base(workingDirectory);
    const auto toUrl = [&](const QString& text) -> std::optional<QUrl> {
        const QUrl url(text, QUrl::StrictMode);
        // A scheme must have at least two letters, so a drive letter as in "C:/scan.pdf" is not
        // mistaken for one. Everything else is read as a path: "scan.pdf" with the working
        // directory /tmp/in becomes the file URL of /tmp/in/scan.pdf, while an absolute path keeps
        // its place.
        if (url.isValid() && url.scheme().size() > 1)
            return url;
        return QUrl::fromLocalFile(QFileInfo(base, text).absoluteFilePath());
    };
    QStringList positional = parser.positionalArguments();
    QVariantMap exportArguments;
    // Only a first positional argument without slash or dot counts as the entity, and it is taken
    // off the list so that it is not opened as an item too. In "--export Receipts scan.pdf" the
    // entity is "Receipts" and scan.pdf stays an item. A folder named by a bare word must
    // therefore be written as "./Inbox" to be kept as an item.
    if (parser.isSet(exportOption)) {
        // The entity, when given, is the first positional argument.
        if (!positional.isEmpty() && !positional.first().contains(QLatin1Char('/'))
            && !positional.first().contains(QLatin1Char('.')))
            exportArguments.insert(QString(), positional.takeFirst());
        // From here on a key is inserted only when its option was given, so the receiver can tell
        // an absent option from a set one.
        if (parser.isSet(paid))
            exportArguments.insert(QStringLiteral("paid"), true);
        if (parser.isSet(confirmed))
            exportArguments.insert(QStringLiteral("confirmed"), true);
        if (parser.isSet(mark))
            exportArguments.insert(QStringLiteral("mark"), true);
        if (parser.isSet(dateType))
            exportArguments.insert(QStringLiteral("dateType"), dateAttribute(parser.value(dateType)));
        if (parser.isSet(from))
            exportArguments.insert(QStringLiteral("from"), parser.value(from));
        if (parser.isSet(to))
            exportArguments.insert(QStringLiteral("to"), parser.value(to));
        if (parser.isSet(format)) {
            const QString value = parser.value(format);
            // The comparison is exact and case-sensitive: "JSON" is refused. The early return
            // leaves exportArguments unset, so hasCommand() stays false.
            if (value != QLatin1String("json") && value != QLatin1String("plist")) {
                result.error = lc(QStringLiteral("cli.badFormat")).replace(QStringLiteral("%@"), value);
                return result;
            }
            exportArguments.insert(QStringLiteral("format"), value);
        }
        if (parser.isSet(file))
            exportArguments.insert(QStringLiteral("file"), QFileInfo(base, parser.value(file)).absoluteFilePath());
        // Set even when the map is empty: a bare "--export" is still a command, and the optional,
        // not its contents, says so.
        result.exportArguments = exportArguments;
    }
    if (parser.isSet(import)) {
        // One run carries out one command; an export found above together with an import ends in
        // an error.
        if (result.exportArguments) {
            result.error = lc(QStringLiteral("cli.oneCommand"));
            return result;
        }
        QString payload = parser.value(import);
        const QString kind = parser.isSet(type) ? parser.value(type) : QStringLiteral("url");
        // Only a payload of type "path" is a file name to make absolute; for other types,
        // including the default "url", the text goes on as typed.
        if (kind == QLatin1String("path"))
            payload = QFileInfo(base, payload).absoluteFilePath();
        // The payload sits under the empty key, as the entity does in the export arguments.
        result.importArguments = QVariantMap{{QString(), payload}, {QStringLiteral("type"), kind}};
    }
    if (parser.isSet(library))
        result.library = QFileInfo(base, parser.value(library)).absoluteFilePath();
    // What is left after the entity was taken off; the order of the command line is kept.
    for (const QString& item : std::as_const(positional))
        if (auto url = toUrl(item))
            result.items << *url;
    return result;
}
