#pragma once

#include "foundation/ContentTypes.h"

#include <QString>
#include <QStringList>

class QMimeData;

// The formats of drags and of the clipboard that the program writes and reads. The own types carry
// UTF-8 JSON; files travel as text/uri-list.
namespace PasteboardTypes {

// The own record types and the records of other applications, each under the MIME format of
// its type identifier ("application/x-" + the identifier).
inline const QString own1 = pasteboardMimeType(QYPasteboardType);
inline const QString own2 = pasteboardMimeType(QYPasteboardType2);
inline const QString own3 = pasteboardMimeType(QYPasteboardType3);
// Invoices of the invoicing program: a property list (binary or XML) of its records.
inline const QString grandTotal = pasteboardMimeType(GrandTotalPasteboardType);
// Transactions as JSON with a "transactions" array.
inline const QString moneyMoney = pasteboardMimeType(MoneyMoneyPasteboardType);

inline const QString pdf = QStringLiteral("application/pdf");
inline const QString png = QStringLiteral("image/png");
inline const QString jpeg = QStringLiteral("image/jpeg");
inline const QString tiff = QStringLiteral("image/tiff");
inline const QString uriList = QStringLiteral("text/uri-list");
// A message dragged or copied out of a mail program, whole: what a file promise of the mail
// program brings elsewhere.
inline const QString mailMessage = QStringLiteral("message/rfc822");

// The formats a drop or a paste can bring in, in the order they are tried.
QStringList supportedPasteboardTypes();
// True when the data offers one of them.
bool containsSupportedType(const QMimeData* data);

} // namespace PasteboardTypes
