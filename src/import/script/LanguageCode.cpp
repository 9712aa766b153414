/*
 * Turns a locale into the language code handed to scripts, preferring the two-letter form.
 */
#include "import/script/LanguageCode.h"

QString scriptLanguageCode(const QLocale& locale)
{
    if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage)
        return QStringLiteral("en");
    const QString code = QLocale::languageToCode(locale.language(), QLocale::ISO639Part1);
    // German gives "de"; Filipino has no two-letter code and gives "fil".
    return code.isEmpty() ? QLocale::languageToCode(locale.language()) : code;
}
