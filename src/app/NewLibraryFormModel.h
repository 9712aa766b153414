#pragma once

#include "library/StateCreate.h"

#include <QString>
#include <QStringList>

// What the new-library form edits: the library's currency and tax rates, and the text of the field
// in which a rate is added. The panel reads the state once it has closed.
class NewLibraryFormModel
{
public:
    explicit NewLibraryFormModel(StateCreate state = StateCreate::makeDefault()) : m_state(std::move(state)) {}

    const StateCreate& state() const { return m_state; }
    QString currency() const { return m_state.currency; }
    void setCurrency(const QString& code) { m_state.currency = code; }

    // Rate keys ordered by rate, smallest first.
    QStringList chipKeys() const;
    // "19 %" (a thin space before the sign), the rate in the user's locale.
    QString chipText(const QString& key) const;
    void removeRate(const QString& key);

    QString newTaxRate() const { return m_newTaxRate; }
    void setNewTaxRate(const QString& text) { m_newTaxRate = text; }
    bool hintVisible() const { return m_newTaxRate.isEmpty(); }
    // Adds the typed rate (replacing one with the same key) and empties the field; a text that is
    // no rate in (0, 100] stays in the field and changes nothing.
    bool addTaxRate();

private:
    StateCreate m_state;
    QString m_newTaxRate;
};
