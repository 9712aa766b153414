// Two computers with the same library open: the library's settings travel from one to the other,
// into its record and onto its open settings page; the observed folders stay with their computer.

#include "SettingsFixture.h"

#include "settings/CurrencySettingsView.h"
#include "settings/GeneralSettingsView.h"
#include "settings/ObservedFoldersSettingsView.h"
#include "settings/QYSettingsTrackedFolders.h"
#include "settings/QYTokenSettingsField.h"
#include "settings/TaxRatesSettingsView.h"
#include "settings/TemplateFieldEditor.h"
#include "settings/TemplatesSettingsView.h"

#include "export/token/QYToken.h"

#include "model/AttributeKeys.h"
#include "model/SourceSchema.h"

#include "foundation/UserDefaults.h"

#include <QLineEdit>
#include <QListWidget>

namespace {

using namespace settingstest;

// The program keeps one set of user defaults per process, so the two "computers" of these tests
// differ only in the device id stored there and in the library opened for each. A test calls
// actAs() before it opens, edits or reads on one side, and TearDown() puts the former id back.
class SettingsSync : public SettingsFixture
{
protected:
    // Each computer has its own device id; the test switches between them as it acts on one.
    void actAs(const QString& device) { UserDefaults::standard().setValue(u"did"_qs, device); }
    void TearDown() override
    {
        // This also runs when an ASSERT ended the test early, so the id of a simulated computer
        // does not reach the next test.
        UserDefaults::standard().setValue(u"did"_qs, m_device);
        SettingsFixture::TearDown();
    }
    // Reads on `library` until `done` holds.
    static bool readUntil(QYTabrinoLibrary& library, const std::function<bool()>& done)
    {
        // The condition comes first, so a state already reached costs no sync. Otherwise each
        // round syncs, lets the event loop run and looks again.
        return testsupport::pumpUntil([&] {
            if (done())
                return true;
            library.doSync();
            testsupport::pumpFor(300);
            return done();
        });
    }

private:
    // Read while the fixture is constructed, before a test body can call actAs().
    QString m_device = UserDefaults::standard().stringForKey(u"did"_qs);
};

// B's page is opened before A changes anything, so the page has to follow the change while it is
// open, not merely load the right values at its start.
TEST_F(SettingsSync, ALibrarysSettingsReachTheOtherComputersRecordAndItsOpenPage)
{
    actAs(u"computer-a"_qs);
    auto a = open(computerA);
    ASSERT_TRUE(a);
    actAs(u"computer-b"_qs);
    auto b = open(computerB);
    ASSERT_TRUE(b);
    auto windowB = windowFor(b);
    windowB->doShowLibrarySettings();
    auto* generalB = pageOf(*windowB)->section<GeneralSettingsView>(u"general"_qs);
    auto* templatesB = pageOf(*windowB)->section<TemplatesSettingsView>(u"templates"_qs);
    ASSERT_TRUE(generalB && templatesB);
    // The starting value, without which the later "CHF" would not prove a change.
    EXPECT_EQ(generalB->currency()->shownCode(), u"EUR");

    actAs(u"computer-a"_qs);
    auto windowA = windowFor(a);
    windowA->doShowLibrarySettings();
    auto* generalA = pageOf(*windowA)->section<GeneralSettingsView>(u"general"_qs);
    auto* templatesA = pageOf(*windowA)->section<TemplatesSettingsView>(u"templates"_qs);
    ASSERT_TRUE(generalA && templatesA);
    // The currency is chosen when a library is made; a migration or another computer may change it.
    a->settingsShare()->setValue(attr::sCurrency, u"CHF"_qs);
    // Typed with a decimal comma; B's record is later expected to hold the rate as "8.1".
    generalA->taxRates()->entryField()->setText(u"8,1"_qs);
    ASSERT_TRUE(generalA->taxRates()->addTaxRate());
    // The template mixes plain text with a token, so the token's stored form has to survive the
    // way to B too.
    QYTokenSettingsField* fieldA = templatesA->editors().first()->field();
    fieldA->clear();
    fieldA->insertElements({u"Scan "_qs, QYToken::make(u"QYTokenUID"_qs, u"Unique ID"_qs, u"uid"_qs)});
    const QString templateA = fieldA->storedText();
    ASSERT_EQ(a->settingsShare()->stringValue(attr::sTemplateExport), templateA);
    ASSERT_TRUE(a->moc()->zqSaveAndHandleError());

    actAs(u"computer-b"_qs);
    SettingsSchema* recordB = b->settingsShare();
    // All three values are awaited together, as they need not arrive in the same round.
    ASSERT_TRUE(readUntil(*b, [&] {
        return recordB->stringValue(attr::sCurrency) == u"CHF" && recordB->zqTaxRates().contains(u"8.1"_qs)
               && recordB->stringValue(attr::sTemplateExport) == templateA;
    }));
    // The open page shows them after the read.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return generalB->currency()->shownCode() == u"CHF"; }));
    // One rate was added, so the three chips are that one and two others.
    EXPECT_EQ(generalB->taxRates()->chipTexts().size(), 3);
    EXPECT_EQ(templatesB->editors().first()->field()->storedText(), templateA);

    // The windows with their pages go before the libraries they show are closed.
    windowA.reset();
    windowB.reset();
    b->close();
    a->close();
}

TEST_F(SettingsSync, AnObservedFolderAddedOnOneComputerIsNotObservedByTheOther)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    actAs(u"computer-a"_qs);
    auto a = open(computerA);
    ASSERT_TRUE(a);
    auto sourcesA = QYSources::create();
    sourcesA->setLibrary(a);
    auto windowA = windowFor(a, sourcesA);
    windowA->doShowLibrarySettings();
    auto* foldersA = pageOf(*windowA)->section<ObservedFoldersSettingsView>(u"observedFolders"_qs);
    ASSERT_TRUE(foldersA);
    foldersA->folders()->addFolder(folder.path());
    EXPECT_EQ(foldersA->folders()->list()->count(), 1);
    // The canonical path is compared because a temporary folder may be reached through a symbolic
    // link.
    EXPECT_EQ(sourcesA->getSourceFilePaths(), QStringList{QDir(folder.path()).canonicalPath()});
    const QString uid = foldersA->folders()->listedUids().value(0);

    actAs(u"computer-b"_qs);
    auto b = open(computerB);
    ASSERT_TRUE(b);
    // B must have the folder's record first; otherwise the empty lists below could just mean that
    // nothing had arrived yet.
    ASSERT_TRUE(readUntil(*b, [&] { return BaseSchema::zqGetRecord<SourceSchema>(b->moc().get(), uid) != nullptr; }));
    auto sourcesB = QYSources::create();
    sourcesB->setLibrary(b);
    EXPECT_TRUE(sourcesB->getSourceFilePaths().isEmpty());
    auto windowB = windowFor(b, sourcesB);
    windowB->doShowLibrarySettings();
    auto* foldersB = pageOf(*windowB)->section<ObservedFoldersSettingsView>(u"observedFolders"_qs);
    ASSERT_TRUE(foldersB);
    EXPECT_EQ(foldersB->folders()->list()->count(), 0);

    // Removing it on its own computer ends its observation there.
    actAs(u"computer-a"_qs);
    // doRemoveSource() takes no argument, so the selected row says which folder goes.
    foldersA->folders()->list()->item(0)->setSelected(true);
    foldersA->folders()->doRemoveSource();
    EXPECT_EQ(foldersA->folders()->list()->count(), 0);
    EXPECT_TRUE(sourcesA->getSourceFilePaths().isEmpty());

    windowA.reset();
    windowB.reset();
    sourcesA.reset();
    sourcesB.reset();
    b->close();
    a->close();
}

} // namespace
