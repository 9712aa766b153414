#include "model/AppWorkspace.h"

QString AppWorkspace::defaultCurrency() const
{
    std::lock_guard lock(m_currencyLock);
    return m_defaultCurrency;
}

void AppWorkspace::setDefaultCurrency(const QString& code)
{
    std::lock_guard lock(m_currencyLock);
    m_defaultCurrency = code;
}
