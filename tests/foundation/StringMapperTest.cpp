/*
 * Checks a two-way name table built from pairs of internal and external name. Each direction is
 * its own dictionary, so a repeated name is settled separately in each.
 */
#include "foundation/ZQStringMapper.h"

#include <gtest/gtest.h>

TEST(ZQStringMapper, MapsBothWaysAndTheLaterPairWins)
{
    const ZQStringMapper mapper({{QStringLiteral("archived"), QStringLiteral("hide")},
                                 {QStringLiteral("a"), QStringLiteral("x")},
                                 {QStringLiteral("b"), QStringLiteral("x")},
                                 {QStringLiteral("archived"), QStringLiteral("hidden")}});
    EXPECT_EQ(mapper.internal(QStringLiteral("x")), QStringLiteral("b"));
    EXPECT_EQ(mapper.external(QStringLiteral("a")), QStringLiteral("x"));
    EXPECT_EQ(mapper.external(QStringLiteral("archived")), QStringLiteral("hidden"));
    // The earlier external name still leads back: each direction keeps its own later pair.
    EXPECT_EQ(mapper.internal(QStringLiteral("hide")), QStringLiteral("archived"));
    // "archived" occurs twice among the four pairs, leaving three internal names. The external
    // side has three as well, because "x" is the one that repeats there.
    EXPECT_EQ(mapper.intToExtDict().size(), 3);
    EXPECT_EQ(mapper.extToIntDict().size(), 3);
}

TEST(ZQStringMapper, UnknownNamesGiveNothing)
{
    const ZQStringMapper mapper({{QStringLiteral("dateCreated"), QStringLiteral("created")}});
    // "created" is known only as an external name, so asking for its external form finds nothing.
    EXPECT_EQ(mapper.external(QStringLiteral("created")), std::nullopt);
    EXPECT_EQ(mapper.internal(QStringLiteral("dateCreated")), std::nullopt);
    EXPECT_EQ(ZQStringMapper({}).external(QString()), std::nullopt);
}
