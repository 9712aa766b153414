#pragma once

#include "app/ImportSessionOptions.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <QVariant>

// What the shell hands to the import of the open library. Each call answers how many items it
// queued, so that a request that queues nothing can say so; where it queued something, the
// session's `finished` runs once the batch has ended (importUrls batches excepted).
class ShellImport
{
public:
    virtual ~ShellImport() = default;
    virtual int importUrls(const QList<QUrl>& urls, const ImportSessionOptions& session) = 0;
    // One file or web address as a script command hands it: no folder expansion.
    virtual int importUrl(const QUrl& url, const ImportSessionOptions& session) = 0;
    virtual int importData(const QByteArray& data, const QString& uti, const ImportSessionOptions& session) = 0;
    virtual int importJson(const QVariant& records, const ImportSessionOptions& session) = 0;
};
