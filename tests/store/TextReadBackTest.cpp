/*
 * Saves titles with U+FEFF at the start, alone, doubled and at the end, then reads them back
 * through objects and matches them through predicates. SetUp reopens the store between writing and
 * reading, so every text has gone through the file. The mark must survive both the conversion to a
 * QString and the SQL functions behind the text operators.
 */
#include "StoreFixture.h"

#include "store/Predicate.h"

#include <QSet>

namespace {

// In UTF-8 this is the bytes EF BB BF, the same ones that serve as a byte-order mark at the start
// of a text.
const QString kMark(QChar(0xfeff));

// Titles that begin with U+FEFF, which a decoding that takes it for a byte-order mark loses.
class TextReadBack : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        for (auto it = titles.cbegin(); it != titles.cend(); ++it)
            insertDoc(main, it.key(), it.value());
        ASSERT_TRUE(main->save());
        // Without this the fetches could answer from the objects just inserted, whose titles were
        // never decoded.
        reopen();
    }

    // Gives a set, as the fetches name no order and the cases only say which records match.
    QSet<QString> uidsMatching(const QString& format, const QString& argument)
    {
        QSet<QString> uids;
        for (ManagedObject* o : main->zqFetch(QStringLiteral("DocumentSchema"), Predicate::parse(format, {argument})))
            uids.insert(o->value(QStringLiteral("uid")).toString());
        return uids;
    }

    // Keyed by uid, so a record read back leads to the title it was saved with.
    const QMap<QString, QString> titles = {
        {QStringLiteral("mark"), kMark},
        {QStringLiteral("markCafe"), kMark + QStringLiteral("Café")},
        {QStringLiteral("cafe"), QStringLiteral("Café")},
        {QStringLiteral("twoMarks"), kMark + kMark + u'x'},
        {QStringLiteral("markAtEnd"), QStringLiteral("x") + kMark},
    };
};

} // namespace

TEST_F(TextReadBack, TextsReadBackWithTheirLeadingMark)
{
    const auto found = main->zqFetch(QStringLiteral("DocumentSchema"));
    // The loop below would pass on an empty result, so the number of records is checked first.
    ASSERT_EQ(found.size(), titles.size());
    for (ManagedObject* o : found) {
        const QString uid = o->value(QStringLiteral("uid")).toString();
        EXPECT_EQ(o->value(QStringLiteral("title")).toString(), titles.value(uid)) << uid.toStdString();
    }
}

// The SQL text functions see the stored texts as they are.
TEST_F(TextReadBack, SqlTextFunctionsKeepTheLeadingMark)
{
    struct Case
    {
        const char* format;
        QString argument;
        QSet<QString> uids;
    };
    // [cd] ignores case and accents but not the mark: "cafe" finds "Café" alone, and only with the
    // mark in front does it find the marked one. Two marks as a prefix match just the title that
    // has both, so neither side may lose one.
    const Case cases[] = {
        {"title ==[cd] %@", kMark + QStringLiteral("cafe"), {QStringLiteral("markCafe")}},
        {"title ==[cd] %@", QStringLiteral("cafe"), {QStringLiteral("cafe")}},
        {"title ==[c] %@", kMark, {QStringLiteral("mark")}},
        {"title BEGINSWITH[cd] %@",
         kMark,
         {QStringLiteral("mark"), QStringLiteral("markCafe"), QStringLiteral("twoMarks")}},
        {"title BEGINSWITH[cd] %@", kMark + kMark, {QStringLiteral("twoMarks")}},
        {"title CONTAINS[cd] %@", QStringLiteral("é"), {QStringLiteral("markCafe"), QStringLiteral("cafe")}},
        {"title ENDSWITH[cd] %@", kMark, {QStringLiteral("mark"), QStringLiteral("markAtEnd")}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(uidsMatching(QString::fromLatin1(c.format), c.argument), c.uids)
            << c.format << " " << c.argument.toStdString();
}
