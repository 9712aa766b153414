#pragma once

#include <QString>
#include <QStringList>

// The recognition languages the OCR pane offers, and the names it shows for them.
namespace VisionLanguages {

inline const QString kDefaultLanguage = QStringLiteral("en-US");

// The codes as the recogniser gives them, in its order; "en-US" alone when it gives none.
QStringList offered(const QStringList& available);
// The text for a code (the default code when none is given): the "vision_<code>" entry of the
// string table when there is one, else the language's name in the user's locale (the language
// alone, without region or script), else "English".
QString visionLanguageName(const QString& code, const QString& defaultCode = kDefaultLanguage);

} // namespace VisionLanguages
