#pragma once

#include <QFile>
#include <QList>
#include <QRectF>
#include <QString>

#include <string>
#include <vector>

// Writes one PDF of the pages of PDF files, one file after the other: each file's pages and what
// they use are written to the output as they are read, and the file is let go before the next, so
// that the memory needed is that of one file however many there are. Stream data is copied as it is
// stored (still compressed); the output has a plain cross-reference table.
class JoinedPdfWriter
{
public:
    explicit JoinedPdfWriter(const QString& path);

    // False once the output could not be opened or written.
    bool ok() const { return m_ok; }
    // The pages of the file in order: how many, and the media box of the last. Throws what qpdf
    // throws for a file it cannot read; what was written of it then is left out of the page tree.
    struct Appended
    {
        int pages = 0;
        QRectF lastMediaBox;
    };
    Appended append(const QString& file);
    // An empty page of the size.
    void appendEmptyPage(const QRectF& mediaBox);
    // Nothing is kept: the file is removed.
    void discard();
    // The page tree, the catalog, the document information and the cross-reference table; false
    // when the file could not be written (it is removed then).
    bool finish(const QString& title, const QString& creator);

private:
    Appended appendPages(const QString& file);
    int reserve();
    void beginObject(int number);
    void write(const std::string& text);
    void write(const char* data, size_t size);

    QFile m_file;
    bool m_ok = true;
    qint64 m_offset = 0;
    std::vector<qint64> m_offsets; // per object number, from 1
    std::vector<int> m_pages;
};
