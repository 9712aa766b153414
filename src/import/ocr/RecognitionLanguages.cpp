#include "import/ocr/RecognitionLanguages.h"

#include <QDir>
#include <QLocale>

QString RecognitionLanguages::dataFolder()
{
    const QString prefix = qEnvironmentVariable("TESSDATA_PREFIX");
    if (!prefix.isEmpty())
        return prefix;
    return QStringLiteral("/usr/share/tesseract-ocr/5/tessdata");
}

QStringList RecognitionLanguages::installed(const QString& folder)
{
    const QString suffix = QStringLiteral(".traineddata");
    QStringList names;
    const QStringList files =
        QDir(folder).entryList({QStringLiteral("*") + suffix}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QString& file : files) {
        const QString name = file.chopped(suffix.size());
        if (name == QLatin1String("osd") || name == QLatin1String("equ") || name.isEmpty())
            continue;
        names.append(name);
    }
    return names;
}

QString RecognitionLanguages::codeForEngineName(const QString& engineName)
{
    if (engineName == QLatin1String("chi_sim"))
        return QStringLiteral("zh-Hans");
    if (engineName == QLatin1String("chi_tra"))
        return QStringLiteral("zh-Hant");
    // Other names with a suffix are variants of a language (vertical script, old orthography) or
    // whole scripts; the settings offer the plain languages.
    if (engineName.size() != 3)
        return {};
    const QLocale::Language language = QLocale::codeToLanguage(engineName, QLocale::ISO639Part2);
    if (language == QLocale::AnyLanguage || language == QLocale::C)
        return {};
    return QLocale(language).name().replace(QLatin1Char('_'), QLatin1Char('-'));
}

QString RecognitionLanguages::engineNameForCode(const QString& code, const QStringList& installed)
{
    QString sameLanguage;
    const QString language = code.section(QLatin1Char('-'), 0, 0).toLower();
    for (const QString& name : installed) {
        const QString nameCode = codeForEngineName(name);
        if (nameCode.isEmpty())
            continue;
        if (nameCode.compare(code, Qt::CaseInsensitive) == 0)
            return name;
        if (sameLanguage.isEmpty() && nameCode.section(QLatin1Char('-'), 0, 0).toLower() == language)
            sameLanguage = name;
    }
    return sameLanguage;
}
