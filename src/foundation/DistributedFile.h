#pragma once

#include <QString>
#include <QStringList>

// Numbered files of a series (transactions, assets) lie in nested folders of at most
// `maxEntriesPerFolder` entries: the first element is the number of base-m digits of the index,
// then come the digits, most significant first; all but the last element name folders.
// 0 -> 1,0; 1000 -> 2,1,0; 1234567 -> 3,1,234,567.
// A negative index, or a folder width below 2, logs and gives an empty list.
QStringList zqDistributedFilePath(qint64 index, qint64 maxEntriesPerFolder = 1000);

// The path of file number `index` below `base` (1000 entries a folder), the last element followed
// by `suffix` as the file name. Unless `withoutCreating`, creates the folders first.
// Throws FileSystemError when the folders cannot be made or the index is negative.
QString zqDistributedFileURL(const QString& base, qint64 index, bool withoutCreating, const QString& suffix);
