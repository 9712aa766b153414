#pragma once

#include <QString>

#include <stdexcept>

// A file-system operation that failed, with the path it concerned and the system's reason.
class FileSystemError : public std::runtime_error
{
public:
    FileSystemError(const QString& path, const QString& reason)
        : std::runtime_error((path + QStringLiteral(": ") + reason).toStdString()), m_path(path), m_reason(reason)
    {
    }
    QString path() const { return m_path; }
    QString reason() const { return m_reason; }
    QString message() const { return QString::fromStdString(what()); }

private:
    QString m_path;
    QString m_reason;
};
