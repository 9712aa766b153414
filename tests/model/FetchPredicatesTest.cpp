#include "model/FetchPredicates.h"

#include "store/BoundPredicate.h"
#include "store/ManagedObjectModel.h"

#include <gtest/gtest.h>

// The named predicates name only attributes every record entity has, so each binds to each of
// them as it stands and as the start of a longer condition.
TEST(FetchPredicates, NamedPredicatesBindToEveryRecordEntity)
{
    const auto loaded =
        ManagedObjectModel::fromFile(ManagedObjectModel::modelPathInBundle(ManagedObjectModel::sourceBundlePath()));
    ASSERT_TRUE(loaded) << loaded.error().description.toStdString();
    const ManagedObjectModelPtr model = *loaded;
    for (const QString& text : {kNotDeletedPredicate, kNotDeletedNotArchivedPredicate, kArchivedPredicate})
        for (const EntityDescription* entity : model->entities()) {
            if (entity->isAbstract())
                continue;
            for (const PredicatePtr& p :
                 {Predicate::parse(text), Predicate::parse(text + QStringLiteral(" AND uid == %@"), {u"u1"_qs})}) {
                const auto bound = BoundPredicate::bind(*p, *entity);
                EXPECT_TRUE(bound) << text.toStdString() << " on " << entity->name().toStdString() << ": "
                                   << (bound ? std::string() : bound.error().description.toStdString());
            }
        }
}
