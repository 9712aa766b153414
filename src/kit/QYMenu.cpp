/*
 * Records the localization keys that arrive as dynamic properties, then translates the menu in
 * awakeFromNib. The properties must therefore be set before the menu is woken.
 */
#include "kit/QYMenu.h"

#include "kit/IBKeys.h"
#include "kit/Localize.h"

bool QYMenu::setValueForUndefinedKey(const QString& key, const QVariant& value)
{
    return handleIBKey(key, value, localizationKeys(m_localize, m_localizePrefix));
}

void QYMenu::awakeFromNib()
{
    if (m_localize)
        localize(this);
}

bool QYMenu::event(QEvent* event)
{
    QString key;
    QVariant value;
    if (dynamicPropertyKey(this, event, key, value))
        setValueForUndefinedKey(key, value);
    return QMenu::event(event);
}
