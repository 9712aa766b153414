/*
 * Checks how predicate texts are parsed, fitted to an entity and turned into SQL, mostly by
 * looping over tables of texts with their arguments. Failures come in two stages. Bad syntax is
 * caught by `Predicate::parse`, which still returns an object, but one of kind `Invalid` that
 * carries an error text. Unknown keys and unsuitable values get through parsing, because no entity
 * is known at that point, and are refused later by `validate` and `toSql`. The canonical text from
 * `format` is what the tests compare to see what was actually parsed.
 */
#include "StoreFixture.h"

#include "store/Predicate.h"

#include "foundation/Decimal.h"

#include "support/LogCapture.h"

#include <QDateTime>
#include <QTimeZone>

namespace {

// Rows are written as brace lists, so the field order here is the column order of the tables
// below. Reordering the fields means rewriting every row.
struct Row
{
    const char* format;
    // Used up from left to right by the `%K` and `%@` placeholders together, not by two separate
    // counters. A list for `IN %@` counts as one argument.
    QVariantList arguments;
    // Looked up in the model only by the first test. The other tables leave it empty, since they
    // either need no entity or use one fixed entity.
    const char* entity;
};

// Midnight in UTC, so the dates in the rows do not shift with the time zone of the machine running
// the test.
QDateTime day(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0), QTimeZone::utc());
}

} // namespace

// Every predicate text the application uses must parse and fit the entity it is used on.
TEST(PredicateParser, ParsesEveryPredicateTheApplicationUses)
{
    const QString doc = QStringLiteral("DocumentSchema");
    const QVariant uid = QStringLiteral("01HZX5E4R3W6ZK0D3Q8B1V2N7C");
    const QVariant meta = QStringLiteral("{\"vendor\":\"x\"}");
    // Each text is paired with the entity it is validated against, so renaming or retyping an
    // attribute in the model makes its rows fail here. The near duplicates are deliberate coverage
    // of spellings: `=` and `==`, `<>` and `!=`, `TRUE` and `YES`, `nil` and `NULL`, `=<` beside
    // `<=`.
    const QList<Row> rows = {
        {"(deleted_ <> TRUE AND archived <> TRUE) AND contact == nil AND category == nil AND metaData == %@",
         {meta},
         "DocumentSchema"},
        {"(deleted_ <> TRUE AND archived <> TRUE) AND uid != %@ AND contact != nil AND metaData == %@",
         {uid, meta},
         "DocumentSchema"},
        {"%K <= %@", {QStringLiteral("date"), day(2024, 1, 1)}, "DocumentSchema"},
        {"%K >= %@ AND %K < %@",
         {QStringLiteral("paymentDate"), day(2024, 1, 1), QStringLiteral("paymentDate"), day(2024, 2, 1)},
         "DocumentSchema"},
        {"%K >= %@", {QStringLiteral("date"), day(2024, 1, 1)}, "DocumentSchema"},
        {"%K BEGINSWITH[cd] %@", {QStringLiteral("title"), QStringLiteral("caf")}, "DocumentSchema"},
        {"%K CONTAINS[cd] %@", {QStringLiteral("notes"), QStringLiteral("é")}, "DocumentSchema"},
        {"(%K BEGINSWITH[cd] %@)", {QStringLiteral("title"), QStringLiteral("a")}, "DocumentSchema"},
        {"(%K CONTAINS[cd] %@)", {QStringLiteral("title"), QStringLiteral("a")}, "DocumentSchema"},
        {"(deleted_ <> TRUE AND archived <> TRUE) AND %K != nil", {QStringLiteral("contact")}, "DocumentSchema"},
        {"(deleted_ <> TRUE AND archived <> TRUE) AND %K == nil AND (busy == nil OR busy == false)",
         {QStringLiteral("category")},
         "DocumentSchema"},
        {"(deleted_ <> TRUE AND archived <> TRUE) AND (confirmed == nil OR confirmed == false)", {}, "DocumentSchema"},
        {"(deleted_ <> TRUE AND archived <> TRUE) AND busy <> TRUE", {}, "DocumentSchema"},
        {"(deleted_ <> TRUE AND archived <> TRUE) AND confirmed <> TRUE", {}, "DocumentSchema"},
        {"(deleted_ <> TRUE AND archived <> TRUE) AND contact == %@ AND category == nil", {uid}, "DocumentSchema"},
        {"(deleted_ <> TRUE AND archived <> TRUE) AND currencyCode <> %@ AND confirmed == TRUE",
         {QStringLiteral("EUR")},
         "DocumentSchema"},
        {"(deleted_ <> TRUE AND archived <> TRUE) AND title BEGINSWITH[cd] %@",
         {QStringLiteral("Ca")},
         "ContactSchema"},
        {"(deleted_ <> TRUE AND archived <> TRUE)", {}, "ContactSchema"},
        {"(deleted_ <> TRUE) AND %K ==[cd] %@", {QStringLiteral("title"), QStringLiteral("cafe")}, "ContactSchema"},
        {"(deleted_ <> TRUE) AND did == %@", {QStringLiteral("device")}, "SourceSchema"},
        {"(deleted_ <> TRUE) AND title = %@", {QStringLiteral("x")}, "DocumentSchema"},
        {"(deleted_ <> TRUE) AND title ==[cd] %@", {QStringLiteral("x")}, "DocumentSchema"},
        {"(deleted_ <> TRUE) AND uid = %@", {uid}, "DocumentSchema"},
        {"(deleted_ <> TRUE)", {}, "BaseSchema"},
        {"(gross <> nil AND gross <> 0 AND gross == %@) OR (amount <> nil AND amount <> 0 AND amount == %@)",
         {QVariant::fromValue(Decimal::fromString(u"12.50")), QVariant::fromValue(Decimal::fromString(u"12.5"))},
         "DocumentSchema"},
        {"(gross <> nil AND gross <> 0 AND gross > %@) OR (amount <> nil AND amount <> 0 AND amount > %@)",
         {100, 100.5},
         "DocumentSchema"},
        {"(paymentDate == nil AND doctype == nil)", {}, "DocumentSchema"},
        {"archived == TRUE AND deleted_ <> TRUE", {}, "DocumentSchema"},
        {"asset == nil", {}, "DocumentSchema"},
        {"busy == TRUE", {}, "DocumentSchema"},
        {"category = %@", {uid}, "DocumentSchema"},
        {"category == %@", {uid}, "DocumentSchema"},
        {"confirmed == TRUE", {}, "DocumentSchema"},
        {"contact = %@", {uid}, "DocumentSchema"},
        {"contact == %@", {uid}, "DocumentSchema"},
        {"credit <> TRUE  AND doctype == nil", {}, "DocumentSchema"},
        {"credit <> TRUE", {}, "DocumentSchema"},
        {"credit <> YES", {}, "DocumentSchema"},
        {"credit == TRUE AND doctype == nil", {}, "DocumentSchema"},
        {"credit == TRUE", {}, "DocumentSchema"},
        {"did = %@", {QStringLiteral("device")}, "SourceSchema"},
        {"doctype <> nil", {}, "DocumentSchema"},
        {"importGroupDate == %@", {day(2024, 3, 1)}, "DocumentSchema"},
        {"importGroupDate >= %@", {day(2024, 3, 1)}, "DocumentSchema"},
        {"paymentDate != nil", {}, "DocumentSchema"},
        {"paymentDate == nil AND gross <> nil AND gross <> 0 AND doctype == nil", {}, "DocumentSchema"},
        {"star == TRUE", {}, "DocumentSchema"},
        {"uid = %@", {uid}, "DocumentSchema"},
        {"uid IN %@", {QStringList{QStringLiteral("a"), QStringLiteral("b")}}, "DocumentSchema"},
        // The rest of the syntax.
        {"NOT (title ENDSWITH[c] 'X') && !(title LIKE[cd] \"*a?c*\") || title IN {'a', \"b\"}", {}, "DocumentSchema"},
        {"statusCode >= -1.5 AND pages =< 3 AND rate => 0.25 AND syncTime_ > 0", {}, "DocumentSchema"},
        {"TRUEPREDICATE OR FALSEPREDICATE", {}, "DocumentSchema"},
        {"deleted_ == NO AND archived != NULL AND busy == YES", {}, "DocumentSchema"},
        {"SELF.title == 'x'", {}, "DocumentSchema"},
        {"5 < pages", {}, "DocumentSchema"},
    };
    auto model = testModel();
    ASSERT_TRUE(model);
    // One capture spans the whole loop, so the count after it covers parsing and validation of all
    // rows together.
    testsupport::LogCapture log;
    for (const Row& row : rows) {
        const QString format = QString::fromUtf8(row.format);
        const PredicatePtr p = Predicate::parse(format, row.arguments);
        ASSERT_TRUE(p);
        // A failed expectation here does not end the test, so the remaining rows are still tried
        // and the message names the text that failed.
        EXPECT_TRUE(p->isValid()) << row.format << ": " << p->errorString().toStdString();
        const EntityDescription* entity = model->entity(QString::fromUtf8(row.entity));
        ASSERT_TRUE(entity);
        const auto valid = p->validate(*entity);
        // The streamed message is evaluated only when the expectation fails, so `error()` is not
        // read from a result that holds none.
        EXPECT_TRUE(valid) << row.format << ": " << valid.error().description.toStdString();
        // The canonical text parses again into the same tree.
        if (format.contains(u'%') || format.contains(QLatin1String("CAST")))
            continue;
        // Two canonical texts are compared, not the canonical text with the row's own. `5 < pages`
        // is formatted as `pages > 5`, which differs from the row but has to come out unchanged
        // when parsed a second time.
        const PredicatePtr again = Predicate::parse(p->format());
        EXPECT_EQ(again->format(), p->format()) << row.format;
    }
    EXPECT_EQ(log.count(QString(), MuraLog::Error), 0);
    (void)doc;
}

TEST(PredicateParser, MalformedTextsGiveAnInvalidPredicateAndAnErrorEntry)
{
    // Several rows begin with a complete predicate and fail only on what follows, such as `title
    // == 'x')` or the text after the semicolon, so the parser has to account for the whole input.
    // `%K == 1` appears twice: once with its argument missing, once with 42, which is not a key
    // name.
    const QList<Row> rows = {
        {"", {}, ""},
        {"   ", {}, ""},
        {"title ==", {}, ""},
        {"== 'x'", {}, ""},
        {"(title == 'x'", {}, ""},
        {"title == 'x')", {}, ""},
        {"title === 'x'", {}, ""},
        {"title == 'x", {}, ""},
        {"title BEGINSWITH[x] 'a'", {}, ""},
        {"title BEGINSWITH[cd 'a'", {}, ""},
        {"%K == 1", {}, ""},
        {"title == %@", {}, ""},
        {"%K == 1", {42}, ""},
        {"AND title == 'x'", {}, ""},
        {"title == 'x' AND", {}, ""},
        {"title == 'x' OR OR title == 'y'", {}, ""},
        {"title %d 1", {}, ""},
        {"title IN", {}, ""},
        {"title IN {1, 2", {}, ""},
        {"NOT", {}, ""},
        {"title 'x'", {}, ""},
        {"title == 1.2.3", {}, ""},
        {"title. == 'x'", {}, ""},
        {"title == 'x'; DROP TABLE DocumentSchema", {}, ""},
    };
    for (const Row& row : rows) {
        // A fresh capture for each row, because exactly one error entry is expected per parse. A
        // shared one would already hold two at the second row.
        testsupport::LogCapture log;
        const PredicatePtr p = Predicate::parse(QString::fromUtf8(row.format), row.arguments);
        // Failure is reported through the returned object and not by a null pointer, so callers
        // can ask `isValid` without a null check first.
        ASSERT_TRUE(p) << row.format;
        EXPECT_FALSE(p->isValid()) << row.format;
        EXPECT_EQ(p->kind(), Predicate::Kind::Invalid) << row.format;
        EXPECT_FALSE(p->errorString().isEmpty()) << row.format;
        EXPECT_EQ(log.count(QString(), MuraLog::Error), 1) << row.format;
        // A compound with an invalid part is invalid as a whole.
        EXPECT_FALSE(Predicate::andPredicate({Predicate::truePredicate(), p})->isValid());
    }
}

TEST(PredicateParser, BindsArgumentsInOrderAndMirrorsValuesOnTheLeft)
{
    // The arguments alternate between key and value: `date` fills the first `%K`, 1 the first
    // `%@`, `paymentDate` the second `%K` and 2 the second `%@`. Collecting all keys before all
    // values would pair them wrongly. Plain numbers are accepted against these keys because
    // parsing does not look at attribute types.
    const PredicatePtr p = Predicate::parse(QStringLiteral("%K >= %@ AND %K < %@"),
                                            {QStringLiteral("date"), 1, QStringLiteral("paymentDate"), 2});
    ASSERT_TRUE(p->isValid());
    EXPECT_EQ(p->format(), QStringLiteral("date >= 1 AND paymentDate < 2"));

    // Moving the value to the right has to turn the operator round as well. Swapping the sides
    // alone would give `pages < 5`, the opposite condition.
    const PredicatePtr mirrored = Predicate::parse(QStringLiteral("5 < pages"));
    EXPECT_EQ(mirrored->format(), QStringLiteral("pages > 5"));
    // Keywords are case-insensitive; a key argument may be any attribute name, also a reserved word.
    EXPECT_EQ(Predicate::parse(QStringLiteral("title beginswith[CD] 'a' and not busy == yes"))->format(),
              QStringLiteral("title BEGINSWITH[cd] \"a\" AND NOT (busy == TRUE)"));
    // A name passed through `%K` is taken as a key and is not read as syntax, so `IN` stays an
    // attribute name here.
    EXPECT_EQ(Predicate::withFormat(QStringLiteral("%K == %@"), QStringLiteral("IN"), QStringLiteral("x"))->format(),
              QStringLiteral("IN == \"x\""));
}

TEST(PredicateParser, RejectsKeysAndValuesTheEntityCannotTake)
{
    auto model = testModel();
    ASSERT_TRUE(model);
    const EntityDescription& doc = *model->entity(QStringLiteral("DocumentSchema"));
    // All of these are well formed, and each breaks a rule of the entity. A quoted SQL fragment is
    // no attribute name, the text `12` is not converted for the numeric `amount`, and a single
    // number among strings spoils the whole `IN` list.
    const QList<Row> rows = {
        {"nosuchkey == 1", {}, ""},
        {"%K == 1", {QStringLiteral("title\" = 1 OR \"1")}, ""},
        {"date == %@", {QStringLiteral("yesterday")}, ""},
        {"amount > %@", {QStringLiteral("12")}, ""},
        {"title == 5", {}, ""},
        {"pages == 70000", {}, ""},
        {"pages BEGINSWITH '1'", {}, ""},
        {"uid IN %@", {QStringLiteral("not a list")}, ""},
        {"uid IN %@", {QVariantList{QStringLiteral("a"), 5}}, ""},
        {"title.length == 3", {}, ""},
    };
    for (const Row& row : rows) {
        const PredicatePtr p = Predicate::parse(QString::fromUtf8(row.format), row.arguments);
        // Proves that the refusal below comes from the entity check and not from a syntax error.
        ASSERT_TRUE(p->isValid()) << row.format;
        const auto valid = p->validate(doc);
        // Has to stop the test on failure, because the next line reads the error of the result.
        ASSERT_FALSE(valid) << row.format;
        EXPECT_FALSE(valid.error().description.isEmpty()) << row.format;
        // SQL generation refuses on its own, so a caller that skips `validate` still gets no
        // statement for these predicates.
        EXPECT_FALSE(p->toSql(doc).ok()) << row.format;
    }
}

TEST(PredicateParser, SqlCarriesValuesOnlyAsBoundParameters)
{
    auto model = testModel();
    ASSERT_TRUE(model);
    const EntityDescription& doc = *model->entity(QStringLiteral("DocumentSchema"));
    // Holds both kinds of quote, a statement separator and a comment mark, so it would show up in
    // the SQL text if a value were ever pasted in.
    const QString hostile = QStringLiteral("x' OR 1=1; DROP TABLE \"DocumentSchema\"; --");
    const PredicatePtr p = Predicate::parse(QStringLiteral("title == %@ OR notes CONTAINS[cd] %@ OR uid IN %@"),
                                            {hostile, hostile, QStringList{hostile}});
    const auto sql = p->toSql(doc);
    ASSERT_TRUE(sql);
    EXPECT_FALSE(sql->where.contains(QLatin1String("DROP")));
    EXPECT_FALSE(sql->where.contains(QLatin1String("1=1")));
    // One binding for each of the three uses; the `IN` list has a single element.
    EXPECT_EQ(sql->bindings.size(), 3);
    // Equality has to bind the string unchanged, with no escaping or trimming.
    EXPECT_EQ(sql->bindings.at(0).toString(), hostile);
}

// Text nested far past the limit is refused by the parser, not by the thread's stack.
TEST(PredicateParser, DeepNestingIsRefusedWithoutExhaustingTheStack)
{
    const QString leaf = QStringLiteral("uid == 'x'");
    // Each text nests through a different construct: `!`, `NOT`, parentheses and list braces. The
    // brackets are balanced and the innermost comparison of the first three is valid by itself, so
    // depth is what is wrong with those.
    const QList<QString> texts = {
        QString(50000, u'!') + leaf,
        QStringLiteral("NOT ").repeated(50000) + leaf,
        QString(50000, u'(') + leaf + QString(50000, u')'),
        QStringLiteral("uid IN ") + QString(50000, u'{') + QStringLiteral("'x'") + QString(50000, u'}'),
    };
    for (const QString& text : texts) {
        testsupport::LogCapture log;
        const PredicatePtr p = Predicate::parse(text);
        // Twelve characters are enough to tell the four texts apart, and they keep a failure
        // message from printing tens of thousands of characters.
        EXPECT_EQ(p->kind(), Predicate::Kind::Invalid) << text.left(12).toStdString();
        // The kind alone would not prove the point, since any syntax error gives `Invalid`. The
        // wording ties the refusal to the depth limit, so changing the limit of 20 or its message
        // means changing this line too.
        EXPECT_TRUE(p->errorString().contains(QStringLiteral("nested more than 20 levels deep")))
            << p->errorString().left(200).toStdString();
    }
}
