#pragma once

#include <QString>

#include <optional>

// Mends a settings file (INI) that the settings reader would misread: a stray line, an unclosed
// quote or a broken section header can make it drop every setting after it, or all of them, and
// rewrite the file without them at the next save. The damaged file is kept beside it, and the
// lines that can still be read, each as it stands, take its place.
class IniFileRepair
{
public:
    // Nothing when the file is missing or sound; else the path of the kept damaged copy
    // ("<name>.damaged", "<name>.damaged-2", …). Also nothing when the copy could not be kept:
    // the file is then left as it is.
    static std::optional<QString> repair(const QString& path);

    // The lines of `text` the reader takes as they stand (blank lines, comments, section headers,
    // key=value lines that read as one key); `dropped` counts the others.
    static QByteArray readableLines(const QByteArray& text, int& dropped);
};
