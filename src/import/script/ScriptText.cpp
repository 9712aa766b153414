#include "import/script/ScriptText.h"

#include "foundation/MuraLogger.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QStringDecoder>

#include <zlib.h>

#include <atomic>
#include <mutex>

namespace scripttext {
namespace {

// Far above any script the program carries; a bound against inflating damaged files without end.
constexpr qsizetype kMaxInflatedBytes = 64 * 1024 * 1024;

std::mutex& cacheLock()
{
    static std::mutex lock;
    return lock;
}

QHash<QString, QString>& cache()
{
    static QHash<QString, QString> texts;
    return texts;
}

std::atomic<int> readCount{0};

} // namespace

FileResult<QByteArray> inflate(const QByteArray& data)
{
    const auto fail = [](const QString& reason) { return Failure{FileError{FileErrorCode::failed, reason}}; };
    z_stream stream{};
    // 15 window bits plus 32: zlib detects a gzip or a zlib header by itself.
    if (inflateInit2(&stream, 15 + 32) != Z_OK)
        return fail(QStringLiteral("inflate could not start"));
    QByteArray out;
    char buffer[64 * 1024];
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = static_cast<uInt>(data.size());
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof(buffer);
        status = ::inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END) {
            const QString reason =
                QStringLiteral("inflate failed: %1").arg(QString::fromLatin1(stream.msg ? stream.msg : "data error"));
            inflateEnd(&stream);
            return fail(reason);
        }
        out.append(buffer, static_cast<qsizetype>(sizeof(buffer) - stream.avail_out));
        if (out.size() > kMaxInflatedBytes) {
            inflateEnd(&stream);
            return fail(QStringLiteral("inflated data is too large"));
        }
        if (status == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) {
            inflateEnd(&stream);
            return fail(QStringLiteral("inflate failed: data ends early"));
        }
    }
    inflateEnd(&stream);
    return out;
}

std::optional<QString> getScript(const QString& folder, const QString& name)
{
    std::lock_guard lock(cacheLock());
    const QString path = QDir(folder).absoluteFilePath(name + QStringLiteral(".bin"));
    if (auto it = cache().constFind(path); it != cache().constEnd())
        return *it;

    QFile file(path);
    if (!file.exists()) {
        MuraLogger::error(QStringLiteral("#js Failed to find script resource ") + name
                          + QStringLiteral(".bin in bundle ") + QDir(folder).absolutePath());
        return std::nullopt;
    }
    ++readCount;
    if (!file.open(QIODevice::ReadOnly)) {
        MuraLogger::warning(QStringLiteral("#js error getScript: ") + file.errorString());
        return std::nullopt;
    }
    const QByteArray compressed = file.readAll();
    const FileResult<QByteArray> inflated = inflate(compressed);
    if (!inflated) {
        MuraLogger::warning(QStringLiteral("#js error getScript: ") + inflated.error().message);
        return std::nullopt;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(*inflated);
    if (decoder.hasError()) {
        MuraLogger::error(QStringLiteral("#js Failed to decode script as UTF-8 for ") + name + QStringLiteral(" with ")
                          + QStringLiteral("%1 bytes").arg(inflated->size()));
        return std::nullopt;
    }
    cache().insert(path, text);
    return text;
}

int fileReadCount()
{
    return readCount.load();
}

} // namespace scripttext
