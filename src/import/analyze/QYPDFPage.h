#pragma once

#include "import/analyze/QYPDFLine.h"
#include "pdf/SmartPDFPage.h"

#include <QList>
#include <QString>

// The text of one PDF page as visual lines in reading order: the page's text lines sorted from
// the top, runs that share a line joined left to right. Also whether the page has A4 size and
// landscape orientation.
class QYPDFPage
{
public:
    // A number below 0 or a missing page is logged as a failed assertion.
    QYPDFPage(SmartPDFPage::Ptr pdfPage, qint64 number);

    // Fills the fields; false when there is no page or it has no text (the size flags are set all the same).
    bool work();

    // Blanks, dashes and quotes of PDF text made plain: NUL and the other blanks become " ", the
    // dashes and the bullet "-", single quotes "'", double quotes '"'; one character for one.
    static QString normalizePDFString(const QString& text);
    // A4 within 47.6 points on either side, whichever way round.
    static bool isLetterSize(double width, double height);
    // Sorts the lines from the top (higher y first, then smaller x) and joins those whose vertical
    // bands meet into visual lines, left to right with single blanks, separated by line feeds.
    static QString joinVisualLines(QList<QYPDFLine>& lines);

    // The range of the page text that holds `location` of the joined text, with the length kept;
    // location -1 and length 0 when no line holds it.
    QYPDFLine::Range originalRangeForRange(QYPDFLine::Range range) const;

    SmartPDFPage::Ptr pdfPage;
    QList<QYPDFLine> lines;
    bool landscape = false;
    bool letter = false;
    qint64 pageNumber = 0;

    const QString& string() const { return m_string; }
    bool isLandscape() const { return landscape; }
    bool isLetter() const { return letter; }

private:
    QString m_string;
};
