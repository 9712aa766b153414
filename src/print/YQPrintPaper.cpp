#include "print/YQPrintPaper.h"

#include <QLocale>
#include <QPageSize>
#include <QPrinterInfo>

#include <algorithm>

void YQPrintPaper::setSize(double width, double height)
{
    const double shorter = std::min(width, height);
    const double longer = std::max(width, height);
    m_size = QSizeF(shorter, longer);
    m_landscapeSize = QSizeF(longer, shorter);
}

QString YQPrintPaper::description() const
{
    return QStringLiteral("YQPrintPaper %1 (%2) {%3, %4}")
        .arg(name, displayName, QString::number(m_size.width()), QString::number(m_size.height()));
}

YQPrintPaper YQPrintPaper::fromPageSize(const QPageSize& pageSize)
{
    YQPrintPaper paper;
    paper.name = pageSize.key();
    paper.displayName = pageSize.name();
    const QSizeF points = pageSize.size(QPageSize::Point);
    paper.setSize(points.width(), points.height());
    return paper;
}

YQPrintPaper YQPrintPaper::defaultPaper()
{
    const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
    if (!printer.isNull() && printer.defaultPageSize().isValid())
        return fromPageSize(printer.defaultPageSize());
    const QLocale::Territory territory = QLocale().territory();
    const bool letter = territory == QLocale::UnitedStates || territory == QLocale::Canada;
    return fromPageSize(QPageSize(letter ? QPageSize::Letter : QPageSize::A4));
}

QMap<QString, YQPrintPaper> YQPrintPaper::papers()
{
    QMap<QString, YQPrintPaper> result;
    for (int id = 0; id <= QPageSize::LastPageSize; ++id) {
        const QPageSize size{QPageSize::PageSizeId(id)};
        if (size.isValid() && QPageSize::PageSizeId(id) != QPageSize::Custom)
            result.insert(size.key(), fromPageSize(size));
    }
    return result;
}

std::optional<YQPrintPaper> YQPrintPaper::paperNamed(const QString& name)
{
    const QMap<QString, YQPrintPaper> all = papers();
    const auto it = all.constFind(name);
    if (it == all.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<QMap<QString, YQPrintPaper>> YQPrintPaper::paperSizesAndNamesForPrinter(const QString& printerName)
{
    for (const QPrinterInfo& printer : QPrinterInfo::availablePrinters())
        if (printer.printerName().compare(printerName, Qt::CaseInsensitive) == 0)
            return extractInfoFromPrinter(printer);
    return std::nullopt;
}

QMap<QString, YQPrintPaper> YQPrintPaper::extractInfoFromPrinter(const QPrinterInfo& printer)
{
    QMap<QString, YQPrintPaper> result;
    for (const QPageSize& size : printer.supportedPageSizes())
        result.insert(size.key(), fromPageSize(size)); // a later paper of the same name wins
    return result;
}
