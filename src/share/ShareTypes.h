#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

// The type identifiers of what is shared, as the package's inventory names them: a file's by its
// content (the program's table over the MIME database), a web address "public.url".
namespace ShareTypes {

inline const QString kPdf = QStringLiteral("com.adobe.pdf");
inline const QString kImage = QStringLiteral("public.image");
inline const QString kTiff = QStringLiteral("public.tiff");
inline const QString kUrl = QStringLiteral("public.url");

// Most specific first; "public.data" for a file of no known kind. Conformance and extensions are
// the program's (ContentTypes).
QStringList identifiersForLocation(const QUrl& location);

} // namespace ShareTypes
