#include "library/LibraryParts.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Parts that record being set up and taken down; the opening of `count` parts fails at `failAt`
// (none: every part is set up), and a failed opening takes down what it had built.
QStringList openAndTakeDown(int count, std::optional<int> failAt)
{
    QStringList journal;
    LibraryParts parts;
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("p") + QString::number(i);
        if (failAt == i) {
            parts.tearDown();
            journal << QStringLiteral("failed");
            return journal;
        }
        journal << QStringLiteral("+") + name;
        parts.add(name, [&journal, name] { journal << QStringLiteral("-") + name; });
    }
    EXPECT_EQ(parts.names(),
              (QStringList{QStringLiteral("p0"), QStringLiteral("p1"), QStringLiteral("p2")}).mid(0, count));
    parts.tearDown();
    EXPECT_TRUE(parts.isEmpty());
    return journal;
}

TEST(LibraryParts, TakesDownInReverseOrderAfterClosingAndAfterAFailureAtEachStep)
{
    EXPECT_EQ(openAndTakeDown(3, std::nullopt).join(u' '), QStringLiteral("+p0 +p1 +p2 -p2 -p1 -p0"));
    EXPECT_EQ(openAndTakeDown(3, 0).join(u' '), QStringLiteral("failed"));
    EXPECT_EQ(openAndTakeDown(3, 1).join(u' '), QStringLiteral("+p0 -p0 failed"));
    EXPECT_EQ(openAndTakeDown(3, 2).join(u' '), QStringLiteral("+p0 +p1 -p1 -p0 failed"));
}

TEST(LibraryParts, EachPartGoesOnceAndAReplacedPartGoesAlone)
{
    QStringList journal;
    LibraryParts parts;
    parts.add(QStringLiteral("engine"), [&] { journal << QStringLiteral("-engine"); });
    parts.add(QStringLiteral("store"), [&] {
        journal << QStringLiteral("-store");
        // A part added while the parts go (an import ending during closing) goes too.
        parts.add(QStringLiteral("late"), [&] { journal << QStringLiteral("-late"); });
    });
    parts.tearDownLast(QStringLiteral("engine")); // not the last one: nothing happens
    EXPECT_TRUE(journal.isEmpty());
    parts.tearDownLast(QStringLiteral("store"));
    EXPECT_EQ(parts.names(), (QStringList{QStringLiteral("engine"), QStringLiteral("late")}));
    parts.tearDown();
    parts.tearDown();
    EXPECT_EQ(journal.join(u' '), QStringLiteral("-store -late -engine"));
}

} // namespace
