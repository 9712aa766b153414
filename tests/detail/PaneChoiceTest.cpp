/*
 * Checks which panes a document gets and in what order. The lists are compared whole, so a pane in
 * the wrong place fails just like a missing one. The choice itself is tested on plain settings
 * values without a library; a second test reads such values from the library's settings object.
 */
#include "detail/PaneChoice.h"
#include "model/ModelFixture.h"
#include "model/SettingsSchema.h"

using namespace modeltest;

namespace {

TEST(PaneChoice, FixedPanesSettingsAndReceipts)
{
    const PaneChoice::Settings none;
    EXPECT_EQ(PaneChoice::names(none, false, false), QStringList({u"QYInfoInOutDoc"_qs, u"QYInfoDate"_qs}));
    // With all settings off, the receipt flag still brings the gross pane, and the last flag adds
    // the ID and debug panes.
    EXPECT_EQ(PaneChoice::names(none, true, true), QStringList({u"QYInfoInOutDoc"_qs, u"QYInfoID"_qs, u"QYInfoDate"_qs,
                                                                u"QYInfoGross"_qs, u"QYInfoDebug"_qs}));
    PaneChoice::Settings all;
    all.showReference = all.showTitle = all.showTax = all.showContact = all.showCategory = all.showTag = all.showNotes =
        all.showPayment = all.showBank = true;
    EXPECT_EQ(PaneChoice::names(all, true, false),
              QStringList({u"QYInfoInOutDoc"_qs, u"QYInfoReference"_qs, u"QYInfoTitle"_qs, u"QYInfoDate"_qs,
                           u"QYInfoGross"_qs, u"QYInfoTaxValues"_qs, u"QYInfoContact"_qs, u"QYInfoCategory"_qs,
                           u"QYInfoTags"_qs, u"QYInfoNotes"_qs, u"QYInfoPayment"_qs, u"QYInfoBank"_qs}));
    // A plain document gets no money panes, whatever the settings say.
    const QStringList document = PaneChoice::names(all, false, false);
    // The settings for tax, payment and bank are on here, so only the receipt flag can keep those
    // panes out.
    for (const char16_t* money : {u"QYInfoGross", u"QYInfoTaxValues", u"QYInfoPayment", u"QYInfoBank"})
        EXPECT_FALSE(document.contains(QString::fromUtf16(money)));
}

// A suite of its own, because GoogleTest does not let TEST and TEST_F share a suite name.
class PaneChoiceSettings : public ModelTest
{
};

TEST_F(PaneChoiceSettings, ReadFromTheLibrarySettings)
{
    SettingsSchema* settings = SettingsSchema::zqSingleton(moc.get());
    ASSERT_TRUE(settings);
    // One on and one off, so a reader that returned the same value for both would fail.
    settings->setValue(u"sShowTax"_qs, true);
    settings->setValue(u"sShowBank"_qs, false);
    const PaneChoice::Settings read = PaneChoice::Settings::from(*settings);
    EXPECT_TRUE(read.showTax);
    EXPECT_FALSE(read.showBank);
}

} // namespace
