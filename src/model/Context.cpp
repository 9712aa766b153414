/*
 * Works out the shared folders and the defaults file on first use and keeps them for the life of
 * the context. One mutex guards the three cached members, so the getters may be called from
 * several threads.
 */
#include "model/Context.h"

#include "foundation/ServiceSlot.h"
#include "foundation/UserDefaults.h"

#include <QStandardPaths>

namespace {

QString sharedFolder(const QString& identifier)
{
    if (identifier.isEmpty())
        return {};
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u'/' + identifier;
}

} // namespace

Context::Context(ContextInfo info) : m_info(std::move(info))
{
}

// Defined here because the header only forward-declares UserDefaults, and destroying the
// unique_ptr needs the full type.
Context::~Context() = default;

QString Context::appSharedFolder()
{
    std::lock_guard lock(m_lock);
    // The optional tells "not worked out yet" from a folder that is known to be empty.
    if (!m_appSharedFolder)
        m_appSharedFolder = sharedFolder(m_info.sharedAppId);
    return *m_appSharedFolder;
}

QString Context::appSharedFolderForCompany()
{
    std::lock_guard lock(m_lock);
    if (!m_appSharedFolderForCompany)
        m_appSharedFolderForCompany = sharedFolder(m_info.sharedCompanyId);
    return *m_appSharedFolderForCompany;
}

UserDefaults* Context::appSharedUserDefaults()
{
    // Fetched before locking: appSharedFolder() takes the same non-recursive mutex, so calling it
    // under the lock would deadlock.
    const QString folder = appSharedFolder();
    std::lock_guard lock(m_lock);
    if (!m_appSharedUserDefaults && !folder.isEmpty())
        m_appSharedUserDefaults = std::make_unique<UserDefaults>(folder + QStringLiteral("/defaults.ini"));
    // The context keeps ownership, so the pointer must not outlive it.
    return m_appSharedUserDefaults.get();
}

std::shared_ptr<Context> Context::current()
{
    return ServiceSlot<Context>::get();
}

void Context::install(std::shared_ptr<Context> context)
{
    ServiceSlot<Context>::set(std::move(context));
}
