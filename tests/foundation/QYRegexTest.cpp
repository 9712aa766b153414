/*
 * Runs patterns through a regex wrapper on top of ICU and checks what comes back. Creating a regex
 * yields a table from group name to group number and a compiled ICU regex, which is null when the
 * pattern does not compile. Names such as "1-DAY" are not valid ICU group names, so those patterns
 * compile only because the names are taken out first and looked up in the table afterwards. A
 * match carries the searched text, its range and its regex, and answers lookups by name. Log
 * output is part of the contract too, so some tests capture it before they create the regex.
 */
#include "foundation/QYRegex.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <unicode/regex.h>

using testsupport::LogCapture;

namespace {

// Reads up to the terminating null, so a pattern holding a null character would be cut there.
QString s(const char16_t* text)
{
    return QString::fromUtf16(text);
}

} // namespace

TEST(QYRegex, GroupNumbersOfNamedGroups)
{
    struct Case
    {
        const char16_t* pattern;
        const char16_t* name;
        // Capturing parentheses are counted from 1 by their opening, left to right, whether they
        // are named or not.
        int group;
    };
    // In "((?<outer>a(?<inner>b)))" the plain pair is 1, "outer" is 2 and "inner" is 3.
    const Case cases[] = {
        {u"(\\d+)-(?<year>\\d{4})", u"year", 2},
        {u"(?:a)(?<x>b)", u"x", 1},                  // non-capturing group
        {u"(?=a)(?!b)(?<=c)(?<!d)(?<x>e)", u"x", 1}, // look-arounds
        {u"(?i:a)(?>b)(?#note)(?<x>c)", u"x", 1},    // flag group, atomic group, comment
        {u"(?<a>x)(?<b>y)", u"a", 1},
        {u"(?<a>x)(?<b>y)", u"b", 2},
        {u"((?<outer>a(?<inner>b)))", u"inner", 3},
        {u"(?<1-DAY>\\d+)", u"1-DAY", 1},
        // Openings that are not groups do not shift the numbering.
        {u"\\((?<x>\\d+)\\)", u"x", 1},
        {u"[(](?<x>\\d+)", u"x", 1},
        {u"[[(]a](?<x>\\d+)", u"x", 1},
        {u"[](](?<x>\\d+)", u"x", 1}, // "]" first in a set is a literal
        {u"[^](](?<x>\\d+)", u"x", 1},
        {u"\\Q((\\E(?<x>\\d+)", u"x", 1},
        {u"a # comment (\n(?<x>b)", u"x", 1},
    };
    for (const auto& c : cases) {
        const auto regex = QYRegex::create(s(c.pattern));
        SCOPED_TRACE(s(c.pattern).toStdString());
        ASSERT_NE(regex->regex(), nullptr);
        // The fallback is -1 because value() would otherwise give 0 for a missing name, which
        // reads like a group number.
        EXPECT_EQ(regex->groupNameMappings().value(s(c.name), -1), c.group);
    }
}

TEST(QYRegex, NamedGroupTextIsTheGroupOfThatName)
{
    // The blank is escaped because the default options ignore bare blanks in a pattern.
    const auto regex = QYRegex::create(s(u"\\((?<num>\\d+)\\)\\ (?<1-DAY>\\w+)"));
    const auto matches = regex->allRegexMatchesInString(s(u"x (42) Mon"));
    ASSERT_TRUE(matches);
    ASSERT_EQ(matches->size(), 1);
    const QYRegexMatch& m = matches->first();
    EXPECT_EQ(m.stringForGroupName(s(u"num")), s(u"42"));
    EXPECT_EQ(m[s(u"1-DAY")], s(u"Mon"));
    EXPECT_EQ(m.stringValue(), s(u"(42) Mon"));
    // A range is start and length: "(" stands at index 2 and "(42) Mon" is 8 units long.
    EXPECT_EQ(m.match().range(), (QYRegexMatch::Range{2, 8}));
    EXPECT_EQ(m.text(), s(u"x (42) Mon"));
    EXPECT_EQ(m.regex(), regex);
}

TEST(QYRegex, GroupLookupGivesNoneOrEmpty)
{
    // On "x" the group "skipped" takes no part in the match, while "empty" takes part with zero
    // characters. The first must give no value and the second an empty string.
    const auto regex = QYRegex::create(s(u"(?<a>x)(?<skipped>y)?(?<empty>z*)"), 0);
    const auto matches = regex->allRegexMatchesInString(s(u"x"));
    ASSERT_TRUE(matches);
    ASSERT_EQ(matches->size(), 1);
    const QYRegexMatch& m = matches->first();
    EXPECT_EQ(m[s(u"a")], s(u"x"));
    EXPECT_EQ(m[s(u"skipped")], std::nullopt);
    EXPECT_FALSE(m.match().rangeAtIndex(2).isFound());
    const auto empty = m[s(u"empty")];
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isEmpty());
    // An unknown name gives the same answer as a group that took no part, so a caller cannot tell
    // the two apart by the lookup.
    EXPECT_EQ(m[s(u"nope")], std::nullopt);
}

TEST(QYRegex, NameDefinedTwiceMapsToTheLastOne)
{
    LogCapture capture;
    const auto regex = QYRegex::create(s(u"(?<n>a)|(?<n>b)"));
    EXPECT_EQ(capture.count(QStringLiteral("Only define once!"), MuraLog::Warning), 1);
    EXPECT_EQ(regex->groupNameMappings().value(s(u"n")), 2);
    ASSERT_NE(regex->regex(), nullptr); // both occurrences were rewritten
    // "b" takes the second alternative, which is group 2, the one the name maps to.
    const auto matches = regex->allRegexMatchesInString(s(u"b"));
    ASSERT_TRUE(matches && matches->size() == 1);
    EXPECT_EQ(matches->first()[s(u"n")], s(u"b"));
}

TEST(QYRegex, BadPatternIsLoggedAndMatchesNothing)
{
    // create() still returns an object for a pattern that does not compile. It keeps the pattern
    // text, and its searches have to cope with the null ICU regex.
    LogCapture capture;
    const auto regex = QYRegex::create(s(u"(?<x>a"));
    EXPECT_EQ(regex->regex(), nullptr);
    EXPECT_EQ(regex->pattern(), s(u"(?<x>a"));
    EXPECT_TRUE(capture.contains(QStringLiteral("••• error = U_REGEX_MISMATCHED_PAREN"), MuraLog::Debug));
    const auto entries = capture.entries();
    const auto assertion = std::find_if(entries.begin(), entries.end(), [](const MuraLog::Entry& e) {
        return e.message.startsWith(QStringLiteral("An important assertion did fail. Please send this error."));
    });
    // This has to stop the test, since the iterator is dereferenced in the lines below.
    ASSERT_NE(assertion, entries.end());
    EXPECT_EQ(assertion->level, MuraLog::Warning);
    EXPECT_TRUE(assertion->message.contains(QStringLiteral("\n\n\tExpr:  !!(m_regex)\n\tFile:  <QYRegex.cpp:")));
    EXPECT_TRUE(assertion->message.contains(QStringLiteral("\n\tFunc:  ")));
    EXPECT_TRUE(assertion->message.contains(QStringLiteral("\n\tStack: ")));

    // The list functions give no list at all here instead of an empty one, while counting gives 0
    // and enumerating never calls back.
    EXPECT_EQ(regex->allStringMatchesinString(s(u"a")), std::nullopt);
    EXPECT_EQ(regex->allRegexMatchesInString(s(u"a")), std::nullopt);
    EXPECT_EQ(regex->numberOfMatchesInString(s(u"a")), 0);
    bool called = false;
    regex->enumerateMatchesInString(s(u"a"), [&](const QYRegexMatch&, bool&) { called = true; });
    EXPECT_FALSE(called);
}

TEST(QYRegex, CacheHandsOutOneObjectPerPatternAndOptions)
{
    // No other test here uses this pattern, so what the cache holds for it does not depend on the
    // order of the tests.
    const QString pattern = s(u"cache-(?<x>\\d)");
    const auto a = QYRegex::regexWithPattern(pattern, 19, true);
    EXPECT_EQ(QYRegex::regexWithPattern(pattern, 19, true), a);
    EXPECT_NE(QYRegex::regexWithPattern(pattern, 1, true), a);
    // With false each call builds a new object, even though the cache already holds one for this
    // key.
    const auto fresh1 = QYRegex::regexWithPattern(pattern, 19, false);
    const auto fresh2 = QYRegex::regexWithPattern(pattern, 19, false);
    EXPECT_NE(fresh1, a);
    EXPECT_NE(fresh1, fresh2);

    // A failed compilation is cached too, so it is reported once per key.
    LogCapture capture;
    // The single report is expected from this first call, so the key must not have been cached
    // before the capture started.
    const auto bad = QYRegex::regexWithPattern(s(u"cache-bad("), 19, true);
    EXPECT_EQ(QYRegex::regexWithPattern(s(u"cache-bad("), 19, true), bad);
    EXPECT_EQ(capture.count(QStringLiteral("An important assertion did fail")), 1);
}

TEST(QYRegex, DefaultOptions)
{
    // The blanks and the trailing comment in the pattern are ignored, letter case does not matter
    // and "^" holds at each line start. " delta" stays out because its line starts with a blank.
    const auto regex = QYRegex::create(s(u"^ (?<w> [a-z]+ )  # a word at a line start"));
    EXPECT_EQ(regex->options(), 19u);
    EXPECT_EQ(regex->allStringMatchesinString(s(u"Alpha beta\nGamma\n delta")),
              (QStringList{s(u"Alpha"), s(u"Gamma")}));
    // Without the line option "^" is the start of the text only; without comments blanks count.
    EXPECT_EQ(QYRegex::create(s(u"^[a-z]+"), 1)->allStringMatchesinString(s(u"Alpha\nGamma")),
              QStringList{s(u"Alpha")});
    EXPECT_EQ(QYRegex::create(s(u"a b"), 0)->numberOfMatchesInString(s(u"ab a b")), 1);
}

TEST(QYRegex, EnumerationOrderStopAndAnchoring)
{
    const auto regex = QYRegex::create(s(u"\\d+"), 0);
    QStringList seen;
    regex->enumerateMatchesInString(s(u"1 22 333 4444"), [&](const QYRegexMatch& m, bool& stop) {
        seen.append(m.stringValue());
        // Setting stop ends the run after the current match, so "333" and "4444" are never
        // visited.
        stop = seen.size() == 2;
    });
    EXPECT_EQ(seen, (QStringList{s(u"1"), s(u"22")}));

    seen.clear();
    // An anchored match must begin exactly where the search stands. After "12" that is the "a", so
    // the later "3" is not found.
    regex->enumerateMatchesInString(s(u"12a3"), QYRegex::Anchored,
                                    [&](const QYRegexMatch& m, bool&) { seen.append(m.stringValue()); });
    EXPECT_EQ(seen, QStringList{s(u"12")});
    EXPECT_EQ(regex->numberOfMatchesInString(s(u"a12"), QYRegex::Anchored), 0);
    EXPECT_EQ(regex->numberOfMatchesInString(s(u"1 22 333")), 3);
}

TEST(QYRegex, RangesAreUtf16Indices)
{
    // "€" is one UTF-16 unit, the emoji two: ranges count units like QString does.
    const QString text = s(u"€ 😀 12");
    const auto matches = QYRegex::create(s(u"(?<n>\\d+)"))->allRegexMatchesInString(text);
    ASSERT_TRUE(matches && matches->size() == 1);
    // The units are "€" at 0, a blank at 1, the emoji at 2 and 3, a blank at 4 and "12" from 5.
    // Counting whole characters would give 4.
    EXPECT_EQ(matches->first().match().range(), (QYRegexMatch::Range{5, 2}));
    EXPECT_EQ(matches->first()[s(u"n")], s(u"12"));
}

TEST(QYRegex, EmptyMatchesAdvance)
{
    // There is an empty match at 0, at 1 and at the end of the text, 2. The search has to step
    // forward after each one, or it would find the same place forever.
    EXPECT_EQ(QYRegex::create(s(u"x*"), 0)->allStringMatchesinString(s(u"ab")),
              (QStringList{QString(), QString(), QString()}));
}

TEST(QYRegex, NumberedAlternativesInCommentsMode)
{
    // The shape the date finder builds: one group per alternative named by its index, sub-groups
    // named "<index>-<part>", comments and free spacing throughout.
    const QString pattern =
        s(u"(?<![[0-9]])  # Not prefixed by\n"
          u"(?:(?<0>\n    (?<0-DAY>\n      \\d{1,2}\n    ) \\.\n"
          u"    (?<0-MONTH>\n      \\d{1,2}\n    )\n  ) | (?<1>\n    (?<1-YEAR>\n      \\d{4}\n    )\n  ))\n"
          u"(?![[0-9]])   # Not suffixed by");
    const auto regex = QYRegex::regexWithPattern(pattern, QYRegex::kDefaultOptions, true);
    ASSERT_NE(regex->regex(), nullptr);
    // "3.4" takes alternative 0. "2025" has no dot after its first digits and falls to alternative
    // 1. In "123456" any four digits have another digit before or after them, so the look-arounds
    // reject them.
    const auto matches = regex->allRegexMatchesInString(s(u"am 3.4 und 2025, nicht 123456"));
    ASSERT_TRUE(matches);
    ASSERT_EQ(matches->size(), 2);
    EXPECT_EQ((*matches)[0][s(u"0-DAY")], s(u"3"));
    EXPECT_EQ((*matches)[0][s(u"0-MONTH")], s(u"4"));
    EXPECT_EQ((*matches)[0][s(u"1")], std::nullopt);
    EXPECT_EQ((*matches)[1][s(u"1-YEAR")], s(u"2025"));
    EXPECT_EQ((*matches)[1][s(u"0")], std::nullopt);
}
