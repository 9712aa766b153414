#include "import/QYImportSession.h"

#include "foundation/Identifiers.h"
#include "foundation/ModifierKeys.h"

QYImportSession::QYImportSession() : m_id(zqUUID()), m_date(QDateTime::currentDateTimeUtc())
{
    isAltMode = zqIsShiftKeyDown() || zqIsCommandKeyDown();
}

void QYImportSession::addImported(const QString& uid)
{
    std::lock_guard lock(m_lock);
    m_importedUIDs.append(uid);
    ++m_importCount;
}

void QYImportSession::addErrorMessage(const QString& message)
{
    std::lock_guard lock(m_lock);
    m_errorMessages.append(message);
}

QStringList QYImportSession::errorMessages() const
{
    std::lock_guard lock(m_lock);
    return m_errorMessages;
}

void QYImportSession::addNotice(const QString& message)
{
    std::lock_guard lock(m_lock);
    m_notices.append(message);
}

QStringList QYImportSession::notices() const
{
    std::lock_guard lock(m_lock);
    return m_notices;
}

QStringList QYImportSession::importedUIDs() const
{
    std::lock_guard lock(m_lock);
    return m_importedUIDs;
}
