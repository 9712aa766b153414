#include "settings/VisionLanguages.h"

#include "foundation/Localization.h"

#include <QLocale>

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace VisionLanguages {

QStringList offered(const QStringList& available)
{
    return available.isEmpty() ? QStringList{kDefaultLanguage} : available;
}

QString visionLanguageName(const QString& code, const QString& defaultCode)
{
    const QString chosen = code.isEmpty() ? defaultCode : code;
    const QString key = QStringLiteral("vision_") + chosen;
    const QString entry = lc(key);
    if (entry != key)
        return entry;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale tagged = icu::Locale::forLanguageTag(chosen.toStdString(), status);
    if (U_FAILURE(status))
        return QStringLiteral("English");
    const icu::Locale language(tagged.getLanguage());
    const icu::Locale user(QLocale().name().toStdString().c_str());
    icu::UnicodeString name;
    language.getDisplayLanguage(user, name);
    const QString text = QString(reinterpret_cast<const QChar*>(name.getBuffer()), name.length());
    // ICU answers the code itself when it has no name for the language.
    if (text.isEmpty() || text == QString::fromLatin1(language.getLanguage()))
        return QStringLiteral("English");
    return text;
}

} // namespace VisionLanguages
