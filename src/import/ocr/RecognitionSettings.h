#pragma once

#include <QString>
#include <QStringList>

class UserDefaults;

// The user's text-recognition options as the settings pane stores them, read afresh for every page
// so that a change applies from the next page on.
struct RecognitionSettings
{
    static inline const QString kLanguageKey = QStringLiteral("VisionLanguage");
    static inline const QString kGuessLanguageKey = QStringLiteral("VisionGuessLanguage");
    static inline const QString kBestKey = QStringLiteral("VisionBest");
    static inline const QString kLanguageCorrectionKey = QStringLiteral("VisionLangCorrection");
    static inline const QString kDefaultLanguage = QStringLiteral("en-US");

    QString language = kDefaultLanguage; // a language code such as "en-US"
    bool guessLanguage = true;
    bool best = true;
    bool languageCorrection = false;

    // The four keys; a key without a value (stored or registered) keeps the value above.
    static RecognitionSettings fromDefaults(const UserDefaults& defaults);
};

// What the engine is started and run with. Two configurations that compare equal can share one
// started engine.
struct EngineConfiguration
{
    QString languages;         // the engine's language list, "deu+eng"
    bool dictionaries = false; // word lists steer the recognition (language correction)
    bool invertedText = true;  // lines are also tried as light text on dark ground (accurate level)

    bool operator==(const EngineConfiguration&) const = default;

    // The most languages a guessed-language run loads: each one costs start-up time and memory
    // and slows every page down.
    static constexpr int kMaxGuessedLanguages = 3;

    // The configuration for `settings` among the engine languages installed (in the engine's
    // names, "eng", "deu"). Without language guessing the chosen language alone. With it, the user's
    // own language (`userLanguage`, the desktop's) comes first, since the engine reads each word in
    // the first language that reads it well and umlauts and accents are lost when a language
    // without them goes first; then the chosen language and the other installed ones, up to
    // kMaxGuessedLanguages in all. A chosen language that is not installed falls back to English,
    // then to the first one installed; with none installed the language list is empty.
    static EngineConfiguration forSettings(const RecognitionSettings& settings, const QStringList& installed,
                                           const QString& userLanguage = QString());
};
