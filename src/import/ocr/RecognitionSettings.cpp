#include "import/ocr/RecognitionSettings.h"

#include "import/ocr/RecognitionLanguages.h"

#include "foundation/UserDefaults.h"

RecognitionSettings RecognitionSettings::fromDefaults(const UserDefaults& defaults)
{
    RecognitionSettings settings;
    const QString language = defaults.stringForKey(kLanguageKey);
    if (!language.isEmpty())
        settings.language = language;
    if (defaults.value(kGuessLanguageKey).isValid())
        settings.guessLanguage = defaults.boolForKey(kGuessLanguageKey);
    if (defaults.value(kBestKey).isValid())
        settings.best = defaults.boolForKey(kBestKey);
    if (defaults.value(kLanguageCorrectionKey).isValid())
        settings.languageCorrection = defaults.boolForKey(kLanguageCorrectionKey);
    return settings;
}

EngineConfiguration EngineConfiguration::forSettings(const RecognitionSettings& settings, const QStringList& installed,
                                                     const QString& userLanguage)
{
    QString chosen = RecognitionLanguages::engineNameForCode(settings.language, installed);
    if (chosen.isEmpty())
        chosen = RecognitionLanguages::engineNameForCode(RecognitionSettings::kDefaultLanguage, installed);
    if (chosen.isEmpty() && !installed.isEmpty())
        chosen = installed.first();

    QStringList languages;
    const QString own = RecognitionLanguages::engineNameForCode(userLanguage, installed);
    if (settings.guessLanguage && !own.isEmpty())
        languages.append(own);
    if (!chosen.isEmpty() && !languages.contains(chosen))
        languages.append(chosen);
    if (settings.guessLanguage) {
        for (const QString& name : installed) {
            if (languages.size() >= kMaxGuessedLanguages)
                break;
            if (!languages.contains(name) && !RecognitionLanguages::codeForEngineName(name).isEmpty())
                languages.append(name);
        }
    }

    EngineConfiguration configuration;
    configuration.languages = languages.join(QLatin1Char('+'));
    configuration.dictionaries = settings.languageCorrection;
    configuration.invertedText = settings.best;
    return configuration;
}
