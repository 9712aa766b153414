#include "detail/ZqTagsTransformer.h"
#include "model/ModelFixture.h"
#include "model/TagSchema.h"

using namespace modeltest;

namespace {

class TagsTransformer : public ModelTest
{
protected:
    ZqTagsTransformer transformer{[this] { return moc.get(); }};
};

TEST_F(TagsTransformer, ForwardGivesSortedTitles)
{
    const QList<TagSchema*> tags = {newRecord<TagSchema>(u"Zeta"_qs), newRecord<TagSchema>(u"alpha"_qs),
                                    newRecord<TagSchema>(QString()), newRecord<TagSchema>(u"Beta"_qs)};
    EXPECT_EQ(transformer.transformedValue(QVariant::fromValue(tags)).toStringList(),
              QStringList({u"alpha"_qs, u"Beta"_qs, u"Zeta"_qs}));
    EXPECT_EQ(transformer.transformedValue(QVariant::fromValue(QList<TagSchema*>())).toStringList(), QStringList());
    EXPECT_FALSE(transformer.transformedValue(u"Zeta"_qs).isValid());
}

TEST_F(TagsTransformer, ReverseFindsOrCreatesOneTagPerTitle)
{
    TagSchema* travel = newRecord<TagSchema>(u"Travel"_qs);
    TagSchema* gone = newRecord<TagSchema>(u"Old"_qs);
    gone->setZqIsDeleted(true);

    const QList<TagSchema*> tags =
        transformer.reverseTransformedValue(QStringList({u"travel"_qs, u"New"_qs, u"new"_qs, u"Old"_qs, u" "_qs}))
            .value<QList<TagSchema*>>();
    ASSERT_EQ(tags.size(), 4);
    EXPECT_EQ(tags[0], travel); // differing only in case takes the existing tag
    EXPECT_EQ(tags[1]->title(), u"New");
    EXPECT_EQ(tags[2], tags[1]); // unsaved inserts are seen
    EXPECT_NE(tags[3], gone);    // a deleted tag is not brought back
    EXPECT_EQ(tags[3]->title(), u"Old");
    EXPECT_EQ(tags[1]->uid().size(), 26);

    EXPECT_TRUE(transformer.reverseTransformedValue(42).value<QList<TagSchema*>>().isEmpty());
    const ZqTagsTransformer closed([] { return nullptr; });
    EXPECT_TRUE(closed.reverseTransformedValue(QStringList{u"Travel"_qs}).value<QList<TagSchema*>>().isEmpty());
}

TEST_F(TagsTransformer, CompletionsOfLiveTags)
{
    newRecord<TagSchema>(u"Travel"_qs);
    newRecord<TagSchema>(u"\u00C9tude"_qs);
    newRecord<TagSchema>(u"trash"_qs)->setZqIsArchived(true);
    newRecord<TagSchema>(u"Tax"_qs);
    EXPECT_EQ(transformer.completions(u"t"_qs), QStringList({u"Tax"_qs, u"Travel"_qs}));
    EXPECT_EQ(transformer.completions(u"etu"_qs), QStringList{u"\u00C9tude"_qs});
}

} // namespace
