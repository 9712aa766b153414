#pragma once

#include <QMap>
#include <QSizeF>
#include <QString>

#include <optional>

class QPageSize;
class QPrinterInfo;

// A paper the printing system knows: its identifier, its name for the user and its size in points,
// upright (`size`) and turned (`landscapeSize`).
class YQPrintPaper
{
public:
    QString name;
    QString displayName;

    QSizeF size() const { return m_size; }
    QSizeF landscapeSize() const { return m_landscapeSize; }
    // Stores the shorter side as the width of `size`, and the sides swapped as `landscapeSize`.
    void setSize(double width, double height);
    QString description() const;

    // The paper of the default printer; without printers the paper of the user's locale (Letter in
    // the United States and Canada, A4 elsewhere).
    static YQPrintPaper defaultPaper();
    // Every paper size the printing system can name, by identifier.
    static QMap<QString, YQPrintPaper> papers();
    static std::optional<YQPrintPaper> paperNamed(const QString& name);
    // The papers of the printer whose name equals `printerName` ignoring case; none without such a
    // printer.
    static std::optional<QMap<QString, YQPrintPaper>> paperSizesAndNamesForPrinter(const QString& printerName);
    static QMap<QString, YQPrintPaper> extractInfoFromPrinter(const QPrinterInfo& printer);
    static YQPrintPaper fromPageSize(const QPageSize& pageSize);

private:
    QSizeF m_size;
    QSizeF m_landscapeSize;
};
