#pragma once

#include "foundation/ServiceSlot.h"

#include <QString>

#include <memory>

// The library layer sits beside the kit, not below it: the kit names its types without knowing
// them, and the program registers the link to the open library once at start-up:
//     ServiceSlot<LibraryLink>::set(std::make_shared<LibraryLinkTo<QYTabrinoLibrary>>());
class QYTabrinoLibrary;
class SettingsSchema;
class LocalSchema;

class LibraryLink
{
public:
    virtual ~LibraryLink() = default;

    // The library being opened or open; nullptr between libraries.
    virtual std::shared_ptr<QYTabrinoLibrary> currentLibrary() const = 0;
    // The library's shared and per-device settings records (nullptr without a store).
    virtual SettingsSchema* settingsShare(QYTabrinoLibrary& library) const = 0;
    virtual LocalSchema* settingsLocal(QYTabrinoLibrary& library) const = 0;
    // How a log line names the library.
    virtual QString describe(const QYTabrinoLibrary* library) const;

    // The current library through the registered link; nullptr without one.
    static std::shared_ptr<QYTabrinoLibrary> current();
    static QString description(const QYTabrinoLibrary* library);
};

// The link for a library class with the library document's interface; instantiated where that
// class is complete.
template <class Library>
class LibraryLinkTo : public LibraryLink
{
public:
    std::shared_ptr<QYTabrinoLibrary> currentLibrary() const override { return Library::currentLibraryQuietly(); }
    SettingsSchema* settingsShare(QYTabrinoLibrary& library) const override
    {
        return static_cast<Library&>(library).settingsShare();
    }
    LocalSchema* settingsLocal(QYTabrinoLibrary& library) const override
    {
        return static_cast<Library&>(library).settingsLocal();
    }
    QString describe(const QYTabrinoLibrary* library) const override
    {
        return library ? static_cast<const Library*>(library)->logPrefix() : QStringLiteral("(null)");
    }
};
