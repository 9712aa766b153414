#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The thumbnail of a notification: the first page of a PDF drawn on white, as a PNG file in the
// program's private folder (mode 0700, the file 0600), removed again a minute later. Nothing when
// the bytes are no PDF or the file cannot be written. May take long (a large first page): call it
// off the main thread; it may run on any.
std::optional<QString> writeNotificationThumbnail(const QByteArray& pdf);

// The program's private folder for short-lived files, made with mode 0700 when missing; below the
// user's runtime folder, else below the cache folder. Nothing when it cannot be made private.
std::optional<QString> privateTemporaryFolder();
