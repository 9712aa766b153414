#include "window/QYSearchPredicate.h"

#include "foundation/Decimal.h"

#include <gtest/gtest.h>

namespace {

// The expected text of the parts a search builds, in the predicate's canonical form.
QString amount(const QString& op, const QString& number)
{
    return QStringLiteral(
               "(gross != nil AND gross != 0 AND gross %1 %2) OR (amount != nil AND amount != 0 AND amount %1 %2)")
        .arg(op, number);
}

QString words(const QString& value)
{
    QStringList parts;
    for (const QString& attribute : QYDataSearchPredicate::defaultAttributes())
        parts.append(QStringLiteral("%1 CONTAINS[cd] \"%2\"").arg(attribute, value));
    return parts.join(QStringLiteral(" OR "));
}

QString begins(const QString& attribute, const QString& value)
{
    return QStringLiteral("%1 BEGINSWITH[cd] \"%2\"").arg(attribute, value);
}

QString group(const QString& text)
{
    return u'(' + text + u')';
}

std::string search(const QString& text)
{
    const PredicatePtr p = QYDataSearchPredicate().predicateFromSearchString(text);
    return (p ? p->format() : QStringLiteral("<none>")).toStdString();
}

} // namespace

TEST(QYSearchPredicate, TokensBecomeTheSpecifiedPredicates)
{
    const struct
    {
        QString text;
        QString expected;
    } rows[] = {
        {{}, QStringLiteral("<none>")},
        {QStringLiteral("   "), QStringLiteral("<none>")},
        {QStringLiteral("rent"), words(QStringLiteral("rent"))},
        {QStringLiteral("rent -deposit"),
         group(words(QStringLiteral("rent"))) + QStringLiteral(" AND NOT (") + words(QStringLiteral("deposit")) + u')'},
        {QStringLiteral("\"office chair\""), words(QStringLiteral("office chair"))},
        // A free number is an amount and a text at once.
        {QStringLiteral("12,50"), group(amount(QStringLiteral("=="), QStringLiteral("12.5"))) + QStringLiteral(" OR (")
                                      + words(QStringLiteral("12,50")) + u')'},
        {QStringLiteral(">=100"), amount(QStringLiteral(">="), QStringLiteral("100"))},
        // Operators are taken one after the other: "<=" then "=".
        {QStringLiteral("<==5"), amount(QStringLiteral("=="), QStringLiteral("5"))},
        {QStringLiteral("+100"),
         QStringLiteral("credit == TRUE AND (") + amount(QStringLiteral("=="), QStringLiteral("100")) + u')'},
        // A minus before a number selects debits; it excludes nothing.
        {QStringLiteral("-50"),
         QStringLiteral("credit != TRUE AND (") + amount(QStringLiteral("=="), QStringLiteral("50")) + u')'},
        // The last comma is the decimal mark.
        {QStringLiteral("1,000"), group(amount(QStringLiteral("=="), QStringLiteral("1"))) + QStringLiteral(" OR (")
                                      + words(QStringLiteral("1,000")) + u')'},
        // Zero is never an amount.
        {QStringLiteral("0"), words(QStringLiteral("0"))},
        {QStringLiteral("R2023"), group(amount(QStringLiteral("=="), QStringLiteral("2023"))) + QStringLiteral(" OR (")
                                      + words(QStringLiteral("R2023")) + u')'},
        {QStringLiteral("/archived"), QStringLiteral("<none>")},
        {QStringLiteral("xyz:abc"), QStringLiteral("<none>")},
        // Domains match by their beginning: "title" is a tag search.
        {QStringLiteral("title:abc"), begins(QStringLiteral("zqTagsAsCommaSeparatedString"), QStringLiteral("abc"))},
        {QStringLiteral("foo:"), words(QString())},
        {QStringLiteral("#travel"), begins(QStringLiteral("zqTagsAsCommaSeparatedString"), QStringLiteral("travel"))},
        {QStringLiteral("t:travel"), begins(QStringLiteral("zqTagsAsCommaSeparatedString"), QStringLiteral("travel"))},
        {QStringLiteral("@acme"), begins(QStringLiteral("zqContactTitle"), QStringLiteral("acme"))},
        {QStringLiteral("provider:acme"), begins(QStringLiteral("zqContactTitle"), QStringLiteral("acme"))},
        {QStringLiteral("$office"), begins(QStringLiteral("zqCategoryTitle"), QStringLiteral("office"))},
        {QStringLiteral("category:\"office supplies\""),
         begins(QStringLiteral("zqCategoryTitle"), QStringLiteral("office supplies"))},
        {QStringLiteral("§kx"), begins(QStringLiteral("uid"), QStringLiteral("kx"))},
        {QStringLiteral("uid:kx"), begins(QStringLiteral("uid"), QStringLiteral("kx"))},
        // The decimal reader takes the first digits of any value, a uid's too.
        {QStringLiteral("id:4k2"), group(amount(QStringLiteral("=="), QStringLiteral("4"))) + QStringLiteral(" OR ")
                                       + begins(QStringLiteral("uid"), QStringLiteral("4k2"))},
        {QStringLiteral("tag:12"), group(amount(QStringLiteral("=="), QStringLiteral("12"))) + QStringLiteral(" OR ")
                                       + begins(QStringLiteral("zqTagsAsCommaSeparatedString"), QStringLiteral("12"))},
        // A phrase without its closing quote ends at the next blank.
        {QStringLiteral("\"open end"),
         group(words(QStringLiteral("open"))) + QStringLiteral(" AND (") + words(QStringLiteral("end")) + u')'},
        {QStringLiteral("-\"office chair\""), QStringLiteral("NOT (") + words(QStringLiteral("office chair")) + u')'},
    };
    for (const auto& row : rows)
        EXPECT_EQ(search(row.text), row.expected.toStdString()) << row.text.toStdString();
}

TEST(QYSearchPredicate, NumbersAtTheStartAndAfterABlankAreReadDifferently)
{
    // At the start the term alternative takes the whole word.
    EXPECT_EQ(search(QStringLiteral("12abc")), (group(amount(QStringLiteral("=="), QStringLiteral("12")))
                                                + QStringLiteral(" OR (") + words(QStringLiteral("12abc")) + u')')
                                                   .toStdString());
    // After a blank the number alternative takes the digits: three tokens x, 12 and abc.
    const PredicatePtr p = QYDataSearchPredicate().predicateFromSearchString(QStringLiteral("x 12abc"));
    ASSERT_TRUE(p);
    ASSERT_EQ(p->kind(), Predicate::Kind::And);
    EXPECT_EQ(p->subpredicates().size(), 3);
    // An operator apart from its number is a text term of its own.
    const PredicatePtr q = QYDataSearchPredicate().predicateFromSearchString(QStringLiteral(">= 100"));
    ASSERT_TRUE(q);
    EXPECT_EQ(q->format(), group(words(QString())) + QStringLiteral(" AND ((")
                               + amount(QStringLiteral("=="), QStringLiteral("100")) + QStringLiteral(") OR (")
                               + words(QStringLiteral("100")) + QStringLiteral("))"));
}

TEST(QYSearchPredicate, TypedTextIsBoundAsValuesAndStaysShallow)
{
    // Predicate syntax typed into the field is a value to look for, never part of the condition.
    const PredicatePtr p =
        QYDataSearchPredicate().predicateFromSearchString(QStringLiteral("title:\"x\\\" OR TRUEPREDICATE\""));
    ASSERT_TRUE(p);
    ASSERT_EQ(p->kind(), Predicate::Kind::And);
    ASSERT_EQ(p->subpredicates().size(), 3);
    EXPECT_EQ(p->subpredicates()[0]->right().constant.toString(), QStringLiteral("x\\"));
    for (const PredicatePtr& sub : p->subpredicates())
        EXPECT_NE(sub->kind(), Predicate::Kind::True);
    EXPECT_TRUE(p->format().contains(QStringLiteral("CONTAINS[cd] \"TRUEPREDICATE\\\"\"")));

    // However much is typed, the tree stays far below the store's nesting limit and the number of
    // tokens read is bounded.
    QString text;
    for (int i = 0; i < 500; ++i)
        text += QStringLiteral("-((((a%1 +%1 ").arg(i + 1);
    const PredicatePtr big = QYDataSearchPredicate().predicateFromSearchString(text);
    ASSERT_TRUE(big);
    EXPECT_LE(big->nesting(), 5);
    EXPECT_LT(big->nesting(), Predicate::MaxNesting);
    EXPECT_EQ(big->subpredicates().size(), QYSearchPredicate::MaxTokens);
}

TEST(QYSearchPredicate, BaseClassRestrictsNothingWithoutItsHooks)
{
    EXPECT_FALSE(QYSearchPredicate().predicateFromSearchString(QStringLiteral("rent")));
}
