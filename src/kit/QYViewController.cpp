/*
 * Each settings getter locks the weakly held library and looks up the registered link anew, and
 * answers null when either is absent, so a caller has to test the result at every call.
 */
#include "kit/QYViewController.h"

#include "foundation/SoftAssert.h"

QYViewController::QYViewController(QObject* parent) : ViewController(parent), m_library(LibraryLink::current())
{
}

QYViewController::~QYViewController()
{
    m_library.reset();
}

void QYViewController::setLibrary(const std::shared_ptr<QYTabrinoLibrary>&)
{
    SOFT_ASSERT(false, QStringLiteral("QYViewController.library is readonly"));
}

LocalSchema* QYViewController::local() const
{
    // The shared pointer keeps the library alive until the record is fetched.
    const auto lib = library();
    const auto link = ServiceSlot<LibraryLink>::get();
    return lib && link ? link->settingsLocal(*lib) : nullptr;
}

SettingsSchema* QYViewController::shared() const
{
    const auto lib = library();
    const auto link = ServiceSlot<LibraryLink>::get();
    return lib && link ? link->settingsShare(*lib) : nullptr;
}
