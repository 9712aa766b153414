#pragma once

struct sqlite3;

// Registers on a connection what the compiled predicates and the decimal columns use:
//   zq_fold(text, flags)                 case / diacritic folding
//   zq_match(text, pattern, kind, flags) BEGINSWITH / ENDSWITH / CONTAINS / LIKE, never NULL
//   zq_flag_member(json, key), zq_flag_count(json)  the list keys of FlagKeys.h, never NULL
//   collation ZQDECIMAL                  exact numeric order of decimal texts
//   collations ZQLOCALIZED, ZQLOCALIZEDNOCASE  the user's collation for sorting
// Returns the first SQLite error code, SQLITE_OK when all went in.
int registerStoreFunctions(sqlite3* db);
