#pragma once

#include <QString>
#include <QStringList>

// Joins PDF files into one: the pages of each readable file in order; files that are missing or
// cannot be read are left out. Any thread.
class ReportPdfJoin
{
public:
    // The number of pages written; -1 when nothing could be read or the target not written.
    static int join(const QStringList& sources, const QString& target);
};
