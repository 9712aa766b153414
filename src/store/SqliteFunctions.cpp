/*
 * Adapts the text folding, flag list and decimal code to SQLite's callback form and registers it
 * on one connection. The callbacks unpack their arguments, call the shared code and hand back a
 * result, so SQL gets its answers from the same functions as C++ callers. Registration is per
 * connection, so it has to come before any statement on that connection that names these functions
 * or collations.
 */
#include "store/SqliteFunctions.h"

#include "store/FlagKeys.h"
#include "store/TextFolding.h"

#include "foundation/Decimal.h"
#include "foundation/TextUtils.h"

#include <QString>

#include <sqlite3.h>

#include <cstdint>

namespace {

QString textArgument(sqlite3_value* v)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
    // The byte count is asked for after the text, since sqlite3_value_text() may convert the value
    // and so change its length.
    return mura::decodeUtf8(text, sqlite3_value_bytes(v));
}

void foldFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // NULL stays NULL here, so that sorting on the folded text still puts missing values where
    // SQLite puts NULL.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const QByteArray folded = textfolding::fold(textArgument(argv[0]), sqlite3_value_int(argv[1])).toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because `folded` is gone once
    // this returns.
    sqlite3_result_text(ctx, folded.constData(), int(folded.size()), SQLITE_TRANSIENT);
}

void matchFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // Answers 0 and not NULL so that NOT zq_match(...) is true for a missing text. A NULL would
    // stay NULL under NOT and the row would drop out of a WHERE.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    const int kind = sqlite3_value_int(argv[2]);
    // Checked before the cast to the enum. The kinds run from 0 to 4 in declaration order, so
    // reordering Match changes what a number in SQL means.
    if (kind < int(textfolding::Match::BeginsWith) || kind > int(textfolding::Match::Equal)) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    const bool m = textfolding::matches(textfolding::Match(kind), textArgument(argv[0]), textArgument(argv[1]),
                                        sqlite3_value_int(argv[3]));
    sqlite3_result_int(ctx, m ? 1 : 0);
}

QByteArrayView blobArgument(sqlite3_value* v)
{
    // SQLite returns a null pointer for a blob of zero length, which becomes an empty view.
    const void* data = sqlite3_value_blob(v);
    return data ? QByteArrayView(static_cast<const char*>(data), sqlite3_value_bytes(v)) : QByteArrayView();
}

void flagMemberFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    sqlite3_result_int(ctx, flagkeys::contains(blobArgument(argv[0]), textArgument(argv[1])) ? 1 : 0);
}

void flagCountFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const qsizetype n = sqlite3_value_type(argv[0]) == SQLITE_NULL ? 0 : flagkeys::count(blobArgument(argv[0]));
    sqlite3_result_int64(ctx, n);
}

int decimalCollation(void*, int na, const void* a, int nb, const void* b)
{
    // Compares by number where plain text order would not: "9" sorts before "10", although '1'
    // comes before '9'.
    const Decimal x = Decimal::fromString(QString::fromLatin1(static_cast<const char*>(a), na));
    const Decimal y = Decimal::fromString(QString::fromLatin1(static_cast<const char*>(b), nb));
    const auto c = x <=> y;
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// The first parameter is the pointer given at registration. It serves only as a yes/no flag and is
// not dereferenced.
int localizedCollation(void* caseInsensitive, int na, const void* a, int nb, const void* b)
{
    const QString x = mura::decodeUtf8(static_cast<const char*>(a), na);
    const QString y = mura::decodeUtf8(static_cast<const char*>(b), nb);
    return textfolding::localizedCompare(x, y, caseInsensitive != nullptr);
}

} // namespace

int registerStoreFunctions(sqlite3* db)
{
    // SQLITE_DETERMINISTIC lets SQLite reuse a result for equal arguments, so these functions must
    // depend on nothing but their arguments.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    int rc = sqlite3_create_function_v2(db, "zq_fold", 2, flags, nullptr, foldFunction, nullptr, nullptr, nullptr);
    // After a failure the remaining steps are skipped and the first error code is kept. What was
    // registered before it stays on the connection.
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db, "zq_match", 4, flags, nullptr, matchFunction, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db, "zq_flag_member", 2, flags, nullptr, flagMemberFunction, nullptr, nullptr,
                                        nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db, "zq_flag_count", 1, flags, nullptr, flagCountFunction, nullptr, nullptr,
                                        nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_collation_v2(db, "ZQDECIMAL", SQLITE_UTF8, nullptr, decimalCollation, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_collation_v2(db, "ZQLOCALIZED", SQLITE_UTF8, nullptr, localizedCollation, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_collation_v2(db, "ZQLOCALIZEDNOCASE", SQLITE_UTF8,
                                         reinterpret_cast<void*>(std::uintptr_t(1)), localizedCollation, nullptr);
    return rc;
}
