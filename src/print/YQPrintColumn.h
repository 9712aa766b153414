#pragma once

#include "print/YQPrintMargins.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

// One column of a printed table: which value of a row it shows, how wide it is (0: it shares the
// width left over with the other flexible columns), its padding and how its text looks. `x` is its
// left edge inside a page's content area, set for each page by the page's column set-up.
class YQPrintColumn
{
public:
    // Turns a row's value into what the cell shows (text or an image).
    using Transformer = std::function<QVariant(const QVariant&)>;
    enum Alignment { Left = 0, Right = 1, Center = 2, Justified = 3, Natural = 4 };

    static YQPrintColumn columnWithIdentifier(const QString& identifier, double width = 0,
                                              std::optional<YQPrintMargins> margins = std::nullopt);

    // A copy for a page: everything but `x`, which starts at 0; the margins are shared.
    YQPrintColumn copy() const;
    QString description() const;

    QString identifier;
    double width = 0;
    // None until a section fills in its column margins.
    std::shared_ptr<const YQPrintMargins> margins;
    std::optional<QFont> font;
    QColor textColor = Qt::black;
    Transformer valueTransformer;
    int textAlignment = Left;
    unsigned imageAlignment = 0;
    unsigned imageScaling = 3;
    double x = 0;

    // Padding inside the column; none counts as no padding.
    YQPrintMargins padding() const { return margins ? *margins : YQPrintMargins(); }
};
