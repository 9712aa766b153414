#pragma once

#include <QString>

// The interface state of one open library: the node of the source list the user is on.
class QYState
{
public:
    QString currentTreeObject() const { return m_currentTreeObject; }
    void setCurrentTreeObject(const QString& uid) { m_currentTreeObject = uid; }

private:
    QString m_currentTreeObject;
};
