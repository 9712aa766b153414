#pragma once

#include <QString>

#include <memory>
#include <mutex>
#include <optional>

class UserDefaults;

// The identifiers of the shared folders of the product and of its maker.
struct ContextInfo
{
    QString sharedAppId;
    QString sharedCompanyId;
};

// The process-wide context: where the product keeps what its programs share. Installing a new one
// replaces the previous one. The folders and defaults are worked out on first use.
class Context
{
public:
    explicit Context(ContextInfo info);
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    const ContextInfo& info() const { return m_info; }
    // Folders below the user's data folder named after the shared identifiers; empty when the
    // identifier is empty.
    QString appSharedFolder();
    QString appSharedFolderForCompany();
    // Defaults kept in the product's shared folder; nullptr without one.
    UserDefaults* appSharedUserDefaults();

    static std::shared_ptr<Context> current();
    static void install(std::shared_ptr<Context> context);

private:
    ContextInfo m_info;
    std::mutex m_lock;
    std::optional<QString> m_appSharedFolder;
    std::optional<QString> m_appSharedFolderForCompany;
    std::unique_ptr<UserDefaults> m_appSharedUserDefaults;
};
