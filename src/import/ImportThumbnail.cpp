#include "import/ImportThumbnail.h"

#include "pdf/SmartPDFDocument.h"

#include "foundation/MainThread.h"
#include "foundation/MuraLogger.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QStandardPaths>
#include <QTimer>
#include <QUuid>

std::optional<QString> privateTemporaryFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (base.isEmpty())
        return std::nullopt;
    const QString folder = QDir(base).filePath(QStringLiteral("papyrant-private"));
    if (!QDir().mkpath(folder))
        return std::nullopt;
    // Whatever made it, it is this user's alone from now on.
    if (!QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return std::nullopt;
    return folder;
}

std::optional<QString> writeNotificationThumbnail(const QByteArray& pdf)
{
    const auto document = SmartPDFDocument::fromData(pdf);
    if (!document || document->pageCount() == 0)
        return std::nullopt;
    const auto rendered = document->page(0)->renderImage(36);
    if (!rendered)
        return std::nullopt;
    QImage image(rendered.value().pixels().size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.drawImage(0, 0, rendered.value().pixels());
    }
    const auto folder = privateTemporaryFolder();
    if (!folder)
        return std::nullopt;
    const QString path =
        QDir(*folder).filePath(QStringLiteral("receipt_") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()
                               + QStringLiteral(".png"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || !image.save(&file, "PNG")) {
        MuraLogger::warning(QStringLiteral("Failed to create notification attachment: ") + file.errorString());
        file.remove();
        return std::nullopt;
    }
    file.close();
    zqRunOnMainAsync(
        [path] { QTimer::singleShot(60'000, QCoreApplication::instance(), [path] { QFile::remove(path); }); });
    return path;
}
