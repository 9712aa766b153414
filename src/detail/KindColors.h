#pragma once

#include <QColor>

// The one colour of each kind of found value, shared by the page overlays, the tint of the field a
// hovered value would change and the arrows of the document-kind switch. Each is made once, on its
// first use (thread-safe), and kept for the life of the process.
class KindColors
{
public:
    static const QColor& tabrinoIbanColor();
    static const QColor& tabrinoTaxColor();
    static const QColor& tabrinoDateColor();
    static const QColor& tabrinoAmountColor();
    static const QColor& tabrinoIdentColor();
    static const QColor& tabrinoCreditColor();
    static const QColor& tabrinoDebitColor();

    // Derived alphas: hover tints and highlighted fills, highlighted borders, faint fills.
    static constexpr double kHoverAlpha = 0.25;
    static constexpr double kBorderAlpha = 0.75;
    static constexpr double kFaintAlpha = 0.1;
    static QColor withAlpha(const QColor& color, double alpha);
};
