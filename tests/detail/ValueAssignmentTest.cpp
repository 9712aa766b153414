#include "detail/ValueAssignment.h"
#include "detail/FoundOverlays.h"
#include "detail/KindColors.h"
#include "detail/QYFoundIBAN.h"
#include "detail/QYFoundIdentifier.h"
#include "foundation/DateUtils.h"
#include "import/analyze/QYFoundDate.h"
#include "import/analyze/QYFoundNumber.h"
#include "model/ModelFixture.h"

using namespace modeltest;

namespace {

using Mode = ValueAssignment::Mode;
using Outcome = ValueAssignment::Outcome;

class ValueAssignmentTest : public ModelTest
{
protected:
    const QList<Decimal> rates = {dec("7"), dec("19")};

    DocumentSchema* receipt(const char* gross, const char* tax = nullptr)
    {
        DocumentSchema* d = newDocument();
        if (gross)
            d->setValue(u"gross"_qs, QVariant::fromValue(dec(gross)));
        if (tax)
            d->setValue(u"tax"_qs, QVariant::fromValue(dec(tax)));
        return d;
    }
    static QYFoundNumber amount(qint64 hundredths) { return QYFoundNumber(hundredths, 2); }
};

TEST_F(ValueAssignmentTest, ModesFromModifiersAndFocus)
{
    EXPECT_FALSE(ValueAssignment::modeFor(Qt::NoModifier, u"-"_qs).tax);
    EXPECT_TRUE(ValueAssignment::modeFor(Qt::AltModifier, u"-"_qs).tax);
    EXPECT_TRUE(ValueAssignment::modeFor(Qt::NoModifier, u"tax"_qs).tax);
    EXPECT_TRUE(ValueAssignment::modeFor(Qt::AltModifier | Qt::ShiftModifier, u"-"_qs).add);
    EXPECT_TRUE(ValueAssignment::modeFor(Qt::AltModifier | Qt::ControlModifier, u"-"_qs).add);
}

TEST_F(ValueAssignmentTest, AmountsSetTheGrossOrTheTax)
{
    DocumentSchema* d = receipt("50");
    EXPECT_EQ(ValueAssignment::assign(*d, amount(11900), Mode{}, rates), Outcome::Gross);
    EXPECT_EQ(d->zqGross(), dec("119"));

    // 19.00 of 119.00 is 19 %: one configured rate holding the amount.
    EXPECT_EQ(ValueAssignment::assign(*d, amount(1900), Mode{true, false}, rates), Outcome::TaxForRate);
    EXPECT_EQ(d->zqTaxDetailsObject(), (QMap<QString, Decimal>{{u"19"_qs, dec("19")}}));

    // Add mode: 7.00 on a tax of 12.00 stores 19.00 and the rate of 19.00.
    DocumentSchema* added = receipt("119", "12");
    EXPECT_EQ(ValueAssignment::assign(*added, amount(700), Mode{true, true}, rates), Outcome::TaxForRate);
    EXPECT_EQ(added->decimalValue(u"tax"_qs), dec("19"));

    // A rate the library does not have: the details go, the total is the amount.
    d->zqSetTaxDetailWithPercent(7, dec("1"));
    EXPECT_EQ(ValueAssignment::assign(*d, amount(1000), Mode{true, false}, rates), Outcome::TaxWithoutRate);
    EXPECT_TRUE(d->zqTaxDetailsObject().isEmpty());
    EXPECT_EQ(d->decimalValue(u"tax"_qs), dec("10"));

    // Without a gross that holds the tax there is no rate and no division.
    for (const char* gross : {static_cast<const char*>(nullptr), "0", "5"}) {
        DocumentSchema* other = receipt(gross);
        EXPECT_EQ(ValueAssignment::assign(*other, amount(1900), Mode{true, false}, rates), Outcome::TaxWithoutRate);
        EXPECT_EQ(other->decimalValue(u"tax"_qs), dec("19"));
    }
}

TEST_F(ValueAssignmentTest, DatesIbansAndTitles)
{
    DocumentSchema* d = receipt("10");
    const QDateTime noon = QDateTime(QDate(2024, 5, 17), QTime(13, 45), Qt::LocalTime);
    EXPECT_EQ(ValueAssignment::assign(*d, QYFoundDate(noon), Mode{}, rates), Outcome::Date);
    EXPECT_EQ(mura::days(d->dateValue(u"date"_qs)), mura::days(noon));
    EXPECT_EQ(d->dateValue(u"date"_qs).toLocalTime().time(), QTime(0, 0));

    EXPECT_EQ(ValueAssignment::assign(*d, QYFoundIBAN(u"DE89 3704 0044 0532 0130 00"_qs), Mode{}, rates),
              Outcome::Iban);
    EXPECT_EQ(d->stringValue(u"iban"_qs), u"DE89 3704 0044 0532 0130 00");
    EXPECT_EQ(ValueAssignment::assign(*d, QYFoundIdentifier(u"Invoice 42"_qs), Mode{}, rates), Outcome::Title);
    EXPECT_EQ(d->title(), u"Invoice 42");
    EXPECT_EQ(ValueAssignment::assign(*d, QYFoundElement(u"VAT"_qs), Mode{}, rates), Outcome::Unchanged);
    EXPECT_EQ(ValueAssignment::assignText(*d, u"AT611904300234573201"_qs), Outcome::Iban);
}

QVariantMap answer(const QVariantList& found)
{
    return {{u"success"_qs, true}, {u"info"_qs, QVariantMap{{u"found"_qs, found}}}};
}

QVariantMap entry(const QString& type, const QVariant& value,
                  const QVariant& box = QVariantMap{{u"x"_qs, 10}, {u"y"_qs, 20}, {u"w"_qs, 30.5}, {u"h"_qs, 8}})
{
    return {{u"type"_qs, type}, {u"value"_qs, value}, {u"box"_qs, box}};
}

TEST_F(ValueAssignmentTest, OverlaysFromTheScriptAnswer)
{
    const QList<FoundOverlay> overlays = FoundOverlays::fromAnswer(
        answer({entry(u"amount"_qs, 119.004), entry(u"day"_qs, 20240517), entry(u"iban"_qs, u"DE89"_qs),
                entry(u"identifier"_qs, u"Invoice 42"_qs),
                // left out: unknown type, wrong value types, a fractional day, a box with text
                entry(u"vat"_qs, u"x"_qs), entry(u"amount"_qs, u"12"_qs), entry(u"day"_qs, 1.5), entry(u"iban"_qs, 12),
                entry(u"amount"_qs, 1, QVariantMap{{u"x"_qs, u"1"_qs}}), QVariant(7)}),
        1);
    ASSERT_EQ(overlays.size(), 4);
    EXPECT_EQ(overlays[0].kind, FoundOverlay::Kind::Amount);
    EXPECT_EQ(overlays[0].box, QRectF(10, 20, 30.5, 8));
    EXPECT_EQ(static_cast<const QYFoundNumber&>(*overlays[0].element).decimalNumber(), dec("119"));
    EXPECT_EQ(overlays[0].element->page, 1);
    EXPECT_EQ(mura::days(static_cast<const QYFoundDate&>(*overlays[1].element).date), 20240517);
    EXPECT_EQ(overlays[3].element->string, u"Invoice 42");

    for (const std::optional<QVariantMap>& bad :
         {std::optional<QVariantMap>(), std::optional(QVariantMap{{u"success"_qs, u"true"_qs}}),
          std::optional(QVariantMap{{u"success"_qs, true}, {u"info"_qs, QVariantList{}}})})
        EXPECT_TRUE(FoundOverlays::fromAnswer(bad, 0).isEmpty());
}

TEST_F(ValueAssignmentTest, OverlayColoursFollowTheDocument)
{
    const QList<FoundOverlay> overlays = FoundOverlays::fromAnswer(
        answer({entry(u"amount"_qs, 119), entry(u"amount"_qs, 19), entry(u"amount"_qs, 5)}), 0);
    ASSERT_EQ(overlays.size(), 3);
    DocumentSchema* d = receipt("119.00", "19");

    OverlayStyle gross = FoundOverlays::style(overlays[0], *d, false);
    EXPECT_EQ(gross.color, KindColors::tabrinoAmountColor());
    EXPECT_TRUE(gross.highlighted);
    OverlayStyle tax = FoundOverlays::style(overlays[1], *d, false);
    EXPECT_EQ(tax.color, KindColors::tabrinoTaxColor());
    EXPECT_TRUE(tax.highlighted);
    OverlayStyle other = FoundOverlays::style(overlays[2], *d, false);
    EXPECT_EQ(other.color, KindColors::tabrinoAmountColor());
    EXPECT_FALSE(other.highlighted);
    EXPECT_EQ(FoundOverlays::style(overlays[2], *d, true).color, KindColors::tabrinoTaxColor());
    EXPECT_EQ(other.fill(false), QColor(Qt::transparent));
    EXPECT_NEAR(other.fill(true).alphaF(), 0.1, 1e-3);
    EXPECT_NEAR(gross.border().alphaF(), 0.75, 1e-3);
    EXPECT_EQ(FoundOverlays::grownFrame(QRectF(10, 10, 20, 5)), QRectF(8, 9, 24, 7));

    // A gross of zero is no gross to match.
    DocumentSchema* zero = receipt("0");
    EXPECT_FALSE(FoundOverlays::style(FoundOverlays::fromAnswer(answer({entry(u"amount"_qs, 0)}), 0)[0], *zero, false)
                     .highlighted);
}

} // namespace
