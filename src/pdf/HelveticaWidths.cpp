#include "pdf/HelveticaWidths.h"

#include <array>

namespace {

// Widths of the characters 32 to 126 in thousandths of an em.
constexpr std::array<short, 95> ascii{
    278, 278, 355, 556, 556, 889, 667,  191, 333, 333, 389, 584, 278, 333, 278, 278, // space to /
    556, 556, 556, 556, 556, 556, 556,  556, 556, 556,                               // 0 to 9
    278, 278, 584, 584, 584, 556, 1015,                                              // : to @
    667, 667, 722, 722, 667, 611, 778,  722, 278, 500, 667, 556, 833,                // A to M
    722, 778, 667, 778, 722, 667, 611,  722, 667, 944, 667, 667, 611,                // N to Z
    278, 278, 278, 469, 556, 333,                                                    // [ to `
    556, 556, 500, 556, 556, 278, 556,  556, 222, 222, 500, 222, 833,                // a to m
    556, 556, 556, 556, 333, 500, 278,  556, 500, 722, 500, 500, 500,                // n to z
    334, 260, 334, 584,                                                              // { to ~
};

} // namespace

double HelveticaWidths::width(QChar ch)
{
    const ushort u = ch.unicode();
    return (u >= 32 && u <= 126 ? ascii[u - 32] : 556) / 1000.0;
}

double HelveticaWidths::width(const QString& text)
{
    double sum = 0;
    for (QChar ch : text)
        sum += width(ch);
    return sum;
}
