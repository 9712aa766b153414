#include "detail/KindColors.h"

namespace {

QColor rgb(double red, double green, double blue)
{
    return QColor::fromRgbF(static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue), 1.0F);
}

} // namespace

// Function-local statics: initialised once, thread-safe since C++11.
const QColor& KindColors::tabrinoIbanColor()
{
    static const QColor color = rgb(1.0, 0.0, 1.0);
    return color;
}

const QColor& KindColors::tabrinoTaxColor()
{
    static const QColor color = rgb(0.5, 0.0, 0.5);
    return color;
}

const QColor& KindColors::tabrinoDateColor()
{
    static const QColor color = rgb(0.0, 1.0, 0.0);
    return color;
}

const QColor& KindColors::tabrinoAmountColor()
{
    static const QColor color = rgb(1.0, 0.5, 0.0);
    return color;
}

const QColor& KindColors::tabrinoIdentColor()
{
    static const QColor color = rgb(1.0, 1.0, 0.0);
    return color;
}

const QColor& KindColors::tabrinoCreditColor()
{
    static const QColor color = rgb(0.4223, 0.8185, 0.0);
    return color;
}

const QColor& KindColors::tabrinoDebitColor()
{
    static const QColor color = rgb(0.7743, 0.0, 0.0529);
    return color;
}

QColor KindColors::withAlpha(const QColor& color, double alpha)
{
    QColor result = color;
    result.setAlphaF(static_cast<float>(alpha));
    return result;
}
