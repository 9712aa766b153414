#include "window/QYState.h"

QYTreeObjectPtr QYState::currentTreeObject() const
{
    const std::lock_guard lock(m_lock);
    return m_currentTreeObject;
}

void QYState::setCurrentTreeObject(QYTreeObjectPtr node)
{
    const std::lock_guard lock(m_lock);
    m_currentTreeObject = std::move(node);
}

QString QYState::currentUid() const
{
    const QYTreeObjectPtr node = currentTreeObject();
    return node ? node->uid() : QString();
}

QString QYState::description() const
{
    const QYTreeObjectPtr node = currentTreeObject();
    return QStringLiteral("<QYState: currentTreeObject=%1>").arg(node ? node->description() : QStringLiteral("(null)"));
}
