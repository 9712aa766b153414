/*
 * Checks that a predicate picks the same records whether it is turned into SQL or evaluated in
 * memory. The base fixture puts seven hand-made records into main without saving them; a test that
 * uses bothWays() or run() has to save first, because both start from rows in the store.
 * bothWays() evaluates the predicate on raw rows, while run() copies the rows into a child context
 * as unsaved insertions and also reports errors. The list-key fixture adds tag data to the same
 * records and saves them itself. Further tests cover the model's checks on list keys and
 * comparisons on text folded beforehand.
 */
#include "StoreFixture.h"

#include "store/BoundPredicate.h"
#include "store/Predicate.h"
#include "store/TextFolding.h"

#include "foundation/Decimal.h"

#include "support/LogCapture.h"

#include <QDateTime>
#include <QSet>
#include <QTimeZone>

#include <functional>

namespace {

// Midnight UTC plus ms milliseconds, so results do not depend on the machine's time zone. A day
// has 86400000 ms: at(2024, 1, 31, 86399999) is 23:59:59.999 on January 31, the last millisecond
// before at(2024, 2, 1).
QDateTime at(int y, int m, int d, int ms = 0)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0), QTimeZone::utc()).addMSecs(ms);
}

// Built from text and not from a double, so a long value such as 1000000000000000000000.01 is not
// rounded on the way in, and 12.50 and 12.5 can be given as two spellings of one value.
QVariant dec(const char* text)
{
    return QVariant::fromValue(Decimal::fromString(QString::fromLatin1(text)));
}

// Records that cover absent values, folding, decimals that differ only in their text, and date
// boundaries.
class PredicateEvaluation : public StoreFixture
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, as the loop below inserts into its main context. Nothing
        // is saved here, so tests can also match records that are still pending.
        StoreFixture::SetUp();
        struct Doc
        {
            // The rows below fill these by position, so a field added or moved here shifts the
            // values of the records. A default QVariant() stands for an absent value.
            QVariant title, deleted, archived, gross, amount, date, paymentDate, contact, busy, statusCode, pages;
        };
        // The first entry becomes u1, the last u7, and the expected sets of the tests rely on that
        // order. Values sit on the edges: u2's date is the last millisecond of January and u3's
        // the first of February; u1 and u6 have the same gross, written 12.50 and 12.5; u5 has an
        // empty title and u6 none.
        const QList<Doc> docs = {
            {QStringLiteral("Café Central"), QVariant(), QVariant(), dec("12.50"), dec("12.5"), at(2024, 1, 1),
             QVariant(), QStringLiteral("c1"), QVariant(), 0, 1},
            {QStringLiteral("cafe"), false, false, dec("0"), QVariant(), at(2024, 1, 31, 86399999), at(2024, 2, 1),
             QStringLiteral("c1"), false, 333, 2},
            {QStringLiteral("CAFÉ"), true, true, dec("-3.75"), dec("100"), at(2024, 2, 1), at(2024, 1, 15), QVariant(),
             true, 1.5, 3},
            {QStringLiteral("Bäckerei"), false, true, QVariant(), dec("99.999"), QVariant(), QVariant(),
             QStringLiteral("c2"), QVariant(), QVariant(), QVariant()},
            {QStringLiteral(""), QVariant(), false, dec("1000000000000000000000.01"), dec("0.01"),
             at(2023, 12, 31, 86399999), at(2024, 1, 1), QStringLiteral("c2"), true, -1, 4},
            {QVariant(), true, QVariant(), dec("12.5"), dec("12.50"), at(2024, 1, 15), QVariant(), QStringLiteral("c1"),
             false, 7, 5},
            {QStringLiteral("x*y?z"), false, false, dec("100"), dec("-0.5"), at(2024, 1, 2), at(2024, 3, 1),
             QStringLiteral("c3"), QVariant(), 2, QVariant()},
        };
        for (const Doc& doc : docs) {
            ManagedObject* o = main->insertNewObject(QStringLiteral("DocumentSchema"));
            o->setValue(QStringLiteral("title"), doc.title);
            o->setValue(QStringLiteral("deleted_"), doc.deleted);
            o->setValue(QStringLiteral("archived"), doc.archived);
            o->setValue(QStringLiteral("gross"), doc.gross);
            o->setValue(QStringLiteral("amount"), doc.amount);
            o->setValue(QStringLiteral("date"), doc.date);
            o->setValue(QStringLiteral("paymentDate"), doc.paymentDate);
            o->setValue(QStringLiteral("contact"), doc.contact);
            o->setValue(QStringLiteral("busy"), doc.busy);
            o->setValue(QStringLiteral("statusCode"), doc.statusCode);
            o->setValue(QStringLiteral("pages"), doc.pages);
            // Numbering starts at u1. After the loop count is 7, which the derived fixture uses to
            // tell records that exist from those it must insert.
            o->setValue(QStringLiteral("uid"), QStringLiteral("u%1").arg(++count));
        }
    }

    // Uids matched by SQL over saved rows, and by the in-memory evaluation over the same rows.
    std::pair<QSet<QString>, QSet<QString>> bothWays(const PredicatePtr& predicate)
    {
        const EntityDescription& doc = *model->entity(QStringLiteral("DocumentSchema"));
        // The two queries differ only in the predicate: the first fetches every saved row for the
        // in-memory side, the second lets SQL choose.
        PersistentStore::Query all{&doc, {}, {}, 0, 0, true};
        PersistentStore::Query some = all;
        some.predicate = predicate;
        const auto rows = store->fetch(all);
        const auto matched = store->fetch(some);
        QSet<QString> sql, memory;
        // When the store refuses either fetch, both sets stay empty. The row "gross == amount" in
        // SqlAndMemoryAgree expects just that, while a row with expected uids then fails.
        if (!rows || !matched)
            return {sql, memory};
        const int uid = doc.indexOfAttribute(QStringLiteral("uid"));
        for (const auto& row : *matched)
            sql.insert(row.values[uid].toString());
        // Asks the predicate about each row by its values alone, without a context or managed
        // objects.
        for (const auto& row : *rows)
            if (predicate->evaluate(doc, row.values))
                memory.insert(row.values[uid].toString());
        return {sql, memory};
    }

    // The saved uids matched by SQL and by the in-memory evaluation, or the errors of the store's
    // fetch and of the context's fetch of unsaved records when either refuses.
    struct Outcome
    {
        std::optional<StoreError> sqlError, memoryError;
        QSet<QString> sql, memory;
    };
    // Predicates passed here must not test uid: the copies in the child carry "mem-" before it, so
    // uid == 'u3' would match in SQL but not among the copies.
    Outcome run(const PredicatePtr& predicate)
    {
        Outcome out;
        const EntityDescription& doc = *model->entity(QStringLiteral("DocumentSchema"));
        const int uid = doc.indexOfAttribute(QStringLiteral("uid"));
        const auto matched = store->fetch({&doc, predicate, {}, 0, 0, true});
        if (matched) {
            for (const auto& row : *matched)
                out.sql.insert(row.values[uid].toString());
        } else {
            out.sqlError = matched.error();
        }
        // A child context's own insertions are matched in memory only.
        auto child = main->zqPrivateMOC();
        child->performAndWait([&] {
            // Copies each saved row into the child as a new insertion. If this fetch fails,
            // value_or({}) gives no rows and nothing is copied.
            for (const auto& row : store->fetch({&doc, {}, {}, 0, 0, true}).value_or({})) {
                ManagedObject* o = child->insertNewObject(doc.name());
                // The uid is left out and set below with its prefix; the other attributes are
                // taken over as the store returned them.
                for (int i = 0; i < doc.attributeCount(); ++i)
                    if (doc.attributeAt(i).name() != QLatin1String("uid"))
                        o->setPrimitiveValue(doc.attributeAt(i).name(), row.values[i]);
                o->setValue(QStringLiteral("uid"), QStringLiteral("mem-") + row.values[uid].toString());
            }
            const auto fetched = child->executeFetchRequest(FetchRequest(doc.name(), predicate));
            if (!fetched) {
                out.memoryError = fetched.error();
                // Leaves the lambda only; run() still returns what the SQL half has filled in.
                return;
            }
            for (ManagedObject* o : *fetched) {
                // The fetch can also return the saved originals. The prefix keeps them out, and
                // mid(4) drops it again, so "mem-u3" is recorded as "u3" and can be compared with
                // the SQL side.
                const QString u = o->value(QStringLiteral("uid")).toString();
                if (u.startsWith(QLatin1String("mem-")))
                    out.memory.insert(u.mid(4));
            }
        });
        return out;
    }

    int count = 0;
};

} // namespace

// Both paths are compared with a fixed list and not just with each other, so a mistake they share
// shows up too.
TEST_F(PredicateEvaluation, SqlAndMemoryAgree)
{
    struct Row
    {
        const char* format;
        QVariantList arguments;
        QList<const char*> expected; // uids
    };
    const QList<const char*> none;
    // Absent values decide many rows. Plain SQL yields NULL for NULL <> TRUE and for NOT (NULL =
    // 'c1') and would drop the record, yet both must match here: u1 and u5 have no deleted_ and
    // pass "deleted_ <> TRUE", and u3 without a contact passes "NOT (contact == 'c1')". An
    // ordering does not match an absent value: "title < 'C'" finds u4 and u5, whose title is
    // empty, but not u6.
    const QList<Row> rows = {
        // Absent Booleans count as "not TRUE"; == nil only matches absent values.
        {"(deleted_ <> TRUE)", {}, {"u1", "u2", "u4", "u5", "u7"}},
        {"(deleted_ <> TRUE AND archived <> TRUE)", {}, {"u1", "u2", "u5", "u7"}},
        {"deleted_ == TRUE", {}, {"u3", "u6"}},
        {"deleted_ == nil", {}, {"u1", "u5"}},
        {"deleted_ != nil", {}, {"u2", "u3", "u4", "u6", "u7"}},
        {"busy == nil OR busy == false", {}, {"u1", "u2", "u4", "u6", "u7"}},
        {"NOT (busy == TRUE)", {}, {"u1", "u2", "u4", "u6", "u7"}},
        {"NOT (contact == 'c1')", {}, {"u3", "u4", "u5", "u7"}},
        // Folding.
        {"title ==[cd] %@", {QStringLiteral("cafe")}, {"u2", "u3"}},
        {"title ==[c] %@", {QStringLiteral("CAFE")}, {"u2"}},
        {"title ==[d] %@", {QStringLiteral("CAFE")}, {"u3"}},
        {"title == %@", {QStringLiteral("cafe")}, {"u2"}},
        {"title BEGINSWITH[cd] %@", {QStringLiteral("cafe")}, {"u1", "u2", "u3"}},
        {"title BEGINSWITH %@", {QStringLiteral("Caf")}, {"u1"}},
        {"title ENDSWITH[c] %@", {QStringLiteral("RAL")}, {"u1"}},
        {"title CONTAINS[cd] %@", {QStringLiteral("ACKER")}, {"u4"}},
        {"title CONTAINS %@", {QStringLiteral("")}, {"u1", "u2", "u3", "u4", "u5", "u7"}},
        {"title LIKE %@", {QStringLiteral("x*z")}, {"u7"}},
        {"title LIKE[c] %@", {QStringLiteral("c?fe")}, {"u2"}},
        {"title LIKE[cd] %@", {QStringLiteral("*")}, {"u1", "u2", "u3", "u4", "u5", "u7"}},
        {"title != %@", {QStringLiteral("cafe")}, {"u1", "u3", "u4", "u5", "u6", "u7"}},
        {"title IN[cd] %@", {QStringList{QStringLiteral("CAFE"), QStringLiteral("bäckerei")}}, {"u2", "u3", "u4"}},
        {"title < %@", {QStringLiteral("C")}, {"u4", "u5"}},
        // Decimals compare by value, not by text.
        {"gross == %@", {dec("12.5")}, {"u1", "u6"}},
        {"gross == amount", {}, none},
        {"gross <> nil AND gross <> 0", {}, {"u1", "u3", "u5", "u6", "u7"}},
        {"gross > %@", {9}, {"u1", "u5", "u6", "u7"}},
        {"gross >= 100", {}, {"u5", "u7"}},
        {"gross < 0.001", {}, {"u2", "u3"}},
        {"(gross <> nil AND gross <> 0 AND gross > %@) OR (amount <> nil AND amount <> 0 AND amount > %@)",
         {50, 50},
         {"u3", "u4", "u5", "u7"}},
        {"amount IN %@", {QVariantList{dec("12.500"), 100}}, {"u1", "u3", "u6"}},
        // Dates: start inclusive, end exclusive; the millisecond counts.
        {"%K >= %@ AND %K < %@",
         {QStringLiteral("date"), at(2024, 1, 1), QStringLiteral("date"), at(2024, 2, 1)},
         {"u1", "u2", "u6", "u7"}},
        {"%K >= %@ AND %K < %@",
         {QStringLiteral("paymentDate"), at(2024, 1, 1), QStringLiteral("paymentDate"), at(2024, 2, 1)},
         {"u3", "u5"}},
        {"date > %@", {at(2024, 1, 31, 86399998)}, {"u2", "u3"}},
        {"paymentDate == nil AND gross <> nil", {}, {"u1", "u6"}},
        // Numbers: object numbers keep fractions, scalars never read absent.
        {"statusCode == 333", {}, {"u2"}},
        {"statusCode > 1", {}, {"u2", "u3", "u6", "u7"}},
        {"statusCode < 1.5", {}, {"u1", "u5"}},
        {"statusCode != 0", {}, {"u2", "u3", "u4", "u5", "u6", "u7"}},
        {"syncTime_ == 0", {}, {"u1", "u2", "u3", "u4", "u5", "u6", "u7"}},
        {"pages IN {2, 4, 9}", {}, {"u2", "u5"}},
        {"pages == nil", {}, {"u4", "u7"}},
        {"uid IN %@", {QStringList{QStringLiteral("u3"), QStringLiteral("u9")}}, {"u3"}},
        {"uid IN %@", {QStringList{}}, none},
        {"contact == %@", {QVariant()}, {"u3"}},
        {"TRUEPREDICATE AND NOT FALSEPREDICATE", {}, {"u1", "u2", "u3", "u4", "u5", "u6", "u7"}},
        {"(contact == 'c1' OR contact == 'c2') AND NOT (deleted_ == TRUE OR archived == TRUE)", {}, {"u1", "u2", "u5"}},
    };
    // Both halves of bothWays() read the store, so without this save they would find no records.
    ASSERT_TRUE(main->save());
    for (const Row& row : rows) {
        const PredicatePtr p = Predicate::parse(QString::fromUtf8(row.format), row.arguments);
        ASSERT_TRUE(p->isValid()) << row.format;
        const auto [sql, memory] = bothWays(p);
        // Compared as a QByteArray, because == on two const char* compares addresses. This
        // predicate passes the validity check above; the refusal comes only when it is used.
        if (QByteArray(row.format) == "gross == amount") {
            // Two keys are not compared: refused on both paths.
            EXPECT_TRUE(sql.isEmpty() && memory.isEmpty());
            continue;
        }
        QSet<QString> expected;
        for (const char* uid : row.expected)
            expected.insert(QString::fromLatin1(uid));
        EXPECT_EQ(sql, expected) << "SQL: " << row.format;
        EXPECT_EQ(memory, expected) << "memory: " << row.format;
    }
}

// The same predicates over unsaved records go through the in-memory path of the context.
TEST_F(PredicateEvaluation, UnsavedRecordsMatchLikeSavedOnes)
{
    const PredicatePtr p =
        Predicate::parse(QStringLiteral("(deleted_ <> TRUE) AND title ==[cd] %@"), {QStringLiteral("cafe")});
    // The seven records are still insertions here, so they are matched in memory. The same request
    // is repeated after the save, when the store has them.
    const auto before = main->executeFetchRequest(FetchRequest(QStringLiteral("DocumentSchema"), p));
    ASSERT_TRUE(before);
    EXPECT_EQ(before->size(), 1); // "cafe"; "CAFÉ" is deleted
    EXPECT_EQ(main->countForFetchRequest(FetchRequest(QStringLiteral("DocumentSchema"), p)), 1);
    ASSERT_TRUE(main->save());
    const auto after = main->executeFetchRequest(FetchRequest(QStringLiteral("DocumentSchema"), p));
    ASSERT_TRUE(after);
    EXPECT_EQ(*before, *after); // the same objects: one object per record
}

// Up to the nesting limit a predicate works in SQL and in memory with the same answer; one level
// more is refused by both, whatever the shape of the nesting.
TEST_F(PredicateEvaluation, NestingLimitHoldsInSqlAndInMemoryAlike)
{
    // run() takes its records from the store, so they are saved once before the loops.
    ASSERT_TRUE(main->save());
    // The heaviest comparison in SQL: a folded IN list.
    const QString leaf = QStringLiteral("title IN[cd] {'cafe', 'x'}");
    struct Shape
    {
        const char* name;
        std::function<QString(int)> text; // a text nested n levels deep
    };
    // Each lambda must nest exactly n levels. One too few and the text meant to be refused would
    // be accepted; one too many and the deepest permitted text would be refused.
    const QList<Shape> shapes = {
        {"NOT chain", [&](int n) { return QStringLiteral("NOT ").repeated(n) + leaf; }},
        {"! chain", [&](int n) { return QString(n, u'!') + leaf; }},
        {"NOT ( chain", [&](int n) { return QStringLiteral("NOT (").repeated(n) + leaf + QString(n, u')'); }},
        {"AND/OR alternating",
         [&](int n) {
             QString s = leaf;
             // Starts at 1 because the return line adds the last level. For n = 2 the loop gives
             // "leaf AND (leaf)" and the result is "leaf OR (leaf AND (leaf))".
             for (int i = 1; i < n; ++i)
                 s = leaf + (i % 2 ? QStringLiteral(" AND (") : QStringLiteral(" OR (")) + s + u')';
             return leaf + QStringLiteral(" OR ") + u'(' + s + u')';
         }},
        {"NOT/AND/OR mixed",
         [&](int n) {
             QString s = leaf;
             // Every pass adds one level, so n = 3 gives "leaf OR (leaf AND (NOT (leaf)))".
             for (int i = 0; i < n; ++i) {
                 switch (i % 3) {
                 case 0: s = QStringLiteral("NOT (") + s + u')'; break;
                 case 1: s = leaf + QStringLiteral(" AND (") + s + u')'; break;
                 default: s = leaf + QStringLiteral(" OR (") + s + u')'; break;
                 }
             }
             return s;
         }},
        {"precedence: two levels per parenthesis",
         [&](int n) {
             // "leaf OR leaf AND (...)" is OR(leaf, AND(leaf, ...)).
             QString s = n % 2 ? QStringLiteral("NOT ") + leaf : leaf;
             // Each pass adds an OR and an AND, which is two levels. An odd n gets its remaining
             // level from the NOT before the innermost leaf: n = 5 is 1 + 2 * 2.
             for (int i = 0; i < n / 2; ++i)
                 s = leaf + QStringLiteral(" OR ") + leaf + QStringLiteral(" AND (") + s + u')';
             return s;
         }},
    };
    for (const Shape& shape : shapes) {
        // The last depth accepted and the first one refused, so a limit that is off by one on
        // either path fails.
        for (int n : {Predicate::MaxNesting, Predicate::MaxNesting + 1}) {
            SCOPED_TRACE(std::string(shape.name) + " " + std::to_string(n));
            testsupport::LogCapture log;
            const PredicatePtr p = Predicate::parse(shape.text(n));
            // Run for the refused text as well: a predicate that failed to parse must give
            // InvalidPredicate from the store and from the context, not an empty result.
            const Outcome out = run(p);
            if (n <= Predicate::MaxNesting) {
                ASSERT_TRUE(p->isValid()) << p->errorString().toStdString();
                ASSERT_FALSE(out.sqlError) << out.sqlError->description.toStdString();
                ASSERT_FALSE(out.memoryError) << out.memoryError->description.toStdString();
                // The sets are compared with each other and not with fixed uids, because the
                // answer depends on the shape and on n: an even chain of NOT gives the leaf's own
                // answer, an odd one its reverse.
                EXPECT_EQ(out.sql, out.memory);
            } else {
                EXPECT_FALSE(p->isValid());
                ASSERT_TRUE(out.sqlError);
                ASSERT_TRUE(out.memoryError);
                EXPECT_EQ(out.sqlError->code, StoreError::Code::InvalidPredicate);
                EXPECT_EQ(out.memoryError->code, StoreError::Code::InvalidPredicate);
            }
        }
    }

    // A tree put together in code is held to the same limit.
    for (int n : {Predicate::MaxNesting, Predicate::MaxNesting + 1}) {
        SCOPED_TRACE("built in code " + std::to_string(n));
        PredicatePtr p = Predicate::parse(leaf);
        // Wraps the leaf n times, first in an OR, then in a NOT, and so on. The parser sees only
        // single leaves here, so the depth has to be caught later, by validate() and by both
        // fetches.
        for (int i = 0; i < n; ++i)
            p = i % 2 ? Predicate::notPredicate(p) : Predicate::orPredicate({Predicate::parse(leaf), p});
        const Outcome out = run(p);
        if (n <= Predicate::MaxNesting) {
            ASSERT_FALSE(out.sqlError) << out.sqlError->description.toStdString();
            ASSERT_FALSE(out.memoryError) << out.memoryError->description.toStdString();
            EXPECT_EQ(out.sql, out.memory);
        } else {
            ASSERT_TRUE(out.sqlError && out.memoryError);
            EXPECT_EQ(out.sqlError->code, StoreError::Code::InvalidPredicate);
            EXPECT_EQ(out.memoryError->code, StoreError::Code::InvalidPredicate);
            const EntityDescription& doc = *model->entity(QStringLiteral("DocumentSchema"));
            EXPECT_FALSE(p->validate(doc));
        }
    }
}

namespace {

// Documents whose tag lists cover flags written as numbers, objects spoilt by one value, escaped
// keys (which the quick byte search must not miss) and absent or malformed data.
class ListKeyPredicates : public PredicateEvaluation
{
protected:
    void SetUp() override
    {
        PredicateEvaluation::SetUp();
        const QList<QByteArray> tags = {
            R"({"t1":true,"t2":true})",            // u1
            R"({"t1":false,"t3":1})",              // u2
            R"({})",                               // u3 (deleted)
            QByteArray(),                          // u4: never set
            R"(not json)",                         // u5
            R"({"t1":true,"x":"yes"})",            // u6: one bad value spoils the object
            R"({"a\"b":true,"t\u0031":0})",        // u7: "t1" spelt with an escape, flag off
            R"(["t1"])",                           // u8: a list, not an object
            R"({"t\u0032":1,"B\u00fccher":true})", // u9: escaped "t2"
            "{\"B\xc3\xbc"
            "cher\":true,\"t2\":false}", // u10: UTF-8 key
        };
        for (qsizetype i = 0; i < tags.size(); ++i) {
            ManagedObject* o = nullptr;
            // u1 to u7 exist already and are looked up, since inserting them again would give two
            // records with one uid; u8 to u10 are new. The loop does not raise count, so the
            // condition holds for all ten entries.
            if (i < count) {
                const auto found = main->executeFetchRequest(
                    FetchRequest(QStringLiteral("DocumentSchema"),
                                 Predicate::parse(QStringLiteral("uid == %@"), {QStringLiteral("u%1").arg(i + 1)})));
                ASSERT_TRUE(found && found->size() == 1);
                o = found->first();
            } else {
                o = insertDoc(main, QStringLiteral("u%1").arg(i + 1));
            }
            // Null and empty differ for a QByteArray: only u4's default-constructed entry is null
            // and leaves tagsJson unset.
            if (!tags[i].isNull())
                o->setValue(QStringLiteral("tagsJson"), tags[i]);
        }
        // Saved here because run() reads the store; tests on this fixture can call it straight
        // away.
        ASSERT_TRUE(main->save());
    }

    static QSet<QString> uids(const QList<const char*>& list)
    {
        QSet<QString> set;
        for (const char* uid : list)
            set.insert(QString::fromLatin1(uid));
        return set;
    }
};

} // namespace

// A key is a member when its flag is true or 1, and not when it is false or 0. Data that is
// absent, is no JSON object or holds a value that is no flag gives an empty list: u6 sets t1 to
// true, but the "yes" beside it empties the list.
TEST_F(ListKeyPredicates, MembershipAndCountAgreeInSqlAndInMemory)
{
    const QString umlaut = QStringLiteral("B\u00fccher");
    struct Row
    {
        const char* format;
        QVariantList arguments;
        QList<const char*> expected;
    };
    // An absent or malformed list acts as an empty one, with count 0, so NOT (... IN ...) matches
    // it. In the last row count 0 holds for u3, u4, u5, u6 and u8; u3 and u6 are deleted and u4 is
    // archived, which leaves u5 and u8.
    const QList<Row> rows = {
        {"%@ IN zqTagsUIDList", {QStringLiteral("t1")}, {"u1"}},
        {"%@ in zqTagsUIDList", {QStringLiteral("t2")}, {"u1", "u9"}},
        {"%@ IN zqTagsUIDList", {QStringLiteral("t3")}, {"u2"}},
        {"%@ IN zqTagsUIDList", {QStringLiteral("a\"b")}, {"u7"}},
        {"%@ IN zqTagsUIDList", {umlaut}, {"u9", "u10"}},
        {"%@ IN zqTagsUIDList", {QStringLiteral("t")}, {}}, // a piece of a key is no key
        {"%@ IN zqTagsUIDList", {QStringLiteral("")}, {}},
        {"%@ IN zqTagsUIDList", {QVariant()}, {}},
        {"NOT (%@ IN zqTagsUIDList)", {QStringLiteral("t1")}, {"u2", "u3", "u4", "u5", "u6", "u7", "u8", "u9", "u10"}},
        {"(deleted_ <> TRUE AND archived <> TRUE) AND %@ IN zqTagsUIDList", {QStringLiteral("t2")}, {"u1", "u9"}},
        {"(deleted_ <> TRUE AND archived <> TRUE) AND confirmed <> TRUE AND %@ IN SELF.zqTagsUIDList",
         {umlaut},
         {"u9", "u10"}},
        {"zqTagsUIDList.@count == 0", {}, {"u3", "u4", "u5", "u6", "u8"}},
        {"0 == zqTagsUIDList.@count", {}, {"u3", "u4", "u5", "u6", "u8"}},
        {"zqTagsUIDList.@count != 0", {}, {"u1", "u2", "u7", "u9", "u10"}},
        {"zqTagsUIDList.@count == 1", {}, {"u2", "u7", "u10"}},
        {"zqTagsUIDList.@count >= %@", {2}, {"u1", "u9"}},
        {"zqTagsUIDList.@count < 1 AND deleted_ <> TRUE", {}, {"u4", "u5", "u8"}},
        {"(deleted_ <> TRUE AND archived <> TRUE) AND zqTagsUIDList.@count == 0", {}, {"u5", "u8"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.format);
        const Outcome out = run(Predicate::parse(QString::fromUtf8(row.format), row.arguments));
        // Errors are ruled out before the sets are compared, because a refusal would otherwise
        // look like the empty match that some rows expect.
        ASSERT_FALSE(out.sqlError) << out.sqlError->description.toStdString();
        ASSERT_FALSE(out.memoryError) << out.memoryError->description.toStdString();
        EXPECT_EQ(out.sql, uids(row.expected));
        EXPECT_EQ(out.memory, uids(row.expected));
    }
}

TEST_F(ListKeyPredicates, ValuesAreBoundAndOtherUsesRefused)
{
    // The value never becomes SQL text, whatever it holds.
    const QString hostile = QStringLiteral("t1') OR 1=1 OR ('");
    // Pasted into the SQL, the quote in this value would end the string and OR 1=1 would match
    // every record. Bound, it is merely a key that no record has, so both sets must be empty.
    const PredicatePtr p = Predicate::parse(QStringLiteral("%@ IN zqTagsUIDList"), {hostile});
    const auto sql = p->toSql(*model->entity(QStringLiteral("DocumentSchema")));
    ASSERT_TRUE(sql);
    // The condition's text must lack the value, and the bindings must hold it unchanged and alone.
    EXPECT_FALSE(sql->where.contains(QStringLiteral("t1")));
    EXPECT_EQ(sql->bindings, QVariantList{hostile});
    const Outcome matched = run(p);
    EXPECT_TRUE(matched.sql.isEmpty() && matched.memory.isEmpty());

    using Code = StoreError::Code;
    struct Row
    {
        const char* format;
        QVariantList arguments;
        Code code;
    };
    // IN takes a single string on the left and no folding option, though the test above shows that
    // nil is accepted and matches nothing. The list key itself cannot be used with == or CONTAINS,
    // and its @count not with a string, a fraction, nil or BEGINSWITH. tagsJson is the attribute
    // behind the list and has no @count, and title is a string, not a list to look into.
    const QList<Row> rows = {
        {"%@ IN zqTagsUIDList", {5}, Code::WrongValueType},
        {"%@ IN zqTagsUIDList", {QStringList{QStringLiteral("t1")}}, Code::WrongValueType},
        {"%@ IN[c] zqTagsUIDList", {QStringLiteral("t1")}, Code::WrongValueType},
        {"zqTagsUIDList == %@", {QStringLiteral("t1")}, Code::WrongValueType},
        {"zqTagsUIDList CONTAINS %@", {QStringLiteral("t1")}, Code::WrongValueType},
        {"zqTagsUIDList.@count == 'x'", {}, Code::WrongValueType},
        {"zqTagsUIDList.@count == 1.5", {}, Code::WrongValueType},
        {"zqTagsUIDList.@count == nil", {}, Code::WrongValueType},
        {"zqTagsUIDList.@count BEGINSWITH '1'", {}, Code::WrongValueType},
        {"tagsJson.@count == 0", {}, Code::UnknownKey},
        {"%@ IN title", {QStringLiteral("t1")}, Code::InvalidPredicate},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.format);
        const Outcome out = run(Predicate::parse(QString::fromUtf8(row.format), row.arguments));
        // Both errors must be present before the lines below read them, since -> on an empty
        // std::optional is undefined.
        ASSERT_TRUE(out.sqlError && out.memoryError);
        EXPECT_EQ(out.sqlError->code, row.code);
        EXPECT_EQ(out.memoryError->code, row.code);
    }
}

TEST(ListKeyModel, ListKeysNeedANewNameAndABinaryAttribute)
{
    // Builds a model of one entity, with a binary and a string attribute, around the given
    // flagKeyLists text. value_or() turns a refused model into a null pointer, so the checks below
    // only test the pointer.
    const auto modelWith = [](const char* lists) {
        const QByteArray json = QByteArray(R"({"entities":[{"name":"E","attributes":[
            {"name":"tags","type":"binary"},{"name":"title","type":"string"}],"flagKeyLists":)")
                                + lists + "}]}";
        return ManagedObjectModel::fromJson(json).value_or(nullptr);
    };
    const ManagedObjectModelPtr good = modelWith(R"([{"name":"tagList","attribute":"tags"}])");
    ASSERT_TRUE(good);
    const EntityDescription::FlagKeyList* list =
        good->entity(QStringLiteral("E"))->flagKeyList(QStringLiteral("tagList"));
    ASSERT_TRUE(list);
    // The list refers to its attribute by index within the entity, not by name.
    EXPECT_EQ(list->attribute, good->entity(QStringLiteral("E"))->indexOfAttribute(QStringLiteral("tags")));
    // In order: an attribute that is not binary, one that does not exist, a list named like an
    // attribute, an empty name, and one name used twice.
    for (const char* bad : {R"([{"name":"tagList","attribute":"title"}])", R"([{"name":"tagList","attribute":"none"}])",
                            R"([{"name":"title","attribute":"tags"}])", R"([{"name":"","attribute":"tags"}])",
                            R"([{"name":"l","attribute":"tags"},{"name":"l","attribute":"tags"}])"})
        EXPECT_FALSE(modelWith(bad)) << bad;
}

namespace {

// A record that keeps its title folded, as the document list's rows keep their texts.
class FoldedTitleRecord final : public EvaluatedRecord
{
public:
    // Folds the title once, up front. An absent title returns early and leaves m_present false,
    // which keeps it distinct from an empty title, which is present.
    FoldedTitleRecord(const QVector<QVariant>& values, int title) : m_values(values), m_title(title)
    {
        const QVariant text = values.value(title);
        if (AttributeDescription::isAbsent(text))
            return;
        m_folded = textfolding::foldedUtf8(text.toString());
        m_present = true;
        // Whether the folded QString is null is kept beside the bytes, so that a null fold can
        // still be told from one that is merely empty.
        m_nullFold =
            textfolding::fold(text.toString(), textfolding::CaseInsensitive | textfolding::DiacriticInsensitive)
                .isNull();
    }
    QVariant value(int index) const override { return m_values.value(index); }
    // There are three answers: nullopt for an attribute that is not kept folded, a null pointer
    // for an absent title, and otherwise a pointer to m_folded, which is valid only while this
    // record lives.
    std::optional<FoldedText> foldedText(int index) const override
    {
        if (index != m_title)
            return std::nullopt;
        return FoldedText{m_present ? &m_folded : nullptr, m_nullFold};
    }

private:
    // A reference and not a copy, so the caller's vector has to outlive the record.
    const QVector<QVariant>& m_values;
    int m_title;
    QByteArray m_folded;
    bool m_present = false;
    bool m_nullFold = false;
};

} // namespace

// A record that keeps its texts folded answers every [cd] comparison as its plain values do, for
// absent, empty and non-Latin-1 texts and for nil, empty and wildcard patterns alike.
TEST_F(PredicateEvaluation, FoldedTextsAnswerAsTheirValues)
{
    const EntityDescription& doc = *model->entity(QStringLiteral("DocumentSchema"));
    const int title = doc.indexOfAttribute(QStringLiteral("title"));
    // Picked for where folding is delicate: ß against its spelling SS, the Ł that Unicode does not
    // decompose, and an e followed by a combining accent, which the patterns meet as the single
    // character é.
    const QVariant texts[] = {QVariant(),
                              QStringLiteral(""),
                              QStringLiteral("Café Central"),
                              QStringLiteral("STRASSE"),
                              QStringLiteral("Straße"),
                              QStringLiteral("Łódź"),
                              QStringLiteral("e\u0301"),
                              QStringLiteral("x*y?z")};
    const QVariant patterns[] = {QVariant(),
                                 QStringLiteral(""),
                                 QStringLiteral("cafe"),
                                 QStringLiteral("CAFÉ CENTRAL"),
                                 QStringLiteral("strasse"),
                                 QStringLiteral("lodz"),
                                 QStringLiteral("é"),
                                 QStringLiteral("x*z"),
                                 QStringLiteral("*")};
    const char* operators[] = {"==[cd]", "!=[cd]", "BEGINSWITH[cd]", "ENDSWITH[cd]", "CONTAINS[cd]", "LIKE[cd]"};
    // Every pattern goes with every operator and every text: 6 operators, 9 patterns and 8 texts
    // make 432 comparisons.
    for (const char* op : operators)
        for (const QVariant& pattern : patterns) {
            // arg() fills in %1 with the operator and leaves %@ for parse(), which takes the
            // pattern as an argument, so nil and wildcards need no quoting in the text.
            const PredicatePtr p = Predicate::parse(QStringLiteral("title %1 %@").arg(QLatin1String(op)), {pattern});
            // Bound once and used for all texts of the inner loop, so an answer may depend only on
            // the record passed in.
            const auto bound = BoundPredicate::bind(*p, doc);
            ASSERT_TRUE(bound) << p->format().toStdString();
            for (const QVariant& text : texts) {
                // The attributes other than title stay absent. The record below keeps a reference
                // to this vector, so both are made anew in each pass and the vector comes first.
                QVector<QVariant> values(doc.attributeCount());
                values[title] = text;
                const FoldedTitleRecord record(values, title);
                // The answer from the plain values is the yardstick. No result is written down;
                // the two overloads of evaluate() only have to agree.
                EXPECT_EQ(bound->evaluate(record), bound->evaluate(values))
                    << p->format().toStdString() << " on \"" << text.toString().toStdString() << '"';
            }
        }
}
