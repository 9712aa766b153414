#include "settings/ZqDefaults.h"

#include "settings/LogFilterTokens.h"

#include "foundation/LogFilter.h"
#include "foundation/UserDefaults.h"

ZqDefaults::ZqDefaults() : m_store(UserDefaults::standard())
{
}

ZqDefaults::ZqDefaults(UserDefaults& store) : m_store(store)
{
}

bool ZqDefaults::has(const QString& key) const
{
    const QVariant value = m_store.value(key);
    return value.isValid() && !value.isNull();
}

bool ZqDefaults::flag(const QString& key, bool fallback) const
{
    return has(key) ? m_store.boolForKey(key) : fallback;
}

int ZqDefaults::number(const QString& key, int fallback) const
{
    return has(key) ? static_cast<int>(m_store.integerForKey(key)) : fallback;
}

void ZqDefaults::write(const QString& key, const QVariant& value)
{
    m_store.setValue(key, value);
    // Other processes (a second start that hands over) and the next start read the file.
    m_store.synchronize();
}

QString ZqDefaults::visionLanguage() const
{
    return has(kVisionLanguage) ? m_store.stringForKey(kVisionLanguage) : QStringLiteral("en-US");
}

QString ZqDefaults::logFilterExcludeStrings() const
{
    return has(kLogFilterExcludeStrings) ? m_store.stringForKey(kLogFilterExcludeStrings) : QString();
}

void ZqDefaults::setLogFilterExcludeStrings(const QString& text)
{
    write(kLogFilterExcludeStrings, text);
    // The log leaves the lines out from now on.
    LogFilter::setExcludedStrings(LogFilterTokens::tokens(text));
}
