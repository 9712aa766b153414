#pragma once

#include <QImage>
#include <QRect>

// A page scanned a little askew, straightened for recognition: the skew of its text lines is
// measured, the page turned back by it, and the boxes of what was recognised on the straight page
// are turned forward again, so that they stand on the words of the page as it was scanned.
class PageDeskew
{
public:
    // Skews smaller than this (degrees) are left alone; larger ones than kLargestSkew are no
    // askew scan but a page that is turned, and are left to the recognition's own handling.
    static constexpr double kLeastSkew = 0.1;
    static constexpr double kLargestSkew = 10;

    // Measures the skew of `bitmap` (8-bit grey or 24-bit RGB); `straight()` is then the page
    // turned back (8-bit grey, white where the turn brings in new corners), or the bitmap itself
    // when it needed no turn or the skew could not be measured.
    explicit PageDeskew(const QImage& bitmap);

    const QImage& straight() const { return m_straight; }
    // The measured skew in degrees, clockwise positive; 0 when the page was not turned.
    double skew() const { return m_skew; }
    // A box of the straight page as it stands on the scanned one: its centre turned forward, its
    // size kept.
    QRect onScannedPage(const QRect& box) const;

private:
    QImage m_straight;
    double m_skew = 0;
};
