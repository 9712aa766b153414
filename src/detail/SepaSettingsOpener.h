#pragma once

#include "foundation/ServiceSlot.h"

#include <memory>

class QWidget;

// Opens the library's settings at their SEPA section, where the payer's name, IBAN and BIC are
// entered. The settings page registers it (ServiceSlot<SepaSettingsOpener>::set, in AppServices);
// while none is registered the payment pane's alert says what is missing instead of offering it.
class SepaSettingsOpener
{
public:
    virtual ~SepaSettingsOpener() = default;
    virtual void openSepaSettings(QWidget* parent) = 0;
};

inline std::shared_ptr<SepaSettingsOpener> sepaSettingsOpener()
{
    return ServiceSlot<SepaSettingsOpener>::get();
}
