#pragma once

#include <QString>
#include <QUrl>

#include <QList>

// The import package of the share tool: a folder "<id>.tabrino-package" holding "Info.plist" (a
// note and a list of URLs) and a folder "Files". It comes from outside: only web addresses are
// taken from "urls", and only entries that really lie inside "Files".
struct ImportPackage
{
    QString note;
    QList<QUrl> urls; // the web addresses of "urls" first, then the entries of "Files"
    int refusedUrls = 0;
    int urlsPastLimit = 0; // web addresses left out past kMaxUrls

    static constexpr qint64 kMaxInfoBytes = 1024 * 1024;
    // Web addresses one package may bring: each is a download and an import of its own.
    static constexpr int kMaxUrls = 100;

    static bool isImportPackage(const QString& path);
    static ImportPackage read(const QString& packagePath);
};
