#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>

// Finds currency signs and codes in free text and maps each to its ISO 4217 code. A dollar or yen
// sign is read as the default currency when that belongs to the dollar or yen family. Longer names
// are tried first at each place ("us$" before "$", "euros" before "euro"), so the answer never
// depends on the order of a table.
class QYReceiptParserCurrency
{
public:
    // Receives the text, the range of the occurrence (QString indices) and its code.
    using Block = std::function<void(const QString& text, qsizetype location, qsizetype length, const QString& code)>;

    // One map {"currencyCode": code} per occurrence, in text order; afterwards `currencyCode()`
    // is the code found most often (the first to reach that count), or empty.
    QList<QVariantMap> findInText(const QString& text, bool ocr, const QString& defaultCurrency,
                                  const Block& block = {});

    const QString& currencyCode() const { return m_currencyCode; }

private:
    QString m_currencyCode;
};
