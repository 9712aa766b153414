#pragma once

#include "detail/PropertyPane.h"
#include "detail/TaxValues.h"

#include <memory>

class PaneBinding;
class QLabel;
class QYTextField;

// The tax of a receipt per configured rate: a row per rate with a button that takes the tax the
// gross contains at that rate, an amount field and the document's currency; below them the total.
// The rows are built anew for every document, from the library's rates at that time.
class QYInfoTaxValues : public PropertyPane
{
    Q_OBJECT
public:
    using PropertyPane::PropertyPane;
    ~QYInfoTaxValues() override;

    static constexpr int kRowHeight = 28;

    QYTextField* textField() const { return m_total; }
    QLabel* sumLabel() const { return m_sumLabel; }
    QWidget* valueContainer() const { return m_rows; }
    const TaxValues* taxValues() const { return m_values.get(); }
    // The amount field of a row, or nullptr.
    QYTextField* rowField(int row) const;
    QList<QWidget*> rowViews() const;

    // Every row's amount into the document, then its total.
    void doRefreshTaxes();
    // The row's rate alone, with the tax the gross contains at it.
    void doQuickSet(int row);
    void handleUpdateTaxes();

protected:
    void buildView(QWidget* view) override;
    void documentChanged() override;

private:
    void removeRows();
    // The library's rates and those the document carries, ascending.
    QList<Decimal> shownRates() const;

    std::unique_ptr<TaxValues> m_values;
    QWidget* m_rows = nullptr;
    QLabel* m_sumLabel = nullptr;
    QYTextField* m_total = nullptr;
    PaneBinding* m_totalBinding = nullptr;
    QList<QYTextField*> m_fields;
    QList<QLabel*> m_currencies;
    bool m_showing = false;
    bool m_writing = false; // the rows go into the document: its changes are not read back yet
};
