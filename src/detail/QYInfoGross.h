#pragma once

#include "detail/PropertyPane.h"

class PaneBinding;
class QYPopUpButton;
class QYTextField;

// The money values of a receipt: the gross with its currency chosen inside the field, the net,
// and in a foreign currency the amount in the library's currency, which sets the exchange rate.
// 57 points high in the library's currency, 83 otherwise.
class QYInfoGross : public PropertyPane
{
    Q_OBJECT
public:
    using PropertyPane::PropertyPane;

    QYTextField* grossTextField() const { return m_gross; }
    QYTextField* netTextField() const { return m_net; }
    QYTextField* amountTextField() const { return m_amount; }
    QYPopUpButton* currencyButton() const { return m_currency; }

    bool defaultCurrency() const;
    // The converted amount was entered: the exchange rate follows from it.
    void doSetAmount();

protected:
    void buildView(QWidget* view) override;
    void documentChanged() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateHeight();
    void showCurrency();
    void placeCurrency();

    QYTextField* m_gross = nullptr;
    QYTextField* m_net = nullptr;
    QYTextField* m_amount = nullptr;
    QWidget* m_amountRow = nullptr;
    QYPopUpButton* m_currency = nullptr;
    PaneBinding* m_grossBinding = nullptr;
    PaneBinding* m_netBinding = nullptr;
    PaneBinding* m_amountBinding = nullptr;
    bool m_showingCurrency = false;
};
