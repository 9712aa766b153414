#pragma once

#include "foundation/Decimal.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

class DocumentSchema;

// The tax pane's rows without their window: one row per configured rate (at most 100) with a
// working amount, written into the document's tax details together, and the quick set that takes
// the tax a rate contains in the gross.
class TaxValues
{
public:
    static constexpr qsizetype kMaxRows = 100;
    static constexpr int kExtraHeight = 63;

    explicit TaxValues(QList<Decimal> rates);

    const QList<Decimal>& rates() const { return m_rates; }
    qsizetype rowCount() const;
    int paneHeight(int rowHeight) const;

    // The working values from the document: one per rate the document has an amount for.
    void refresh(const DocumentSchema& document);
    std::optional<Decimal> localTax(qsizetype row) const;
    void setLocalTax(qsizetype row, const std::optional<Decimal>& amount);
    const QMap<QString, Decimal>& localTaxValues() const { return m_local; }

    // Every row's amount into the document (none removes that rate), then the total. Entries for
    // rates that are not configured stay and count in the total.
    void writeInto(DocumentSchema& document) const;
    // The row's rate alone, with the tax it contains in the gross. False without a positive gross.
    bool quickSet(DocumentSchema& document, qsizetype row) const;

    // gross * rate / (100 + rate), to the cent; nothing without a positive gross or rate.
    static std::optional<Decimal> taxFromGross(const std::optional<Decimal>& gross, const Decimal& rate);
    // The rate (percent) a tax makes of the net: tax * 100 / (gross - tax). Nothing when the gross
    // is missing, not above zero or not above the tax, or the tax is not above zero.
    static std::optional<Decimal> rateFromGross(const std::optional<Decimal>& gross, const Decimal& tax);

    // The row key of a rate, without a decimal point: 19 -> "190000".
    static QString rowKey(const Decimal& rate);

private:
    QList<Decimal> m_rates;
    QMap<QString, Decimal> m_local;
};
