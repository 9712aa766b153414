#include "foundation/DistributedFile.h"

#include "foundation/FileSystemError.h"
#include "foundation/MuraLogger.h"

#include <filesystem>
#include <system_error>

QStringList zqDistributedFilePath(qint64 index, qint64 maxEntriesPerFolder)
{
    if (index < 0) {
        MuraLogger::error(QStringLiteral("Only numbers >= 0 supported"));
        return {};
    }
    // A width of 1 would never reduce the index; 0 would divide by zero.
    if (maxEntriesPerFolder < 2) {
        MuraLogger::error(QStringLiteral("Only folder widths >= 2 supported"));
        return {};
    }
    QStringList digits;
    qint64 n = index;
    do {
        digits.prepend(QString::number(n % maxEntriesPerFolder));
        n /= maxEntriesPerFolder;
    } while (n != 0);
    digits.prepend(QString::number(digits.size()));
    return digits;
}

QString zqDistributedFileURL(const QString& base, qint64 index, bool withoutCreating, const QString& suffix)
{
    QStringList parts = zqDistributedFilePath(index, 1000);
    if (parts.isEmpty())
        throw FileSystemError(base, QStringLiteral("no distributed path for index %1").arg(index));
    const QString fileName = parts.takeLast() + suffix;
    QString folder = base;
    for (const QString& part : parts)
        folder += QLatin1Char('/') + part;
    if (!withoutCreating) {
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(folder.toStdString()), ec);
        if (ec)
            throw FileSystemError(folder, QString::fromStdString(ec.message()));
    }
    return folder + QLatin1Char('/') + fileName;
}
