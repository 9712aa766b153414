/*
 * Enters the same date text before a library is open, after opening, after changing a setting and
 * after closing, and checks that the parsed date and the currency follow each state.
 */
#include "LibraryFixture.h"

#include "library/LibraryTransformerEnvironment.h"

#include "model/SettingsSchema.h"

#include "foundation/QYShortDateTransformer.h"
#include "foundation/ScopedService.h"

#include <gtest/gtest.h>

using namespace librarytest;

class LibraryTransformerEnvironmentTest : public LibraryFixture
{
};

TEST_F(LibraryTransformerEnvironmentTest, TypedDatesAndCurrencyFollowTheOpenLibrary)
{
    const auto environment = std::make_shared<LibraryTransformerEnvironment>();
    const ScopedService<TransformerEnvironment> registered{environment};
    const QYShortDateTransformer dates;
    // The text is a valid date either way, 3 April with the day first and 4 March with the month
    // first, so the result reveals the order in use.
    const auto typed = [&] { return dates.reverseTransformedValue(QStringLiteral("03/04/2025")).toDateTime().date(); };

    // No library: day first and no currency.
    EXPECT_FALSE(environment->dateFormatMDY());
    EXPECT_EQ(environment->currency(), QString());
    EXPECT_EQ(typed(), QDate(2025, 4, 3));

    auto library = open(computerA);
    ASSERT_TRUE(library);
    // The currency may arrive after open() has returned, so the main loop runs until it does.
    EXPECT_TRUE(testsupport::pumpUntil([&] { return environment->currency() == u"EUR"; }));
    EXPECT_EQ(typed(), QDate(2025, 4, 3));
    library->settingsShare()->setValue(QStringLiteral("sFeatureDateFormatMDY"), true);
    EXPECT_TRUE(environment->dateFormatMDY());
    EXPECT_EQ(typed(), QDate(2025, 3, 4));

    // The setting was still true at this point, so the values below come from having no open
    // library.
    library->close();
    EXPECT_FALSE(environment->dateFormatMDY());
    EXPECT_EQ(environment->currency(), QString());
}
