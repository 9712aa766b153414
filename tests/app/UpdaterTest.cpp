/*
 * Checks how the updater picks its feed, interval and query parameters, how the app's defaults are
 * registered and applied, and how the update command words its answer. The Updater tests share a
 * fixture that builds the object with a made-up environment and a callback that records requests
 * instead of sending them, so a test triggers a check and then reads the recorded list. The
 * AppDefaults tests work on temporary settings files but also change the program-wide list of
 * squeeze modes. The UpdateSource tests pass in their own package lookup, except for the last,
 * which asks the system's real package manager.
 */
#include "app/Updater.h"
#include "app/AppDefaults.h"
#include "app/UpdateSource.h"
#include "pdf/SmartPDFSqueezeMode.h"

#include "foundation/Translations.h"
#include "foundation/UserDefaults.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// One recorded request; the callback drops the string and the parameters it is also given.
struct Fetch
{
    QUrl feed;
    bool userInitiated = false;
};

class UpdaterTest : public ::testing::Test
{
protected:
    // Languages and region are read from the fixture here, so a test has to change them before
    // this call. The callback captures the fixture, which therefore has to outlive the updater.
    std::unique_ptr<Updater> make(const QString& version, const QString& host = QStringLiteral("updates.example"))
    {
        Updater::Environment e;
        e.bundle = {QStringLiteral("de.quenby.Papyrant"), version, QStringLiteral("812"), QStringLiteral("Papyrant")};
        e.host = host;
        e.osVersion = QStringLiteral("6.1.0");
        e.languages = languages;
        e.localeName = QStringLiteral("de_DE");
        e.region = region;
        e.model = QStringLiteral("ThinkPad");
        e.userId = QStringLiteral("u123");
        return std::make_unique<Updater>(
            defaults, e, [this](const QUrl& feed, const QString&, const Updater::Parameters&, bool user) {
                fetches.append({feed, user});
            });
    }

    // Must stay declared before the defaults, whose initializer asks it for a path.
    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath(QStringLiteral("defaults.ini"))};
    QStringList languages{QStringLiteral("de-DE"), QStringLiteral("en")};
    QString region = QStringLiteral("DE");
    QList<Fetch> fetches;
};

// Both addresses contain the default host of make(); the beta feed differs only by its suffix.
const QUrl stable(QStringLiteral("https://updates.example/updater-macos2"));
const QUrl beta(QStringLiteral("https://updates.example/updater-macos2-beta"));

TEST_F(UpdaterTest, ABetaVersionReadsTheBetaFeedMoreOften)
{
    auto updater = make(QStringLiteral("3.0b2"));
    EXPECT_TRUE(updater->isBeta());
    EXPECT_EQ(updater->feedURL(), beta);
    EXPECT_EQ(updater->checkIntervalSeconds(), 60);
    updater->zqCheckForUpdates(); // a beta build stays on the beta feed
    EXPECT_EQ(updater->feedURL(), beta);
    EXPECT_EQ(updater->userAgent(), QStringLiteral("de.quenby.Papyrant@3.0b2+812"));
}

TEST_F(UpdaterTest, ABetaCheckKeepsTheBetaFeedUntilAStableCheck)
{
    auto updater = make(QStringLiteral("3.0"));
    EXPECT_FALSE(updater->isBeta());
    EXPECT_EQ(updater->feedURL(), stable);
    EXPECT_EQ(updater->checkIntervalSeconds(), 240);
    // The choice of feed outlasts this call: the background check that follows still goes to beta,
    // though it is not user-initiated.
    updater->zqCheckForBetaUpdates();
    updater->checkInBackground();
    EXPECT_EQ(fetches.last().feed, beta);
    EXPECT_FALSE(fetches.last().userInitiated);
    updater->zqCheckForUpdates();
    EXPECT_EQ(fetches.last().feed, stable);
    EXPECT_TRUE(fetches.last().userInitiated);

    // Written after the updater was built, and the same object follows it: version 3.0 now counts
    // as beta.
    defaults.setValue(QStringLiteral("Beta"), true);
    EXPECT_TRUE(updater->isBeta());
    EXPECT_EQ(updater->feedURL(), beta);
}

TEST_F(UpdaterTest, FeedParametersInTheirOrderWithFallbacks)
{
    languages.clear();
    region.clear();
    // A null version is reported as 0.0, as the cleared languages become "en" and the cleared
    // region "XX".
    auto updater = make(QString());
    QStringList keys;
    for (const auto& [key, value] : updater->feedParameters())
        keys << key;
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas.
    EXPECT_EQ(keys, (QStringList{QStringLiteral("rn"), QStringLiteral("os"), QStringLiteral("lang"),
                                 QStringLiteral("locale"), QStringLiteral("regio"), QStringLiteral("model"),
                                 QStringLiteral("version"), QStringLiteral("build"), QStringLiteral("aid")}));
    const auto params = updater->feedParameters();
    EXPECT_EQ(params.at(2).second, QStringLiteral("en"));
    EXPECT_EQ(params.at(4).second, QStringLiteral("XX"));
    EXPECT_EQ(params.at(6).second, QStringLiteral("0.0"));

    defaults.setValue(QStringLiteral("cid"), QStringLiteral("c0ffee"));
    // The parameters are built anew on each call: cid takes index 8, where aid stood, and the nine
    // entries become ten.
    EXPECT_EQ(updater->feedParameters().at(8),
              (QPair<QString, QString>{QStringLiteral("cid"), QStringLiteral("c0ffee")}));
    EXPECT_EQ(updater->feedParameters().size(), 10);
}

TEST_F(UpdaterTest, WithoutAHostNothingIsAsked)
{
    // With an empty host, neither the start nor a check the user asks for reaches the callback.
    auto updater = make(QStringLiteral("3.0"), QString());
    updater->start();
    updater->zqCheckForUpdates();
    EXPECT_TRUE(fetches.isEmpty());
}

TEST(AppDefaultsTest, BetaIsRegisteredOnlyForBetaVersions)
{
    EXPECT_TRUE(AppDefaults::registeredDefaults(QStringLiteral("2.4b3")).value(QStringLiteral("Beta")).toBool());
    // For a release version the key is absent, not stored as false; reading it below still gives
    // false.
    EXPECT_FALSE(AppDefaults::registeredDefaults(QStringLiteral("2.4")).contains(QStringLiteral("Beta")));
    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("d.ini")));
    AppDefaults::registerDefaults(defaults, QStringLiteral("2.4"));
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("recoPages")), 3);
    EXPECT_FALSE(defaults.boolForKey(QStringLiteral("Beta")));
}

// The user's squeeze modes replace the built-in ones when the program starts; modes that do not
// decode leave them.
TEST(AppDefaultsTest, TheUsersSqueezeModesApplyAtStart)
{
    const QByteArray fax =
        R"([{"id":"fax","title":"Fax","dpi":100,"quality":30,"colors":"blackAndWhite","method":"original"}])";
    // An empty list is a valid choice and leaves no modes, whereas text that is not JSON keeps the
    // three built-in ones.
    const struct
    {
        const char* name;
        QVariant stored;
        QStringList ids;
    } cases[] = {
        {"data", fax, {QStringLiteral("fax")}},
        {"text", QString::fromUtf8(fax), {QStringLiteral("fax")}},
        {"an empty list", QByteArray("[]"), {}},
        {"nothing", QVariant(), {QStringLiteral("strong"), QStringLiteral("medium"), QStringLiteral("low")}},
        {"no JSON",
         QByteArray("not json"),
         {QStringLiteral("strong"), QStringLiteral("medium"), QStringLiteral("low")}},
    };
    for (const auto& c : cases) {
        // The modes are global, so each round starts from the built-in ones; otherwise the
        // "nothing" case would inherit the empty list of the case before it.
        setSqueezeModes(generateDefaultSqueezeModes());
        QTemporaryDir folder;
        UserDefaults defaults(folder.filePath(QStringLiteral("d.ini")));
        // An invalid variant stands for a key that was never written.
        if (c.stored.isValid())
            defaults.setValue(QStringLiteral("SqueezeModeDefinitions"), c.stored);
        AppDefaults::registerDefaults(defaults, QStringLiteral("2.4"));
        QStringList ids;
        for (const auto& mode : squeezeModes())
            ids.append(mode->id);
        EXPECT_EQ(ids, c.ids) << c.name;
    }
    // Later tests in the same process get the built-in modes back.
    setSqueezeModes(generateDefaultSqueezeModes());
}

} // namespace

// The update command says which version runs and where newer ones come from.
TEST(UpdateSourceTest, NamesThePackageOrTheFolderTheProgramRunsFrom)
{
    // Set before the translations are installed, because the checks below compare English wording.
    QLocale::setDefault(QLocale(QLocale::English));
    Translations::install(*QCoreApplication::instance());
    const BundleInfo bundle{QStringLiteral("de.quenby.Papyrant"), QStringLiteral("3.0"), QStringLiteral("812"),
                            QStringLiteral("Papyrant")};
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("papyrant"));
    // The file has to exist, since canonicalFilePath() returns an empty string for a missing one.
    QFile(program).open(QIODevice::WriteOnly);
    QString asked;
    const auto packaged = UpdateSource::find(program, [&](const QString& path) {
        asked = path;
        return QStringLiteral("papyrant");
    });
    EXPECT_EQ(asked, QFileInfo(program).canonicalFilePath());
    EXPECT_TRUE(packaged.message(bundle).startsWith(QStringLiteral("Papyrant 3.0 (build 812)\n\n")));
    EXPECT_TRUE(packaged.message(bundle).contains(QStringLiteral("“papyrant”")));

    // An empty answer means that no package owns the program, so the message names its folder
    // instead.
    const auto built = UpdateSource::find(program, [](const QString&) { return QString(); });
    EXPECT_TRUE(built.message(bundle).contains(QFileInfo(program).canonicalPath()));
    EXPECT_FALSE(built.message(bundle).contains(QStringLiteral("package “")));
}

TEST(UpdateSourceTest, AsksThePackageManagerWhoOwnsAFile)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("dpkg-query"));
    if (tool.isEmpty())
        GTEST_SKIP() << "no dpkg on this system";
    // The tool's own file serves as the known case: it belongs to the package dpkg. Links are
    // resolved before asking.
    EXPECT_EQ(UpdateSource::dpkgOwner(QFileInfo(tool).canonicalFilePath()), QStringLiteral("dpkg"));
    QTemporaryDir dir;
    EXPECT_EQ(UpdateSource::dpkgOwner(dir.filePath(QStringLiteral("nothing"))), QString());
}
