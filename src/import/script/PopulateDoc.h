#pragma once

#include <QVariantMap>

#include <optional>

class DocumentSchema;

// Writes a script answer ({"info": {"text", "ocr", "date", "gross", "tax", "taxRate", "taxes",
// "iban", "currency"}}) into the document: the text, its fingerprint and the recognition flag
// always, the values unless `skipValues`. Values of the wrong type are skipped; the currency falls
// back to the document's default. Runs where the document's context may be changed.
void populateDoc(const std::optional<QVariantMap>& answer, DocumentSchema& doc, bool skipValues);

// The keys of "info" with a value count, as info-level log lines may show them (no values).
QString describeInfoKeys(const QVariantMap& info);
// The answer with its values, for debug-level lines: the text shortened to its length, the IBAN masked.
QString describeInfoForDebug(const QVariantMap& info);
