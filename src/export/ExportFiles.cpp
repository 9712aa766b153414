#include "export/ExportFiles.h"

#include "model/DocumentSchema.h"

#include "foundation/MuraLogger.h"

#include <QFile>
#include <QUrl>

#include <filesystem>

namespace {

bool copy(const QUrl& source, const QString& path)
{
    if (source.isEmpty() || !source.isLocalFile())
        return false;
    // A plain copy in the kernel; QFile::copy would flush each file to disk.
    std::error_code error;
    if (std::filesystem::copy_file(QFile::encodeName(source.toLocalFile()).toStdString(),
                                   QFile::encodeName(path).toStdString(), error))
        return true;
    MuraLogger::warning(QStringLiteral("#export cannot copy ") + source.toLocalFile() + QStringLiteral(" to ") + path
                        + QStringLiteral(": ") + QString::fromStdString(error.message()));
    return false;
}

} // namespace

namespace ExportFiles {

bool copyPdf(const DocumentSchema& document, const QString& path)
{
    return copy(document.zqAssetFileUrl(), path);
}

bool copyOriginal(const DocumentSchema& document, const QString& path)
{
    return copy(document.zqAssetOriginalFileUrl(), path);
}

bool write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        MuraLogger::warning(QStringLiteral("#export cannot write ") + path + QStringLiteral(": ") + file.errorString());
        return false;
    }
    if (file.write(bytes) == bytes.size() && file.flush())
        return true;
    MuraLogger::warning(QStringLiteral("#export cannot write ") + path + QStringLiteral(": ") + file.errorString());
    file.remove(); // no half-written file is left
    return false;
}

} // namespace ExportFiles
