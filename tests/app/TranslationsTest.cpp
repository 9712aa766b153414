// Every text the shell, the library window and the share program look up has an English and a
// German entry.

#include "foundation/Translations.h"
#include "foundation/Localization.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

// Maps each source text of a Qt translation file to its translation. For a message with plural
// forms each form replaces the one before, so the last form is kept; that is enough to see that an
// entry exists, but not to check every form.
QHash<QString, QString> readTs(const QString& path)
{
    QHash<QString, QString> entries;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QXmlStreamReader xml(&file);
    QString source;
    // Set anew at each message. The translation element of a plural message holds child elements,
    // on which readElementText would raise an error, so it is passed over and its numerusform
    // children are read instead.
    bool numerus = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("message"))
            numerus = xml.attributes().value(QLatin1String("numerus")) == QLatin1String("yes");
        else if (xml.name() == QLatin1String("source"))
            source = xml.readElementText();
        else if ((xml.name() == QLatin1String("translation") && !numerus) || xml.name() == QLatin1String("numerusform"))
            entries.insert(source, xml.readElementText());
    }
    // Malformed XML also ends the loop, so without this check a broken file would look like a
    // short one.
    EXPECT_FALSE(xml.hasError()) << path.toStdString();
    return entries;
}

// Finds keys by searching the source text, so it sees only literals written inside the call. A key
// that is built at run time or passed in a variable is not collected.
QSet<QString> keysUsedByTheShell()
{
    // lc(QStringLiteral("key")) and lc(c ? QStringLiteral("a") : QStringLiteral("b"))
    static const QRegularExpression direct(
        QStringLiteral(R"re(\blc(?:Count)?\(QStringLiteral\("((?:[^"\\]|\\.)*)"\)[,)])re"));
    // Takes both literals of a conditional. The condition may contain anything but a semicolon,
    // which keeps a match from running on into the next statement.
    static const QRegularExpression choice(
        QStringLiteral(R"re(\blc\([^;]*?\?\s*QStringLiteral\("([^"]*)"\)\s*:\s*QStringLiteral\("([^"]*)"\)\))re"));
    QSet<QString> keys;
    for (const char* folder :
         {"/src/app", "/src/window", "/src/detail", "/src/import", "/src/settings", "/src/share"}) {
        QDirIterator it(QStringLiteral(PAPYRANT_SOURCE_DIR) + QLatin1String(folder), {QStringLiteral("*.cpp")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(file.readAll());
            // The source holds escapes as they are typed, while the translation file holds the
            // characters themselves. A backslash followed by n, for example, is two characters
            // here and has to become one line break before the lookup. Only these three escapes
            // are converted.
            for (const auto& match : direct.globalMatch(text))
                keys.insert(match.captured(1)
                                .replace(QStringLiteral("\\u2009"), QStringLiteral("\u2009"))
                                .replace(QStringLiteral("\\\""), QStringLiteral("\""))
                                .replace(QStringLiteral("\\n"), QStringLiteral("\n")));
            for (const auto& match : choice.globalMatch(text))
                keys << match.captured(1) << match.captured(2);
        }
    }
    return keys;
}

TEST(TranslationsTest, EveryKeyHasAnEnglishAndAGermanText)
{
    const QSet<QString> keys = keysUsedByTheShell();
    // Guards against a vacuous pass: if a folder moved or the patterns stopped matching, the loops
    // below would have nothing to check.
    ASSERT_GT(keys.size(), 100);
    for (const char* language : {"en", "de"}) {
        const auto table = readTs(
            QStringLiteral(PAPYRANT_SOURCE_DIR "/resources/translations/papyrant_%1.ts").arg(QLatin1String(language)));
        for (const QString& key : keys) {
            EXPECT_TRUE(table.contains(key)) << language << ": " << key.toStdString();
            // A missing key also yields an empty text, so it fails here as well as above.
            EXPECT_FALSE(table.value(key).isEmpty()) << language << ": " << key.toStdString();
            EXPECT_FALSE(table.value(key).contains(QStringLiteral("...")))
                << "an ellipsis is one character: " << key.toStdString();
        }
    }
}

TEST(TranslationsTest, AGermanSessionGetsQtsOwnTextsInGermanToo)
{
    // The standard buttons of Qt's dialogs come from Qt's translations, which scripts/setup installs.
    const QLocale before;
    // Comes before install, which picks its translations by the default locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    Translations::install(*QCoreApplication::instance());
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
    // translate returns the source text when it finds nothing, so a different text proves that the
    // program's own table is installed too.
    EXPECT_NE(QCoreApplication::translate("Localizable", "Confirm and Next"), QStringLiteral("Confirm and Next"));
    QLocale::setDefault(before);
}

} // namespace

// Covers what the table check above cannot: the form chosen for a count. In English 0 takes the
// plural, "0 entries", and only 1 the singular.
TEST(TranslationsTest, CountsTakeTheLanguagesPluralForms)
{
    // A QLocale made without arguments copies the current default, which is put back at the end so
    // that later tests do not run in another language.
    const QLocale before;
    struct Case
    {
        QLocale::Language language;
        const char* key;
        int count;
        const char* text;
    };
    const char* const failed = "%n entries failed to import.";
    const Case cases[] = {
        {QLocale::German, failed, 1, "1 Eintrag konnte nicht importiert werden."},
        {QLocale::German, failed, 3, "3 Einträge konnten nicht importiert werden."},
        {QLocale::English, failed, 1, "1 entry failed to import."},
        {QLocale::English, failed, 2, "2 entries failed to import."},
        {QLocale::English, failed, 0, "0 entries failed to import."},
        // The report sheet's page count.
        {QLocale::German, "report.pages", 1, "1 Seite"},
        {QLocale::German, "report.pages", 2, "2 Seiten"},
        {QLocale::English, "report.pagesSoFar", 1, "1 page so far…"},
    };
    for (const Case& c : cases) {
        QLocale::setDefault(QLocale(c.language));
        Translations::install(*QCoreApplication::instance()); // the latest translator is asked first
        // The expected texts contain umlauts and an ellipsis and are read as UTF-8; the keys are
        // plain ASCII, for which Latin-1 is enough.
        EXPECT_EQ(lcCount(QString::fromLatin1(c.key), c.count), QString::fromUtf8(c.text));
    }
    QLocale::setDefault(QLocale(QLocale::English));
    Translations::install(*QCoreApplication::instance());
    EXPECT_EQ(lcCount(QStringLiteral("%n documents"), 1), QStringLiteral("1 document"));
    EXPECT_EQ(lcCount(QStringLiteral("%n receipts imported"), 1), QStringLiteral("1 receipt imported"));
    QLocale::setDefault(before);
}
