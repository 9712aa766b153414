#include "kit/LibraryLink.h"

namespace {

QString plainDescription(const QYTabrinoLibrary* library)
{
    if (!library)
        return QStringLiteral("(null)");
    return QStringLiteral("0x%1").arg(reinterpret_cast<quintptr>(library), 0, 16);
}

} // namespace

QString LibraryLink::describe(const QYTabrinoLibrary* library) const
{
    return plainDescription(library);
}

std::shared_ptr<QYTabrinoLibrary> LibraryLink::current()
{
    const auto link = ServiceSlot<LibraryLink>::get();
    return link ? link->currentLibrary() : nullptr;
}

QString LibraryLink::description(const QYTabrinoLibrary* library)
{
    const auto link = ServiceSlot<LibraryLink>::get();
    return link ? link->describe(library) : plainDescription(library);
}
