#pragma once

#include <QHash>
#include <QMetaType>
#include <QString>

#include <memory>
#include <mutex>

// Per-library state that every context of the library reaches through the main context's
// user info ("workspace"): the tag cache and the library's default currency.
class AppWorkspace
{
public:
    // Tag title -> tag uid; only touched while `tagCacheLock` is held.
    QHash<QString, QString> tagCache;
    std::mutex tagCacheLock;

    // "USD" until the sync engine copies the shared settings' currency in. Written by the sync
    // engine while records read it on other threads, hence the lock.
    QString defaultCurrency() const;
    void setDefaultCurrency(const QString& code);

private:
    mutable std::mutex m_currencyLock;
    QString m_defaultCurrency = QStringLiteral("USD");
};

using AppWorkspacePtr = std::shared_ptr<AppWorkspace>;
Q_DECLARE_METATYPE(AppWorkspacePtr)
