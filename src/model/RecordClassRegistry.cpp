#include "model/RecordClassRegistry.h"

#include "model/BaseSchema.h"
#include "model/CategorySchema.h"
#include "model/ContactSchema.h"
#include "model/DocumentSchema.h"
#include "model/DocumentTypeSchema.h"
#include "model/LocalSchema.h"
#include "model/SettingsSchema.h"
#include "model/SourceSchema.h"
#include "model/TagSchema.h"

#include <array>
#include <mutex>

namespace {

struct Entry
{
    const char16_t* entityName;
    void (*enter)(const QString& entityName);
};

template <class T>
constexpr Entry entry()
{
    return {T::kEntityName, [](const QString& entityName) { ManagedObject::registerClass<T>(entityName); }};
}

// The one list of the record classes.
constexpr std::array kEntries = {
    entry<BaseSchema>(),     entry<CategorySchema>(),     entry<ContactSchema>(),
    entry<DocumentSchema>(), entry<DocumentTypeSchema>(), entry<LocalSchema>(),
    entry<SettingsSchema>(), entry<SourceSchema>(),       entry<TagSchema>(),
};

} // namespace

void RecordClassRegistry::registerAll()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (const Entry& e : kEntries)
            e.enter(QString::fromUtf16(e.entityName));
    });
}

QStringList RecordClassRegistry::entityNames()
{
    QStringList names;
    for (const Entry& e : kEntries)
        names.append(QString::fromUtf16(e.entityName));
    return names;
}
