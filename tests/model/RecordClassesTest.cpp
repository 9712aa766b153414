/*
 * Checks that the registry, the model file and the C++ record classes agree on the entities. For
 * each listed name the test fetches the entity, makes an object through ManagedObject::make and,
 * unless the entity is abstract, inserts one through the context, comparing the runtime class both
 * times. The names gathered on the way are then compared with the registry and the model, so an
 * entity added in one place only makes the test fail.
 */
#include "ModelFixture.h"

#include "model/CategorySchema.h"
#include "model/ContactSchema.h"
#include "model/DocumentTypeSchema.h"
#include "model/LocalSchema.h"
#include "model/RecordClassRegistry.h"
#include "model/SourceSchema.h"
#include "model/TagSchema.h"
#include "store/ManagedObjectModel.h"

#include <typeinfo>

using namespace modeltest;

namespace {

class RecordClasses : public ModelTest
{
};

} // namespace

// Every entity of the model has its record class, and every listed name makes an object of the
// class of that name, through the store's factory and through a context.
TEST_F(RecordClasses, EveryRegisteredNameResolvesToItsClass)
{
    struct Entry
    {
        const char16_t* name;
        const std::type_info& type;
    };
    // Keep the entries in alphabetical order: the registry's names are compared as they come, and
    // the model's after sorting.
    const Entry entries[] = {
        {u"BaseSchema", typeid(BaseSchema)},
        {u"CategorySchema", typeid(CategorySchema)},
        {u"ContactSchema", typeid(ContactSchema)},
        {u"DocumentSchema", typeid(DocumentSchema)},
        {u"DocumentTypeSchema", typeid(DocumentTypeSchema)},
        {u"LocalSchema", typeid(LocalSchema)},
        {u"SettingsSchema", typeid(SettingsSchema)},
        {u"SourceSchema", typeid(SourceSchema)},
        {u"TagSchema", typeid(TagSchema)},
    };
    const auto loaded =
        ManagedObjectModel::fromFile(ManagedObjectModel::modelPathInBundle(ManagedObjectModel::sourceBundlePath()));
    ASSERT_TRUE(loaded) << loaded.error().description.toStdString();
    const ManagedObjectModelPtr model = *loaded;

    QStringList expected;
    for (const Entry& e : entries) {
        const QString name = QString::fromUtf16(e.name);
        expected.append(name);
        const EntityDescription* entity = model->entity(name);
        ASSERT_TRUE(entity) << name.toStdString();
        const std::unique_ptr<ManagedObject> made = ManagedObject::make(*entity);
        ASSERT_TRUE(made) << name.toStdString();
        // typeid reports the runtime class only for an object reached by reference; given the
        // pointer, it would report the pointer type.
        const ManagedObject& object = *made;
        EXPECT_EQ(typeid(object), e.type) << name.toStdString();
        // The factory can make an object of an abstract entity, as for BaseSchema, but the insert
        // into a context is left out.
        if (entity->isAbstract())
            continue;
        ManagedObject* inserted = moc->insertNewObject(name);
        ASSERT_TRUE(inserted) << name.toStdString();
        const ManagedObject& record = *inserted;
        EXPECT_EQ(typeid(record), e.type) << name.toStdString();
    }
    EXPECT_EQ(RecordClassRegistry::entityNames(), expected);
    QStringList modelNames = model->entityNames();
    modelNames.sort();
    EXPECT_EQ(modelNames, expected);
}
