/*
 * Turns an export's result into one message: the total and the target, a line for each written
 * entry, then up to three lists of what is missing, all built by one helper that caps their
 * length. Neither public function looks at the result's failure value, so a caller has to check
 * that separately.
 */
#include "export/ExportSummary.h"

#include "export/ExportWriter.h"

#include "foundation/Localization.h"

namespace {

QString documents(int count)
{
    return count == 1 ? lc(QStringLiteral("1 document"))
                      : lc(QStringLiteral("%@ documents")).replace(QStringLiteral("%@"), QString::number(count));
}

QString section(const QString& title, const QStringList& names, int listed)
{
    if (names.isEmpty())
        return {};
    // The heading carries the full count even when the list is cut: 23 names with a limit of 20
    // give a heading with 23, 20 lines and then "and 3 more".
    QString out = QStringLiteral("\n\n") + title.arg(names.size());
    for (const QString& name : names.mid(0, listed))
        out += QStringLiteral("\n  ") + name;
    if (names.size() > listed)
        out +=
            QStringLiteral("\n  ")
            + lc(QStringLiteral("and %@ more")).replace(QStringLiteral("%@"), QString::number(names.size() - listed));
    return out;
}

} // namespace

namespace ExportSummary {

bool hasProblems(const ExportResult& result)
{
    return !result.withoutPdf.isEmpty() || !result.leftOutOfDatev.isEmpty() || !result.failedFiles.isEmpty();
}

QString text(const ExportResult& result, const QString& target, int listed)
{
    QString out = lc(QStringLiteral("%1 exported to")).arg(documents(result.documents)) + QStringLiteral("\n") + target
                  + QStringLiteral("\n");
    for (const QString& name : result.written)
        out += QStringLiteral("\n") + name + QStringLiteral(": ") + documents(result.documentsIn.value(name));
    out += section(lc(QStringLiteral("Files that could not be written (%1):")), result.failedFiles, listed);
    out += section(lc(QStringLiteral("Left out of DATEV.zip (%1):")), result.leftOutOfDatev, listed);
    out += section(lc(QStringLiteral("Exported without their PDF (%1):")), result.withoutPdf, listed);
    return out;
}

} // namespace ExportSummary
