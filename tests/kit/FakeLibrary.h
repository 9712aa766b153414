#pragma once

#include "kit/LibraryLink.h"

#include "foundation/ScopedService.h"

#include <QString>

#include <memory>

// The kit's tests do not link the library layer; these stand-ins give its types the interface
// the link uses.
class SettingsSchema
{
};

class LocalSchema
{
};

class QYTabrinoLibrary
{
public:
    explicit QYTabrinoLibrary(QString name) : m_name(std::move(name)) {}

    static std::shared_ptr<QYTabrinoLibrary> currentLibraryQuietly() { return s_current.lock(); }
    static void setCurrent(const std::shared_ptr<QYTabrinoLibrary>& library) { s_current = library; }

    SettingsSchema* settingsShare() { return &m_shared; }
    LocalSchema* settingsLocal() { return &m_local; }
    QString logPrefix() const { return QStringLiteral("#lib ") + m_name; }

private:
    inline static std::weak_ptr<QYTabrinoLibrary> s_current;
    QString m_name;
    SettingsSchema m_shared;
    LocalSchema m_local;
};

// Links the kit to the stand-in for the life of the guard; no library is open at first.
struct FakeLibraryLink
{
    FakeLibraryLink() { QYTabrinoLibrary::setCurrent(nullptr); }
    ~FakeLibraryLink() { QYTabrinoLibrary::setCurrent(nullptr); }
    ScopedService<LibraryLink> link{std::make_shared<LibraryLinkTo<QYTabrinoLibrary>>()};
};
