#pragma once

#include "export/ReportSettings.h"

#include "print/YQPrintColumn.h"
#include "print/YQPrintMargins.h"

#include "foundation/Decimal.h"

#include <QList>
#include <QSizeF>
#include <QStringList>
#include <QVariantMap>

#include <memory>

class DocumentSchema;
class QYPrintDocumentSectionDefault;
class YQPrintPaper;

// The report's table as a print section: the visible columns (fixed ones 70 points wide, the
// others sharing the rest), one row per document with amounts and dates as text, and the sum row
// of the normalised amounts with the rows' sign. Every ticked column is shown: columns that do not
// fit the page turn it to landscape and then shrink with the font; a column that still finds no
// room is named on every page. Main thread (it reads the records).
class ReportLayout
{
public:
    struct Sums
    {
        Decimal taxNorm;
        Decimal netNorm;
        Decimal amount;
        // Receipts in a foreign currency without their exchange rate: in none of the sums.
        int withoutRate = 0;
    };

    // How the visible columns go onto the page.
    struct Fit
    {
        QSizeF pageSize;
        int fontSize = kFontSize;
        QList<QVariantMap> columns; // those shown, in their order
        QStringList notShown;       // the titles of those without room
    };

    static constexpr int kFontSize = 8;
    // The smallest font the columns shrink to before one goes unshown.
    static constexpr int kSmallestFontSize = 5;
    static constexpr double kFixedWidth = 70;
    // The narrowest a flexible column gets at the base font: a title or note wraps at words, not
    // every few letters.
    static constexpr double kFlexibleMinimum = 72;

    static std::shared_ptr<QYPrintDocumentSectionDefault>
    section(const QList<DocumentSchema*>& documents, const ReportSettings& settings, const YQPrintPaper& paper);
    // The sums of the rows as they show them: each amount rounded to the cent, signed when the
    // rows are.
    static Sums sums(const QList<DocumentSchema*>& documents, bool sign = true);
    // The page and font that give every visible column its room: the chosen orientation, else
    // landscape, else a smaller font; the last columns go unshown only when nothing else helps.
    static Fit fit(const QList<QVariantMap>& visible, const YQPrintPaper& paper, bool landscape,
                   const YQPrintMargins& margins);
    // The font of every column: Helvetica Neue at 8 points, or as small as the fit needs.
    static QFont baseFont(int size = kFontSize);
    static YQPrintColumn makeColumn(const QString& identifier, int fontSize = kFontSize);
};
