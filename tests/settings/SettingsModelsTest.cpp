// The rules behind the settings: the user defaults at start-up and their model, the tax-rate
// list, the reference counter, the log filter strings, the tokens' menus and texts, and the lists
// the palettes and panes are made of.

#include "settings/AppSettingsWindow.h"
#include "settings/LogFilterTokens.h"
#include "settings/ReferenceCounter.h"
#include "settings/TaxRateList.h"
#include "settings/TemplateSettings.h"
#include "settings/TokenOptions.h"
#include "settings/UserDefaultsSetup.h"
#include "settings/VisionLanguages.h"
#include "settings/ZqDefaults.h"

#include "export/token/DefaultTemplates.h"
#include "export/token/QYToken.h"
#include "export/token/TemplateStorage.h"

#include "foundation/Localization.h"
#include "foundation/LogFilter.h"
#include "foundation/UserDefaults.h"

#include "../window/TranslationTable.h"

#include <gtest/gtest.h>

#include <QMimeData>
#include <QTemporaryDir>

namespace {

// Checks the settings' rules without showing a window. The tests on DefaultsFile run the start-up
// code on an ini file in a temporary folder, then open a second store on the same file to tell
// what was written from what was merely registered in memory. The remaining tests call the
// parsing, ordering and display functions directly, many of them with tables of input and expected
// result. The translation table, the default locale and the log filter belong to the whole
// process, so tests that change them put them back or empty them.
class DefaultsFile : public ::testing::Test
{
protected:
    // Without a folder each store would fail in its own confusing way, so the test stops here
    // instead.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // Each call makes an independent store; two stores of the same name share nothing but the
    // file. That is what lets a test play an earlier run, the current one and a later one.
    std::unique_ptr<UserDefaults> store(const QString& name = QStringLiteral("defaults.ini"))
    {
        return std::make_unique<UserDefaults>(dir.filePath(name));
    }
    // What a later start reads: the file alone, without this run's registrations.
    std::unique_ptr<UserDefaults> reopened(const QString& name = QStringLiteral("defaults.ini")) { return store(name); }
    // Each test gets a new folder, so the common default file name causes no clash, and the files
    // disappear with the fixture.
    QTemporaryDir dir;
};

TEST_F(DefaultsFile, AFirstStartStoresTheUpgradedValuesAndRegistersTheRest)
{
    auto defaults = store();
    UserDefaultsSetup::setupDefaults(*defaults);
    EXPECT_EQ(defaults->integerForKey(QStringLiteral("AppUserDefaultsVersion")), 2);
    // Valid in this store but absent from the reopened one below: a registered value serves the
    // running program and is not written.
    EXPECT_TRUE(defaults->value(QStringLiteral("VisionGuessLanguage")).isValid()); // registered this run
    EXPECT_EQ(defaults->integerForKey(QStringLiteral("LimitPageSize")), 0);

    auto later = reopened();
    // Stored for good: they no longer depend on a registration.
    const QList<std::pair<const char*, QVariant>> stored{
        {"SidebarVisible", true},        {"VisionBest", true},
        {"VisionLangCorrection", false}, {"VisionLanguage", QStringLiteral("en-US")},
        {"ScreenshotOrderOut", false},   {"AppUserDefaultsVersion", 2}};
    // Compared as text because an ini file holds text: true comes back as "true" and 2 as "2",
    // whatever type was stored.
    for (const auto& [key, value] : stored)
        EXPECT_EQ(later->value(QString::fromLatin1(key)).toString(), value.toString()) << key;
    // If these two were found in the file, the start would have stored values that it should
    // merely register.
    EXPECT_FALSE(later->value(QStringLiteral("VisionGuessLanguage")).isValid());
    EXPECT_FALSE(later->value(QStringLiteral("LimitPageSize")).isValid());
}

TEST_F(DefaultsFile, AnEarlierVersionIsUpgradedOnceKeepingTheUsersValues)
{
    struct Case
    {
        const char* name;
        QVariantMap before;
        QVariantMap after; // as the next start reads the file
        QStringList absent;
    };
    // From version 1 the missing language is filled in while the user's false for VisionBest
    // stays. Without a version the chosen de-DE stays, the sidebar value is added and no squeeze
    // mode is written. With version 2 the file keeps its single entry.
    const QList<Case> cases{
        {"version 1 with accurate recognition off",
         {{QStringLiteral("AppUserDefaultsVersion"), 1},
          {QStringLiteral("VisionBest"), false},
          {QStringLiteral("SqueezeMode"), QStringLiteral("medium")}},
         {{QStringLiteral("VisionBest"), false},
          {QStringLiteral("SqueezeMode"), QStringLiteral("medium")},
          {QStringLiteral("AppUserDefaultsVersion"), 2},
          {QStringLiteral("VisionLanguage"), QStringLiteral("en-US")}},
         {}},
        {"no version with a chosen language",
         {{QStringLiteral("VisionLanguage"), QStringLiteral("de-DE")}},
         {{QStringLiteral("VisionLanguage"), QStringLiteral("de-DE")}, {QStringLiteral("SidebarVisible"), true}},
         {QStringLiteral("SqueezeMode"), QStringLiteral("SqueezeModeDefinitions")}},
        {"version 2 is not rewritten",
         {{QStringLiteral("AppUserDefaultsVersion"), 2}},
         {{QStringLiteral("AppUserDefaultsVersion"), 2}},
         {QStringLiteral("SidebarVisible"), QStringLiteral("VisionLanguage"), QStringLiteral("VisionBest"),
          QStringLiteral("ScreenshotOrderOut")}},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A file for each case, case0.ini to case2.ini, so that no case finds the values of the
        // one before.
        const QString file = QStringLiteral("case%1.ini").arg(n++);
        {
            // The block ends the earlier run: its values are written and its store is destroyed
            // before the start-up code opens the same file.
            auto earlier = store(file);
            for (auto it = c.before.cbegin(); it != c.before.cend(); ++it)
                earlier->setValue(it.key(), it.value());
            earlier->synchronize();
        }
        auto defaults = store(file);
        UserDefaultsSetup::setupDefaults(*defaults);
        // A missing version reads as 0, so the second case does not enter here; the third one
        // does.
        if (c.before.value(QStringLiteral("AppUserDefaultsVersion")).toInt() == 2) {
            // Nothing registers these outside the upgrading start.
            EXPECT_FALSE(defaults->boolForKey(QStringLiteral("VisionGuessLanguage"))) << c.name;
            EXPECT_FALSE(defaults->value(QStringLiteral("VisionLanguage")).isValid()) << c.name;
        }
        // Opened after the start-up code has run, this store shows what it left in the file. The
        // absent keys matter as much as the present ones, since a value written without need would
        // later look like the user's choice.
        auto later = reopened(file);
        for (auto it = c.after.cbegin(); it != c.after.cend(); ++it)
            EXPECT_EQ(later->value(it.key()).toString(), it.value().toString())
                << c.name << " " << it.key().toStdString();
        for (const QString& key : c.absent)
            EXPECT_FALSE(later->value(key).isValid()) << c.name << " " << key.toStdString();
    }
}

TEST_F(DefaultsFile, TheSettingsModelReadsRegisteredValuesBeforeItsFallbacks)
{
    auto defaults = store();
    // Created before the start-up code runs, on purpose: the same model must show the values that
    // are stored later, so it has to ask the defaults at each read and cannot keep what it saw
    // first.
    ZqDefaults model(*defaults);
    // Nothing stored, nothing registered: the model's own fallbacks.
    EXPECT_FALSE(model.beta());
    EXPECT_TRUE(model.reminderActive());
    EXPECT_EQ(model.reminderEndOf(), 0);
    EXPECT_EQ(model.reminderPeriod(), 0);
    EXPECT_EQ(model.visionLanguage(), u"en-US");
    EXPECT_TRUE(model.visionGuessLanguage());
    EXPECT_TRUE(model.visionBestRecognition());
    EXPECT_TRUE(model.visionLanguageCorrection());
    EXPECT_TRUE(model.logFilterExcludeStrings().isEmpty());
    // Joined in one expectation because all three have to be off when nothing is stored.
    EXPECT_FALSE(model.tabrinoSyncIgnoreFileChanges() || model.tabrinoSyncIgnoreTimeInterval()
                 || model.tabrinoSyncIgnoreWindowActive());

    // A new installation after start-up: language correction shows off although the fallback is on.
    UserDefaultsSetup::setupDefaults(*defaults);
    // The start-up code has stored false for this key, and a stored value goes before the model's
    // fallback of true.
    EXPECT_FALSE(model.visionLanguageCorrection());
    EXPECT_TRUE(model.visionBestRecognition());

    // Each property writes its own key, at once and to the file.
    model.setReminderPeriod(2);
    model.setReminderEndOf(1);
    model.setVisionLanguage(QStringLiteral("de-DE"));
    model.setTabrinoSyncIgnoreWindowActive(true);
    model.setLogFilterExcludeStrings(QStringLiteral("#sync"));
    // The first store is still open and nobody has called synchronize, so these values are in the
    // file because the setters wrote them through.
    auto later = reopened();
    EXPECT_EQ(later->integerForKey(QStringLiteral("ReminderPeriod")), 2);
    EXPECT_EQ(later->integerForKey(QStringLiteral("ReminderEndOf")), 1);
    EXPECT_EQ(later->stringForKey(QStringLiteral("VisionLanguage")), u"de-DE");
    // The key is shorter than the property's name: it is stored without the leading "Tabrino".
    EXPECT_TRUE(later->boolForKey(QStringLiteral("SyncIgnoreWindowActive")));
    EXPECT_EQ(later->stringForKey(QStringLiteral("LogFilterExcludeStrings")), u"#sync");
}

TEST_F(DefaultsFile, TheLogFilterStringsApplyAsSoonAsTheyAreStored)
{
    auto defaults = store();
    // Stored before the start-up code runs, which hands it to the log filter. The text is split at
    // commas, trimmed, and freed of empty parts: " #http ,, tessdata" gives "#http" and
    // "tessdata".
    defaults->setValue(QStringLiteral("LogFilterExcludeStrings"), QStringLiteral(" #http ,, tessdata"));
    UserDefaultsSetup::setupDefaults(*defaults);
    EXPECT_EQ(LogFilter::excludedStrings(), (QStringList{u"#http"_qs, u"tessdata"_qs}));
    ZqDefaults model(*defaults);
    // The setter replaces the whole list at once, so lines with "#http" are let through again
    // without a restart.
    model.setLogFilterExcludeStrings(u"#sync"_qs);
    EXPECT_TRUE(LogFilter::isExcluded(u"#sync #read 3 transactions"_qs));
    EXPECT_FALSE(LogFilter::isExcluded(u"#http GET /asset"_qs));
    // An empty text has to give no strings at all. A single empty string would be contained in any
    // line and so exclude the entire log. It also leaves the filter empty for the tests that
    // follow.
    model.setLogFilterExcludeStrings({});
    EXPECT_FALSE(LogFilter::isExcluded(u"#sync #read 3 transactions"_qs));
}

TEST(TaxRateListTest, TypedRatesAreAddedUnderTheirKey)
{
    struct Case
    {
        const char* typed;
        // Empty for a text that has to be refused.
        std::optional<QString> key;
    };
    // The accepted range is above 0 up to and including 100. A percent sign and a decimal comma
    // are understood, and different spellings of one number share a key: "19", "19%" and "19,0"
    // all become "19".
    const QList<Case> cases{{"19", u"19"_qs},        {"19%", u"19"_qs},      {"19,0", u"19"_qs},  {"7,5", u"7.5"_qs},
                            {"100", u"100"_qs},      {"9.975", u"9.975"_qs}, {"0", std::nullopt}, {"-5", std::nullopt},
                            {"100.5", std::nullopt}, {"abc", std::nullopt},  {"", std::nullopt}};
    for (const Case& c : cases) {
        // Starting from an empty list, the result holds the typed rate and nothing else, so
        // comparing all its keys is exact.
        const auto rates = TaxRateList::adding({}, QString::fromLatin1(c.typed));
        // Stops the test when one side has a value and the other has none, so the key can be
        // dereferenced below without asking again.
        ASSERT_EQ(rates.has_value(), c.key.has_value()) << c.typed;
        if (rates) {
            EXPECT_EQ(rates->keys(), QStringList{*c.key}) << c.typed;
        }
    }
    // The same key again replaces, it does not add a second entry.
    auto rates = TaxRateList::adding({}, u"19"_qs);
    // "19,0" leads to the key "19", which is there already, so the size stays 1.
    rates = TaxRateList::adding(*rates, u"19,0"_qs);
    ASSERT_TRUE(rates);
    EXPECT_EQ(rates->size(), 1);
}

TEST(TaxRateListTest, ChipsAreOrderedByRateAndWrittenInTheUsersLocale)
{
    // The map itself sorts by text and would give 10.7, 19, 7. The chips need the order of the
    // numbers: 7, 10.7, 19.
    const QMap<QString, TaxRate> rates{{u"19"_qs, {19}}, {u"7"_qs, {7}}, {u"10.7"_qs, {10.7}}};
    EXPECT_EQ(TaxRateList::orderedKeys(rates), (QStringList{u"7"_qs, u"10.7"_qs, u"19"_qs}));
    // A QLocale made without arguments is a copy of the current default, kept here so that it can
    // be restored.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // In German the number has a decimal comma, and a thin space stands before the percent sign.
    EXPECT_EQ(TaxRateList::chipText(10.7), u"10,7\u2009%");
    QLocale::setDefault(before);
    // The key is written with a decimal point, unlike the German chip text above, so what is
    // stored and what is shown must not be exchanged.
    EXPECT_EQ(zqKeyForTaxRate(10.7), u"10.7");
}

TEST(ReferenceCounterTest, OnlyASignAndDigitsReadAsACounter)
{
    // The largest 64-bit number is still accepted; the twenty-digit one would overflow and is
    // refused instead of wrapping round. Blanks are not trimmed, and a sign without digits is no
    // number. Leading zeros are lost: "007" is 7.
    const QList<std::pair<const char*, std::optional<qint64>>> cases{
        {"42", 42},
        {"+42", 42},
        {"007", 7},
        {"-5", -5},
        {"9223372036854775807", Q_INT64_C(9223372036854775807)},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"4a2", std::nullopt},
        {" 4", std::nullopt},
        {"4.2", std::nullopt},
        {"12345678901234567890", std::nullopt}};
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ReferenceCounter::parse(QString::fromLatin1(text)), expected) << text;
    EXPECT_EQ(ReferenceCounter::text(7), u"7");
    EXPECT_EQ(ReferenceCounter::text(-5), u"-5");
}

TEST(LogFilterTokensTest, TheStoredTextIsNormalisedByEveryEdit)
{
    // Holds each irregularity at once: blanks and a tab around the strings, an empty part between
    // two commas and a comma at the end.
    const QString messy = QStringLiteral("  #sync ,, beta\t,gamma,");
    EXPECT_EQ(LogFilterTokens::tokens(messy), (QStringList{u"#sync"_qs, u"beta"_qs, u"gamma"_qs}));
    // The result is the complete new text, joined with a comma and a blank, so adding one string
    // also tidies the old ones.
    EXPECT_EQ(LogFilterTokens::addToken(messy, u"  x  "_qs), u"#sync, beta, gamma, x"_qs);
    // Empty, or already there (with or without blanks): nothing; another case is another string.
    EXPECT_FALSE(LogFilterTokens::addToken(messy, u"   "_qs));
    // An empty optional means that there is nothing to store, which is different from storing an
    // empty text.
    EXPECT_FALSE(LogFilterTokens::addToken(messy, u" beta "_qs));
    EXPECT_EQ(LogFilterTokens::addToken(messy, u"Beta"_qs), u"#sync, beta, gamma, Beta"_qs);
    // A comma typed inside reads back as two strings.
    EXPECT_EQ(LogFilterTokens::tokens(*LogFilterTokens::addToken({}, u"a,b"_qs)), (QStringList{u"a"_qs, u"b"_qs}));
    // Shown sorted by character codes, stored in the order of adding.
    QString added;
    // The result of each call is the input of the next. It can be dereferenced because the three
    // strings are distinct and not empty, so none of them is refused.
    for (const char* s : {"zeta", "Alpha", "beta"})
        added = *LogFilterTokens::addToken(added, QString::fromLatin1(s));
    EXPECT_EQ(added, u"zeta, Alpha, beta"_qs);
    EXPECT_EQ(LogFilterTokens::shownTokens(added), (QStringList{u"Alpha"_qs, u"beta"_qs, u"zeta"_qs}));
    // Removing takes every occurrence; the last one leaves the empty text.
    EXPECT_EQ(LogFilterTokens::removeToken(u"a, b, a"_qs, u"a"_qs), u"b"_qs);
    // Compared with a null string, which equals an empty one: no comma or blank is left behind.
    EXPECT_EQ(LogFilterTokens::removeToken(u"a"_qs, u"a"_qs), QString());
}

// Makes a token for the tests with the fixed title "T", so that anything more in a display string
// comes from the option. Left out, the option is unset, which is not the same as the first option
// being chosen.
std::shared_ptr<QYToken> token(const char* kind, const char* key, std::optional<QString> option = std::nullopt)
{
    return QYToken::make(QString::fromLatin1(kind), QStringLiteral("T"), QString::fromLatin1(key), std::move(option));
}

TEST(TokenOptionsTest, ADisplayStringNamesTheOptionUnlessItIsTheFirst)
{
    struct Case
    {
        std::shared_ptr<QYToken> token;
        QString shown;
        bool menu;
    };
    // "1", "long" and "normalized" are the first options of their kinds and add nothing to the
    // title; "original" is not the first and appears in brackets. A date without an option shows
    // the bare title but still has a menu, while tags and plain tokens have none.
    const QList<Case> cases{
        {token("QYTokenCounter", "counter", u"1"_qs), u"T"_qs, true},
        {token("QYTokenUID", "uid", u"long"_qs), u"T"_qs, true},
        {token("QYTokenAmount", "gross", u"normalized"_qs), u"T"_qs, true},
        {token("QYTokenAmount", "gross", u"original"_qs), u"T (Original)"_qs, true},
        {token("QYTokenDate", "date"), u"T"_qs, true},
        {token("QYTokenTags", "tags"), u"T"_qs, false},
        {token("QYToken", "contact"), u"T"_qs, false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.token);
        EXPECT_EQ(TokenOptions::displayString(*c.token), c.shown) << c.token->className().toStdString();
        EXPECT_EQ(TokenOptions::hasMenu(*c.token), c.menu) << c.token->className().toStdString();
        // hasMenu and the list of entries are two ways to ask the same thing and have to agree for
        // each kind.
        EXPECT_EQ(!TokenOptions::menuEntries(*c.token).isEmpty(), c.menu) << c.token->className().toStdString();
    }
    const auto year = token("QYTokenDate", "date", u"year"_qs);
    // Compared as a beginning, because the text in the brackets depends on the current year.
    EXPECT_TRUE(TokenOptions::displayString(*year).startsWith(u"T ("));
    // No entry is checked while the token has no option, though the first one is in effect.
    const auto date = token("QYTokenDate", "date");
    for (const TokenOption& entry : TokenOptions::menuEntries(*date))
        EXPECT_FALSE(TokenOptions::isChecked(*date, entry));
    // The entry is made with the option's value and an empty label, so being checked depends on
    // the value and not on the wording.
    EXPECT_TRUE(TokenOptions::isChecked(*year, {u"year"_qs, {}}));
}

// A template stored in English (as libraries made in English, or before a text had its
// translation, hold it) shows the titles the program gives its tokens in the user's language; the
// stored template keeps them as they are.
TEST(TokenOptionsTest, TheProgramsTitlesShowInTheUsersLanguageAndStayStoredAsTheyAre)
{
    // The order matters: with no table installed the default template is made with the English
    // title, and the German table comes afterwards. The other way round the stored text would be
    // German from the start.
    Localization::installTable({});
    const QString stored = DefaultTemplates::defaultTemplateReference();
    Localization::installTable(translationTable("de"));
    const auto decoded = zqTemplateUnserialize(stored);
    ASSERT_TRUE(decoded && decoded->size() == 1);
    const auto& counter = std::get<std::shared_ptr<QYToken>>(decoded->first());
    EXPECT_EQ(counter->title(), u"Counter");
    EXPECT_EQ(TokenOptions::displayString(*counter), u"Zähler");
    // Showing the translated title must not change the token, or storing the template again would
    // rewrite it in the user's language.
    EXPECT_EQ(zqTabrinoDataSerialize(*decoded), stored);

    // Like token(), but with a title of its own. It is read as UTF-8 because some titles contain
    // umlauts, which reading as Latin-1 would garble.
    const auto titled = [](const char* kind, const char* title, const char* key,
                           std::optional<QString> option = std::nullopt) {
        return QYToken::make(QString::fromLatin1(kind), QString::fromUtf8(title), QString::fromLatin1(key),
                             std::move(option));
    };
    struct Case
    {
        std::shared_ptr<QYToken> token;
        QString shown;
    };
    // A title is translated when it is the program's own title for that very key. "Counter" with
    // the key "name" therefore stays as it is, though the same word with the key "counter" becomes
    // "Zähler" above.
    const QList<Case> cases{
        {titled("QYTokenDate", "Current Date", "today"), u"Heutiges Datum"_qs},
        {titled("QYTokenDate", "Payment Date", "paymentDate", u"year"_qs),
         u"Zahlungsdatum (Jahr: %1)"_qs.arg(QDate::currentDate().year())},
        {titled("QYToken", "Contact", "contact.title"), u"Kontakt"_qs},
        {titled("QYTokenUID", "Unique ID", "uid", u"short"_qs), u"Eindeutige ID ("_qs},
        // Titles given in German, and titles that are not the program's title of their key, as stored.
        {titled("QYTokenCounter", "Zähler", "counter"), u"Zähler"_qs},
        {titled("QYToken", "Counter", "name"), u"Counter"_qs},
        {titled("QYToken", "Betreff", "title"), u"Betreff"_qs},
    };
    // Compared as a beginning, since the short form of the unique ID is left open after the
    // bracket. The year is taken from the current date, so this holds in any year.
    for (const Case& c : cases)
        EXPECT_TRUE(TokenOptions::displayString(*c.token).startsWith(c.shown))
            << TokenOptions::displayString(*c.token).toStdString();
    Localization::installTable({});
}

TEST(TokenOptionsTest, CopiedElementsComeBackAsTheyWere)
{
    // A token with an option, a text with blanks at both ends and a token without an option: each
    // of them could lose something on the way.
    const TokenTemplate copied{token("QYTokenDate", "date", u"year"_qs), u" - "_qs, token("QYTokenCounter", "counter")};
    std::unique_ptr<QMimeData> data(TokenOptions::mimeData(copied));
    EXPECT_EQ(data->formats(), QStringList{u"QYTokenInfo"_qs});
    // No plain text is offered beside the own format.
    EXPECT_FALSE(data->hasText());
    const auto pasted = TokenOptions::elements(*data);
    ASSERT_TRUE(pasted);
    EXPECT_EQ(zqTabrinoDataSerialize(*pasted), zqTabrinoDataSerialize(copied));
    QMimeData plain;
    plain.setText(u"text"_qs);
    // Foreign data gives no value at all, not an empty template, so a caller can tell that there
    // are no elements to insert.
    EXPECT_FALSE(TokenOptions::elements(plain));
}

TEST(TemplateSettingsTest, ThePalettesHoldTheirTokensWithoutOptions)
{
    const TokenTemplate palette = TemplateSettings::templateTokenPalette();
    // Thirteen tokens with a blank between each two make 25 elements, with the blanks at the odd
    // positions.
    ASSERT_EQ(palette.size(), 25);
    QStringList keys;
    for (qsizetype i = 0; i < palette.size(); ++i) {
        if (i % 2) {
            EXPECT_EQ(std::get<QString>(palette.at(i)), u" ");
            continue;
        }
        const auto& t = std::get<std::shared_ptr<QYToken>>(palette.at(i));
        // Without an option a token shows its bare title and has no entry checked, so the palette
        // imposes no choice on the field it is dragged to.
        EXPECT_FALSE(t->option());
        keys << t->key();
    }
    EXPECT_EQ(keys,
              (QStringList{u"name"_qs, u"title"_qs, u"date"_qs, u"gross"_qs, u"net"_qs, u"tax"_qs, u"currencyCode"_qs,
                           u"contact"_qs, u"category"_qs, u"tags"_qs, u"notes"_qs, u"paymentDate"_qs, u"uid"_qs}));
    const TokenTemplate reference = TemplateSettings::referenceTokenPalette();
    // Unlike the palette above, this one has no blanks between its tokens, so the second token is
    // at position 1.
    ASSERT_EQ(reference.size(), 2);
    EXPECT_EQ(std::get<std::shared_ptr<QYToken>>(reference.at(0))->className(), u"QYTokenCounter");
    EXPECT_EQ(std::get<std::shared_ptr<QYToken>>(reference.at(1))->key(), u"today");
}

TEST(AppSettingsPanesTest, TheDebugPaneFollowsTheOthersOnlyInDebugMode)
{
    EXPECT_EQ(AppSettingsWindow::makeSettingsPanes(false), (QStringList{u"general"_qs, u"ocr"_qs}));
    EXPECT_EQ(AppSettingsWindow::makeSettingsPanes(true), (QStringList{u"general"_qs, u"ocr"_qs, u"debug"_qs}));
}

TEST(VisionLanguagesTest, TheRecognisersListIsOfferedAsItComes)
{
    // With nothing reported by the recogniser, one language is still offered, so the choice is not
    // left empty.
    EXPECT_EQ(VisionLanguages::offered({}), QStringList{u"en-US"_qs});
    // The given order is kept: sorted by code, "af" would have to come first.
    EXPECT_EQ(VisionLanguages::offered({u"de-DE"_qs, u"en-US"_qs, u"af"_qs}),
              (QStringList{u"de-DE"_qs, u"en-US"_qs, u"af"_qs}));
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(VisionLanguages::visionLanguageName(u"de-DE"_qs), u"Deutsch");
    // Two scripts of one language share its name.
    EXPECT_EQ(VisionLanguages::visionLanguageName(u"zh-Hans"_qs), VisionLanguages::visionLanguageName(u"zh-Hant"_qs));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Under an English locale an empty code and an unknown one both give "English", so there is no
    // entry without a name.
    EXPECT_EQ(VisionLanguages::visionLanguageName({}), u"English");
    EXPECT_EQ(VisionLanguages::visionLanguageName(u"qqq"_qs), u"English");
    QLocale::setDefault(before);
}

} // namespace
