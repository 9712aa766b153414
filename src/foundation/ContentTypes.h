#pragma once

#include <QString>
#include <QUrl>

// Type identifiers, pasteboard types and the conversions between MIME types, type identifiers and
// file-name extensions. Linux has no system registry of type identifiers, so the program keeps its
// own table of the types it handles.

namespace ContentTypes {

// Generic types.
inline const QString kData = QStringLiteral("public.data");
inline const QString kFolder = QStringLiteral("public.folder");

// The library package (a folder on this system) and the mail types the import accepts.
inline const QString kLibraryPackage = QStringLiteral("de.quenby.tabrino.library");
inline const QString kLibraryPackageMimeType = QStringLiteral("application/x-papyrant-library");
inline const QString kMailEmlx = QStringLiteral("com.apple.mail.emlx");
inline const QString kMailMessage = QStringLiteral("com.apple.mail.email");
inline const QString kMessageRfc822 = QStringLiteral("message/rfc822");
inline const QString kGenericMessage = QStringLiteral("public.email-message");

} // namespace ContentTypes

// The content types of the library package and of dropped mail messages. Our own table knows the
// mail types, so the fallbacks to the generic message type are never needed.
const QString& libraryPackageType();
const QString& mailEmlxType();
const QString& mailMessageType();

// Pasteboard types: own document records (three generations; only the third is read) and the
// records of two other applications.
inline const QString QYPasteboardType = QStringLiteral("com.borvane.tabrino.pasteboard");
inline const QString QYPasteboardType2 = QStringLiteral("com.borvane.tabrino.pasteboard.2");
inline const QString QYPasteboardType3 = QStringLiteral("com.borvane.tabrino.pasteboard.3");
inline const QString GrandTotalPasteboardType = QStringLiteral("com.mediaatelier.GrandTotal.interchangeRecords");
inline const QString MoneyMoneyPasteboardType = QStringLiteral("com.moneymoney-app.pasteboard");

// The MIME format under which a pasteboard type travels in QMimeData: "application/x-" + the type.
QString pasteboardMimeType(const QString& pasteboardType);

// A MIME type to a type identifier (case-insensitive, parameters ignored); empty when unknown.
QString utiForMIME(const QString& mimeType);
// The MIME type of a local file from its content and name; empty for other URLs and missing files.
QString mimeForURL(const QUrl& url);
// A type identifier to its MIME type; empty when unknown.
QString mimeForUTI(const QString& uti);
// A type identifier to its preferred file-name extension (without the dot); empty when there is none.
QString filenameExtensionForUTI(const QString& uti);
// A file-name extension (without the dot, any case) to a type identifier; empty when unknown.
QString utiForFilenameExtension(const QString& extension);

namespace ContentTypes {

// The rows a look-up uses. The import tells apart a few types the rest of the program leaves
// unnamed (XHTML pages, ".mht" messages); the look-ups above are those of the program.
enum class Scope { program, import };
QString utiForMIME(const QString& mimeType, Scope scope);
QString mimeForUTI(const QString& uti, Scope scope);
QString utiForFilenameExtension(const QString& extension, Scope scope);

// True when `uti` is `parent` or conforms to it through the table (a PNG is an image, XHTML is
// HTML and XML, every mail type is an e-mail message). Unknown identifiers conform to nothing but
// themselves.
bool conformsTo(const QString& uti, const QString& parent);
// Whether the table names the identifier, as a type of its own or as one that others conform to.
bool isKnown(const QString& uti);

} // namespace ContentTypes
