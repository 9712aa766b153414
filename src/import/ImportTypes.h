#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

// The content types the import knows and how they relate: which types count as PDF, image, HTML,
// XML or e-mail message, which files the import accepts by their name, and whether bytes really
// are a PDF. The types and how they conform are the program's one table (ContentTypes), read with
// the rows that only the import tells apart.
namespace ImportTypes {

inline const QString kPDF = QStringLiteral("com.adobe.pdf");
inline const QString kHTML = QStringLiteral("public.html");
inline const QString kXHTML = QStringLiteral("public.xhtml");
inline const QString kXML = QStringLiteral("public.xml");
inline const QString kImage = QStringLiteral("public.image");
inline const QString kPNG = QStringLiteral("public.png");
inline const QString kJPEG = QStringLiteral("public.jpeg");
inline const QString kTIFF = QStringLiteral("public.tiff");
inline const QString kEmailMessage = QStringLiteral("public.email-message");
inline const QString kJSON = QStringLiteral("public.json");

// True when `uti` is `parent` or one of its descendants (a PNG is an image, XHTML is HTML and XML,
// every mail type is an e-mail message). Unknown identifiers conform to nothing but themselves.
bool conforms(const QString& uti, const QString& parent);
// Whether the identifier names a type of the table.
bool isKnown(const QString& uti);

// The type of a file-name extension (no dot, any case); empty when the table has none.
QString typeForExtension(const QString& extension);
// The type of a local file from what the system reports for its content and name; "public.data"
// when it reports nothing usable.
QString typeOfFile(const QString& path);
// The type of a MIME type (parameters ignored); empty when unknown.
QString typeForMime(const QString& mime);
// The preferred MIME type of a type; empty when it has none.
QString mimeForType(const QString& uti);

// Whether a file is one the import takes, judged by its name alone: the type of its extension
// conforms to PDF, image, HTML, XML or e-mail message.
bool isSupportedFileName(const QString& path);

// Bytes that are a whole PDF: the header within the first KiB and the end-of-file marker within
// the last KiB; or, where other bytes follow the marker (a mail gateway's or a scanner's), the
// marker further up and a PDF the engine opens. A file cut short has no marker.
bool isCompletePDF(const QByteArray& data);
// Bytes that begin like a PDF (header within the first KiB), complete or not.
bool looksLikePDF(const QByteArray& data);

} // namespace ImportTypes
