#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <optional>

// The program's command line: files, folders and URLs to open (and "--library PATH"), and the two
// script commands "--import PAYLOAD [--type T]" and "--export [ENTITY] [--paid] [--confirmed]
// [--mark] [--date-type KEY] [--from DATE] [--to DATE] [--format plist] [--file PATH]".
struct CommandLine
{
    QList<QUrl> items;
    QString library; // "--library PATH": opened as a library whatever is at the path
    std::optional<QVariantMap> importArguments;
    std::optional<QVariantMap> exportArguments;
    QString error; // a command line that does not parse; nothing is done then
    bool help = false;
    QString helpText;

    static CommandLine parse(const QStringList& arguments, const QString& workingDirectory);
    bool hasCommand() const { return importArguments || exportArguments; }
};
