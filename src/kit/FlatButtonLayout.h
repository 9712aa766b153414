#pragma once

#include <QPointF>
#include <QSizeF>

// Where the icon and the title of a flat button go, in the button's coordinates (y from the top).
struct FlatButtonLayout
{
    enum ImagePosition {
        NoImage = 0,
        ImageOnly = 1,
        ImageLeft = 2,
        ImageRight = 3,
        ImageBelow = 4,
        ImageAbove = 5,
        ImageOverlaps = 6,
        ImageLeading = 7,
        ImageTrailing = 8,
    };

    QPointF iconOrigin;
    QPointF titleOrigin;

    // `bounds` of the button, `title` and `icon` sizes; `currentIconOrigin` stays where the
    // position places no icon.
    static FlatButtonLayout compute(ImagePosition position, QSizeF bounds, QSizeF title, QSizeF icon,
                                    QPointF currentIconOrigin);
};
