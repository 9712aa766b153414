#pragma once

#include <QVariantMap>

class DocumentSchema;

// The compact records of a document that the first two generations of the own pasteboard types
// carry, for other applications that take documents from the pasteboard. Written, never read.
// Amounts are plain decimal texts, missing values empty texts, dates date values. Call on the
// queue of the document's context.
namespace PasteboardRecords {

// "provider", "providerUUID", "category", "categoryUUID", "amounts", "documentAmounts", "date",
// "note", "url", "uuid".
QVariantMap pasteboardRecord(const DocumentSchema& doc);
// "provider", "category", "amounts" (with "original"), "tags", "payment", "reference", "date",
// "note", "url", "uuid".
QVariantMap pasteboardRecord2(const DocumentSchema& doc);

} // namespace PasteboardRecords
