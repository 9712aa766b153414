#pragma once

#include <QList>
#include <QRect>

struct Pix;

// The text the engine's layout analysis left out of a page: a figure standing alone in a table
// column (a tax rate, a short amount) is sometimes taken for noise and dropped with its row's
// other cells kept. Such text is ink of the engine's own binarisation that no word found covers
// and that is the size of a line of the page's text; recognised on its own, as a single line, it
// reads back.
class MissedInk
{
public:
    // Regions of ink in `binary` (one bit per pixel, 1 for ink, the image the engine read) outside
    // `words` (the boxes of the words found in it, pixels from its top left) whose height is that
    // of the words' and whose ink is as dense as text, from the top of the page down; at most
    // kMostRegions. None when no word was found, since the words' height is the measure.
    static QList<QRect> regions(Pix* binary, const QList<QRect>& words);

    static constexpr int kMostRegions = 48;
};
