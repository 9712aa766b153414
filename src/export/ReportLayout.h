#pragma once

#include "export/ReportSettings.h"

#include "print/YQPrintColumn.h"

#include "foundation/Decimal.h"

#include <QList>
#include <QSizeF>

#include <memory>

class DocumentSchema;
class QYPrintDocumentSectionDefault;
class YQPrintPaper;

// The report's table as a print section: the visible columns (fixed ones 70 points wide, the
// others sharing the rest), one row per document with amounts and dates as text, and the sum row
// of the signed normalised amounts. Main thread (it reads the records).
class ReportLayout
{
public:
    struct Sums
    {
        Decimal taxNorm;
        Decimal netNorm;
        Decimal amount;
    };

    static std::shared_ptr<QYPrintDocumentSectionDefault>
    section(const QList<DocumentSchema*>& documents, const ReportSettings& settings, const YQPrintPaper& paper);
    // The signed sums whatever the rows show.
    static Sums sums(const QList<DocumentSchema*>& documents);
    // The font of every column: Helvetica Neue at 8 points.
    static QFont baseFont();
    static YQPrintColumn makeColumn(const QString& identifier);
};
