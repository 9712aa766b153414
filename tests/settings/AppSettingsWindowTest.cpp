// The application settings window: its panes write their user defaults at once; pictures of each.

#include "settings/AppSettingsWindow.h"
#include "settings/DebugScreen.h"
#include "settings/GeneralScreen.h"
#include "settings/LogFilterTokensView.h"
#include "settings/OcrScreen.h"
#include "settings/UserDefaultsSetup.h"

#include "kit/DarkPalette.h"

#include "foundation/Localization.h"

#include "foundation/UserDefaults.h"

#include "../window/TranslationTable.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

namespace {

class AppSettings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        store = std::make_unique<UserDefaults>(dir.filePath(u"defaults.ini"_qs));
        UserDefaultsSetup::setupDefaults(*store);
    }
    std::unique_ptr<AppSettingsWindow> makeWindow(bool debug, std::function<void()> check = {})
    {
        AppSettingsWindow::Options options;
        options.debug = debug;
        options.languages = {u"de-DE"_qs, u"en-US"_qs};
        options.checkForUpdates = std::move(check);
        options.helpPage = QUrl(u"https://example.invalid/help?ref=app#settings"_qs);
        options.store = store.get();
        return std::make_unique<AppSettingsWindow>(options);
    }
    // What another process (the next start) reads.
    UserDefaults written() const { return UserDefaults(dir.filePath(u"defaults.ini"_qs)); }
    static QString screenshotPath(const QString& name)
    {
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
        QDir().mkpath(folder);
        return folder + u'/' + name;
    }

    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> store;
};

TEST_F(AppSettings, TheWindowOpensOnItsFirstPaneAndThenOnTheOneChosenLast)
{
    auto window = makeWindow(false);
    EXPECT_EQ(window->paneIdentifiers(), (QStringList{u"general"_qs, u"ocr"_qs}));
    window->showWindow();
    EXPECT_EQ(window->selectedPane(), u"general");
    window->selectPane(u"ocr"_qs);
    window->close();
    EXPECT_FALSE(window->isVisible()); // closing hides
    window->showWindow();
    EXPECT_EQ(window->selectedPane(), u"ocr");
    EXPECT_EQ(makeWindow(true)->paneIdentifiers().last(), u"debug");
}

TEST_F(AppSettings, TheGeneralPaneWritesTheRemindersAndTheBetaChoice)
{
    int checks = 0;
    auto window = makeWindow(false, [&] { ++checks; });
    auto* general = qobject_cast<GeneralScreen*>(window->pane(u"general"_qs));
    ASSERT_TRUE(general);
    window->showWindow();
    // A new installation: reminders on, at the beginning of the week; no beta versions.
    EXPECT_TRUE(general->reminderActive()->isChecked());
    EXPECT_EQ(general->reminderEndOf()->currentData().toInt(), 0);
    EXPECT_EQ(general->reminderPeriod()->currentData().toInt(), 0);
    EXPECT_FALSE(general->beta()->isChecked());

    emit general->reminderPeriod()->activated(2);
    emit general->reminderEndOf()->activated(1);
    general->beta()->click();
    general->reminderActive()->click();
    EXPECT_FALSE(general->reminderEndOf()->isEnabled()); // off: the choices keep their values, disabled
    EXPECT_EQ(general->reminderPeriod()->currentData().toInt(), 2);
    general->checkButton()->click();
    EXPECT_EQ(checks, 1);
    UserDefaults file = written();
    EXPECT_EQ(file.integerForKey(u"ReminderPeriod"_qs), 2); // a quarter is 2
    EXPECT_EQ(file.integerForKey(u"ReminderEndOf"_qs), 1);
    EXPECT_TRUE(file.boolForKey(u"Beta"_qs));
    EXPECT_FALSE(file.boolForKey(u"ReminderActive"_qs));
    general->reminderActive()->click();
    EXPECT_TRUE(general->reminderEndOf()->isEnabled());
}

TEST_F(AppSettings, TheOcrPaneWritesTheLanguageAndTheRecognitionOptions)
{
    auto window = makeWindow(false);
    auto* ocr = qobject_cast<OcrScreen*>(window->pane(u"ocr"_qs));
    ASSERT_TRUE(ocr);
    EXPECT_EQ(ocr->languages(), (QStringList{u"de-DE"_qs, u"en-US"_qs})); // the recogniser's order
    EXPECT_EQ(ocr->language()->currentData().toString(), u"en-US");
    EXPECT_TRUE(ocr->guessLanguage()->isChecked());
    EXPECT_TRUE(ocr->bestRecognition()->isChecked());
    EXPECT_FALSE(ocr->languageCorrection()->isChecked());
    emit ocr->language()->activated(0);
    ocr->guessLanguage()->click();
    ocr->bestRecognition()->click();
    ocr->languageCorrection()->click();
    UserDefaults file = written();
    EXPECT_EQ(file.stringForKey(u"VisionLanguage"_qs), u"de-DE");
    EXPECT_FALSE(file.boolForKey(u"VisionGuessLanguage"_qs));
    EXPECT_FALSE(file.boolForKey(u"VisionBest"_qs));
    EXPECT_TRUE(file.boolForKey(u"VisionLangCorrection"_qs));
    // A stored language that is not offered selects nothing and stays stored.
    store->setValue(u"VisionLanguage"_qs, u"fr-FR"_qs);
    ocr->refresh();
    EXPECT_EQ(ocr->language()->currentIndex(), -1);
    EXPECT_EQ(store->stringForKey(u"VisionLanguage"_qs), u"fr-FR");
}

TEST_F(AppSettings, TheDebugPaneWritesTheLogFilterAndTheSyncSwitches)
{
    auto window = makeWindow(true);
    auto* debug = qobject_cast<DebugScreen*>(window->pane(u"debug"_qs));
    ASSERT_TRUE(debug);
    for (const char* typed : {"zeta", " Alpha ", "beta", "beta"}) {
        QTest::keyClicks(debug->logFilter()->entryField(), QString::fromLatin1(typed));
        QTest::keyClick(debug->logFilter()->entryField(), Qt::Key_Return);
    }
    EXPECT_EQ(debug->logFilter()->entryField()->text(), u"beta"); // already there: stays typed
    EXPECT_EQ(debug->logFilter()->chipTexts(), (QStringList{u"Alpha"_qs, u"beta"_qs, u"zeta"_qs}));
    debug->noTimer()->click();
    debug->noFileChanges()->click();
    debug->noWindowActive()->click();
    UserDefaults file = written();
    EXPECT_EQ(file.stringForKey(u"LogFilterExcludeStrings"_qs), u"zeta, Alpha, beta");
    EXPECT_TRUE(file.boolForKey(u"SyncIgnoreTimeInterval"_qs));
    EXPECT_TRUE(file.boolForKey(u"SyncIgnoreFileChanges"_qs));
    EXPECT_TRUE(file.boolForKey(u"SyncIgnoreWindowActive"_qs));
    debug->logFilter()->removeToken(u"zeta"_qs);
    EXPECT_EQ(written().stringForKey(u"LogFilterExcludeStrings"_qs), u"Alpha, beta");
}

TEST_F(AppSettings, PicturesOfEveryPane)
{
    Localization::installTable(translationTable("en"));
    store->setValue(u"LogFilterExcludeStrings"_qs, u"#sync, #http, tessdata"_qs);
    auto window = makeWindow(true, [] {});
    window->showWindow();
    const QPalette light = QApplication::palette();
    for (const bool dark : {false, true}) {
        window->setPalette(dark ? darkPalette() : light);
        for (const QString& id : window->paneIdentifiers()) {
            window->selectPane(id);
            window->adjustSize();
            QApplication::processEvents();
            EXPECT_TRUE(window->grab().save(
                screenshotPath(u"app-settings-%1-%2.png"_qs.arg(id, dark ? u"dark"_qs : u"light"_qs))));
        }
    }
    Localization::installTable({});
}

// Each pane's texts show whole in German, the longest texts, also in the window's first size and
// at its smallest, with the default font and with a larger one (as desktops set it): hints wrap,
// the other texts (check boxes, titles) make the pane as wide as they need.
TEST_F(AppSettings, TheTextsShowWholeInGerman)
{
    Localization::installTable(translationTable("de"));
    const QFont font = QApplication::font();
    for (const double enlarged : {1.0, 1.5}) {
        QFont larger = font;
        larger.setPointSizeF(font.pointSizeF() * enlarged);
        QApplication::setFont(larger);
        auto window = makeWindow(false, [] {});
        window->showWindow();
        const QPalette light = QApplication::palette();
        for (const QString& id : window->paneIdentifiers()) {
            // As the user meets it: in the window's first size, and made as small as it goes.
            window->selectPane(id);
            for (const QSize size : {window->size(), QSize(1, 1)}) {
                window->resize(size);
                QApplication::processEvents();
                const std::string where = id.toStdString() + " at " + std::to_string(window->width()) + "x"
                                          + std::to_string(window->height()) + ", font "
                                          + std::to_string(larger.pointSizeF()) + " pt: ";
                for (const QLabel* label : window->findChildren<QLabel*>()) {
                    if (!label->isVisible())
                        continue;
                    if (label->wordWrap()) {
                        EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                            << where << label->text().toStdString();
                    } else {
                        EXPECT_GE(label->width(), label->sizeHint().width()) << where << label->text().toStdString();
                    }
                }
                for (const QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
                    if (button->isVisible() && !button->text().isEmpty()) {
                        EXPECT_GE(button->width(), button->sizeHint().width()) << where << button->text().toStdString();
                    }
                }
            }
            if (enlarged > 1)
                continue;
            for (const bool dark : {false, true}) {
                window->setPalette(dark ? darkPalette() : light);
                QApplication::processEvents();
                EXPECT_TRUE(window->grab().save(
                    screenshotPath(u"app-settings-de-%1-%2.png"_qs.arg(id, dark ? u"dark"_qs : u"light"_qs))));
            }
            window->setPalette(light);
        }
    }
    QApplication::setFont(font);
    Localization::installTable({});
}

} // namespace
