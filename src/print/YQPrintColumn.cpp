#include "print/YQPrintColumn.h"

YQPrintColumn YQPrintColumn::columnWithIdentifier(const QString& identifier, double width,
                                                  std::optional<YQPrintMargins> margins)
{
    YQPrintColumn column;
    column.identifier = identifier;
    column.width = width;
    if (margins)
        column.margins = std::make_shared<const YQPrintMargins>(*margins);
    return column;
}

YQPrintColumn YQPrintColumn::copy() const
{
    YQPrintColumn column = *this;
    column.x = 0;
    return column;
}

QString YQPrintColumn::description() const
{
    return QStringLiteral("YQPrintColumn(%1) x:%2 w:%3")
        .arg(identifier, QString::number(x, 'f', 6), QString::number(width, 'f', 6));
}
