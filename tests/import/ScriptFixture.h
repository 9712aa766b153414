#pragma once

// Packaged scripts written by the tests: gzip-compressed UTF-8 files "<name>.bin" in a folder of
// their own.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <zlib.h>

namespace scripttest {

inline QByteArray gzip(const QByteArray& data)
{
    z_stream stream{};
    // 15 window bits plus 16: a gzip header and trailer.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    QByteArray out(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(data.size()))) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&stream, Z_FINISH);
    out.resize(static_cast<qsizetype>(stream.total_out));
    deflateEnd(&stream);
    return status == Z_STREAM_END ? out : QByteArray();
}

// A folder of scripts that lives as long as the object.
class ScriptFolder
{
public:
    ScriptFolder() { EXPECT_TRUE(m_dir.isValid()); }
    QString path() const { return m_dir.path(); }

    void writeRaw(const QString& name, const QByteArray& bytes) const
    {
        QFile file(m_dir.filePath(name + QStringLiteral(".bin")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    void write(const QString& name, const QString& script) const { writeRaw(name, gzip(script.toUtf8())); }

private:
    QTemporaryDir m_dir;
};

} // namespace scripttest
