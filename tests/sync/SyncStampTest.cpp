#include "sync/SyncStamp.h"
#include "sync/SyncEntryHistory.h"
#include "sync/SyncHistoryCache.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

const QString kA = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaa");
const QString kB = QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbb");

// The value a key holds (its stamp, or none) against one that arrives: which one the key keeps.
struct Case
{
    const char* why;
    std::optional<SyncStamp> held;
    SyncStamp incoming;
    bool incomingWins;
};

const Case kCases[] = {
    // why                                          held             incoming     incoming wins
    {"nothing held yet", std::nullopt, {1, kB}, true},
    {"nothing held, version 0", std::nullopt, {0, kB}, true},
    {"higher version, writer sorting after", SyncStamp{2, kA}, {3, kB}, true},
    {"lower version, writer sorting first", SyncStamp{3, kB}, {2, kA}, false},
    {"equal version, incoming writer sorts first", SyncStamp{2, kB}, {2, kA}, true},
    {"equal version, held writer sorts first", SyncStamp{2, kA}, {2, kB}, false},
    {"equal version, same writer", SyncStamp{2, kA}, {2, kA}, true},
    {"equal version, incoming writer empty", SyncStamp{2, kA}, {2, {}}, true},
    {"equal version, held writer empty", SyncStamp{2, {}}, {2, kA}, false},
    {"writers compare by character code, not case", SyncStamp{2, QStringLiteral("b")}, {2, QStringLiteral("B")}, true},
    {"a prefix sorts first", SyncStamp{2, QStringLiteral("ab")}, {2, QStringLiteral("a")}, true},
};

} // namespace

TEST(SyncStampTest, HigherVersionWinsAndATieGoesToTheWriterSortingFirst)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(c.incoming.winsOver(c.held), c.incomingWins);
        // The rule is one order: of two different stamps exactly one wins over the other.
        if (c.held && *c.held != c.incoming) {
            EXPECT_NE(c.held->winsOver(c.incoming), c.incomingWins);
        }
    }
}

// The bookkeeping that the save and the read pass both store settles each key by the same rule:
// it ends with the version and writer of the value that wins.
TEST(SyncStampTest, StoredBookkeepingKeepsTheStampThatWins)
{
    const QString key = QStringLiteral("title");
    const QString uid = QStringLiteral("record");
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        if (c.incoming.writer.isEmpty() || (c.held && c.held->writer.isEmpty()))
            continue; // an empty writer is not one the bookkeeping keeps (see below)
        SyncHistoryCache cache(kA);
        SyncEntryHistory held{5, 0, {}};
        if (c.held)
            held.recordKey(key, c.held->version, c.held->writer);
        cache.store(uid, held);
        SyncEntryHistory incoming{5, 0, {}};
        incoming.recordKey(key, c.incoming.version, c.incoming.writer);
        const SyncEntryHistory stored = cache.store(uid, incoming);
        EXPECT_EQ(stored.stampOf(key, kA), c.incomingWins ? c.incoming : c.held);
    }
}

TEST(SyncStampTest, AValueOfUnknownWriterCountsAsThisComputers)
{
    SyncEntryHistory entry;
    entry.recordKey(QStringLiteral("title"), 2, QString());
    entry.recordKey(QStringLiteral("notes"), 3, kB);
    EXPECT_EQ(entry.stampOf(QStringLiteral("title"), kA), (SyncStamp{2, kA}));
    EXPECT_EQ(entry.stampOf(QStringLiteral("notes"), kA), (SyncStamp{3, kB}));
    EXPECT_FALSE(entry.stampOf(QStringLiteral("date"), kA));

    // Held here by this computer (kA) at 2: kB's value at 2 loses, as it does against kA named.
    SyncHistoryCache cache(kA);
    cache.store(QStringLiteral("r"), entry);
    SyncEntryHistory incoming;
    incoming.recordKey(QStringLiteral("title"), 2, kB);
    EXPECT_FALSE(cache.store(QStringLiteral("r"), incoming).writerOf(QStringLiteral("title")));
}

// Values a save recorded as written by a client this computer left before they went out count as
// written by the client they went out as; an entry another user took before the rename and stores
// afterwards does not bring the old writer back, and keys of other versions or writers keep theirs.
TEST(SyncStampTest, ARenamedWriterStaysRenamed)
{
    const QString kSuccessor = kA + QStringLiteral("zzzzzzzzzzzz");
    const QString uid = QStringLiteral("record");
    SyncHistoryCache cache(kA);
    SyncEntryHistory saved{4, 0, {}};
    saved.recordKey(QStringLiteral("title"), 4, kA);
    saved.recordKey(QStringLiteral("notes"), 3, kA);
    saved.recordKey(QStringLiteral("date"), 4, kB);
    cache.store(uid, saved);
    const SyncEntryHistory takenBefore = saved;

    cache.renameWriter(uid, 4, kA, kSuccessor);
    SyncEntryHistory later = takenBefore;
    later.version = 5;
    later.recordKey(QStringLiteral("gross"), 5, kB);
    const SyncEntryHistory stored = cache.store(uid, later);
    EXPECT_EQ(stored.stampOf(QStringLiteral("title"), kA), (SyncStamp{4, kSuccessor}));
    EXPECT_EQ(stored.stampOf(QStringLiteral("notes"), kA), (SyncStamp{3, kA}));
    EXPECT_EQ(stored.stampOf(QStringLiteral("date"), kA), (SyncStamp{4, kB}));
    EXPECT_EQ(stored.stampOf(QStringLiteral("gross"), kA), (SyncStamp{5, kB}));
}
