#pragma once

#include <QString>
#include <QVariantMap>

// The summary of an open library for the support form and the first-sync log line: keys "count",
// "cdate", "size" and "ofolders". The library document gathers the inputs.
class LibraryInfo
{
public:
    struct Input
    {
        qint64 count = 0;           // the library's document count
        QString packagePath;        // empty when the library has no package file yet
        qint64 observedFolders = 0; // folder paths this computer observes for the library
    };

    // Walks the whole package for "size": large packages take a while, so callers on the main
    // thread should prefer a background thread.
    static QVariantMap libraryInfo(const Input& input);

    // Bytes of the regular files below the folder; hidden files and everything below hidden
    // folders are left out, symbolic links are not followed.
    static qint64 packageSize(const QString& packagePath);
    // Decimal units (1000 bytes a kilobyte), kilobytes to gigabytes: "Zero KB", "12 KB", "1.5 MB", "2.25 GB".
    static QString fileSizeText(qint64 bytes);
};
