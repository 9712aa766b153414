#pragma once

#include <QString>
#include <QStringList>

// The recognition languages installed on this computer, and the mapping between the engine's
// language names ("eng", "deu", "chi_sim") and the language codes the settings store ("en-US",
// "de-DE", "zh-Hans").
class RecognitionLanguages
{
public:
    // The folder of the engine's language data: TESSDATA_PREFIX when set (it names that folder
    // itself), else the folder of the system's package.
    static QString dataFolder();

    // The engine names of the languages whose data is in `folder`, sorted; the orientation and
    // equation models are not languages and left out.
    static QStringList installed(const QString& folder = dataFolder());

    // "eng" -> "en-US", "deu" -> "de-DE", "chi_sim" -> "zh-Hans"; empty for a name that has no
    // language code (script models, variants, unknown names).
    static QString codeForEngineName(const QString& engineName);

    // The installed engine name for a language code: the one whose code is the same, else the first
    // of the same language ("de-AT" finds "deu"); empty when none is installed.
    static QString engineNameForCode(const QString& code, const QStringList& installed);
};
