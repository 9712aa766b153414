#pragma once

class QPainter;
class YQPrintPageView;

// Draws a page in page coordinates (points, y downwards from the top edge): the white sheet, the
// rows' backgrounds, their cells (clipped to the row), the page's own texts and its frames. The
// caller sets the painter's transform (device resolution over 72, the preview's zoom). Any thread.
class YQPrintPagePainter
{
public:
    static void draw(QPainter& painter, const YQPrintPageView& page);
};
