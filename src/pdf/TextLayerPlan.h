#pragma once

#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

// One recognised word as the text layer takes it: its text and its box (x, y the top-left corner
// in a space whose y axis points down, w, h). Each part may be missing; such an item is skipped.
struct TextLayerItem
{
    std::optional<QString> text;
    std::optional<double> x, y, w, h;
};

// Where each word of the invisible text layer goes on a page. Found boxes are scaled from the
// space of the found content to the page's box and flipped to the page's upward y axis; the
// origin is the lower-left corner of that box. Words without a usable box (missing parts, zero or
// infinite extent) and words that are only white space are left out, never divided by.
struct TextLayerPlan
{
    struct Word
    {
        QString text; // as found, not trimmed
        QRectF rect;  // page space, y up; width and height above zero
        QColor fill;  // debug only: the tint of the word's box
        double fillOpacity = 0;
    };

    std::vector<Word> words;
    bool debug = false; // draw the words visibly over tinted boxes

    // `foundSize` is the size of the space the boxes are given in, `bounds` that of the page's box.
    static TextLayerPlan make(QSizeF foundSize, const std::vector<TextLayerItem>& items, QSizeF bounds,
                              bool debug = false);
};
