#include "kit/FlatButtonLayout.h"

#include <cmath>

FlatButtonLayout FlatButtonLayout::compute(ImagePosition position, QSizeF bounds, QSizeF title, QSizeF icon,
                                           QPointF currentIconOrigin)
{
    const auto n = [](double x) { return std::round(x); };
    const double w = bounds.width(), h = bounds.height();
    const double tw = title.width(), th = title.height(), iw = icon.width(), ih = icon.height();
    const double gx = n((w - iw - tw) / 3), gy = n((h - ih - th) / 3);
    switch (position) {
    case ImageLeft: return {{gx, n((h - ih) / 2)}, {w - tw - 6, n((h - th) / 2)}};
    case ImageRight: return {{w - iw - gx, n((h - ih) / 2)}, {2, n((h - th) / 2)}};
    case ImageBelow: return {{n((w - iw) / 2), h - gy - ih}, {n((w - tw) / 2), 2}};
    case ImageAbove: return {{n((w - iw) / 2), gy}, {n((w - tw) / 2), h - th - 2}};
    default: return {currentIconOrigin, {n((w - tw) / 2), n((h - th) / 2)}};
    }
}
