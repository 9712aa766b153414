/*
 * Checks how values of mixed types become a Decimal, and how the modifier-key queries read the
 * provider registered at the moment. Each test that changes state outside itself, be it the
 * default locale, the log capture or the registered provider, ties the change to an object's
 * lifetime. The key test relies on no provider being registered when it starts.
 */
#include "foundation/DecimalConversion.h"
#include "foundation/ModifierKeys.h"
#include "foundation/ScopedService.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QLocale>

#include <limits>
#include <memory>
#include <optional>

namespace {

Decimal dec(const char* text)
{
    return Decimal::fromString(QString::fromLatin1(text));
}

// Leaves the default locale as it found it.
class LocaleGuard
{
public:
    explicit LocaleGuard(const QLocale& locale) { QLocale::setDefault(locale); }
    ~LocaleGuard() { QLocale::setDefault(m_saved); }

private:
    // A default-constructed QLocale is a copy of the current default. Members are initialized
    // before the constructor body runs, so this holds the old locale by the time setDefault
    // replaces it.
    QLocale m_saved;
};

} // namespace

TEST(DecimalConversion, FromAny)
{
    const LocaleGuard german(QLocale(QLocale::German, QLocale::Germany));
    struct Case
    {
        QVariant value;
        const char* expected; // decimal text
    };
    // 9007199254740993 is 2^53 + 1, which a double would turn into 9007199254740992. The float
    // 0.1f shows the digits of its value widened to double, hence the long tail.
    const Case cases[] = {
        {QStringLiteral("12.50"), "12.5"}, // "." whatever the locale says
        {QStringLiteral("12,50"), "NaN"},
        {QStringLiteral("abc"), "NaN"},
        {QVariant::fromValue(dec("0.30")), "0.3"},
        {3, "3"},
        {true, "1"},
        {false, "0"},
        {qint64(9007199254740993), "9007199254740993"}, // exact, not through double
        {std::numeric_limits<quint64>::max(), "18446744073709551615"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.30000000000000004"}, // the double's value, not a text typed by someone
        {QVariant::fromValue(0.1f), "0.10000000149011612"},
        {-2.5, "-2.5"},
    };
    for (const auto& c : cases) {
        const auto result = zqDecimalNumberFromAny(c.value);
        // Unreadable text still gives a value, namely NaN; an empty result is kept for unsupported
        // types.
        ASSERT_TRUE(result.has_value()) << c.value.typeName();
        EXPECT_EQ(result->toString().toStdString(), c.expected) << c.value.typeName();
    }
}

TEST(DecimalConversion, UnsupportedValuesGiveNothingAndOneWarning)
{
    // This stands before the capture starts, so whatever it logs is not counted below.
    EXPECT_FALSE(zqDecimalNumberFromAny(QVariant()).has_value());

    testsupport::LogCapture capture;
    const QDateTime date(QDate(2024, 3, 5), QTime(12, 0), Qt::UTC);
    EXPECT_FALSE(zqDecimalNumberFromAny(date).has_value());
    const auto entries = capture.entries();
    // Must be an ASSERT, since the next checks index the first entry.
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].level, 2);
    EXPECT_TRUE(entries[0].message.startsWith(
        QStringLiteral("zqDecimalNumberFromAny: Unsupported type QDateTime for value=2024-03-05")))
        << entries[0].message.toStdString();

    // Drops the warning about the date, so that the count of 1 belongs to the list alone.
    capture.clear();
    EXPECT_FALSE(zqDecimalNumberFromAny(QVariantList{1}).has_value());
    EXPECT_EQ(capture.count(QStringLiteral("Unsupported type QVariantList"), 2), 1);
}

TEST(DecimalConversion, OptionalText)
{
    // Missing text and a null string both give NaN, never zero, so an absent amount cannot pass
    // for 0.
    EXPECT_TRUE(decimalFromOptionalString(std::nullopt).isNaN());
    EXPECT_TRUE(decimalFromOptionalString(QString()).isNaN());
    EXPECT_EQ(decimalFromOptionalString(QStringLiteral("-7.25")), dec("-7.25"));
}

namespace {

// Stands in for the event system: an empty current means that no event is being handled.
class FakeEvents : public ModifierKeyProvider
{
public:
    std::optional<Qt::KeyboardModifiers> current;
    std::optional<Qt::KeyboardModifiers> currentEventModifiers() const override { return current; }
};

} // namespace

TEST(ModifierKeys, ReadTheCurrentEventOnly)
{
    EXPECT_FALSE(zqIsShiftKeyDown()); // no provider yet
    auto provider = std::make_shared<FakeEvents>();
    // The local shared pointer keeps the object alive to the end of the test, so this reference
    // stays valid even after the guard is gone.
    FakeEvents& events = *provider;
    auto guard = std::make_unique<ScopedService<ModifierKeyProvider>>(provider);

    // No event being handled (a timer callback): all up.
    EXPECT_FALSE(zqIsShiftKeyDown());
    EXPECT_FALSE(zqIsCommandKeyDown());
    EXPECT_FALSE(zqIsOptionKeyDown());

    events.current = Qt::ShiftModifier | Qt::AltModifier;
    EXPECT_TRUE(zqIsShiftKeyDown());
    EXPECT_FALSE(zqIsCommandKeyDown());
    EXPECT_TRUE(zqIsOptionKeyDown());

    // The command key is read from Qt's ControlModifier and the option key from AltModifier.
    events.current = Qt::ControlModifier;
    EXPECT_FALSE(zqIsShiftKeyDown());
    EXPECT_TRUE(zqIsCommandKeyDown());

    // The fake still holds ControlModifier, so a false answer now shows that the provider is no
    // longer asked.
    guard.reset();
    EXPECT_FALSE(zqIsCommandKeyDown());
}
