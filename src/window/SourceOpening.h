#pragma once

#include <QString>
#include <QUrl>

// How the list opens what a document was imported from: web addresses only over http(s), and
// source files only when they are regular, non-executable files of a document type; any other
// file is shown in its folder instead, so that nothing imported can start a program.
class SourceOpening
{
public:
    enum class Kind { Open, ShowFolder, Refuse };
    struct Target
    {
        Kind kind = Kind::Refuse;
        QUrl url; // what to open: the address, the file, or the file's folder
    };

    static Target forAddress(const QString& urlString);
    static Target forFile(const QUrl& fileUrl);
};
