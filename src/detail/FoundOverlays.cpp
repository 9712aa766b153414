#include "detail/FoundOverlays.h"

#include "detail/KindColors.h"
#include "detail/QYFoundIBAN.h"
#include "detail/QYFoundIdentifier.h"
#include "foundation/DateUtils.h"
#include "foundation/DecimalUtils.h"
#include "foundation/Localization.h"
#include "foundation/QYAmountTransformer.h"
#include "foundation/QYShortDateTransformer.h"
#include "import/analyze/QYFoundDate.h"
#include "import/analyze/QYFoundNumber.h"
#include "model/AttributeKeys.h"
#include "model/DocumentSchema.h"

#include <QJsonValue>

#include <cmath>

namespace {

std::optional<QRectF> boxOf(const QVariant& value)
{
    if (value.metaType() != QMetaType::fromType<QVariantMap>())
        return std::nullopt;
    const QVariantMap box = value.toMap();
    double parts[4] = {};
    const char16_t* keys[4] = {u"x", u"y", u"w", u"h"};
    for (int i = 0; i < 4; ++i) {
        const QVariant part = box.value(QString::fromUtf16(keys[i]));
        bool ok = false;
        if (part.metaType() == QMetaType::fromType<QString>() || part.metaType() == QMetaType::fromType<bool>())
            return std::nullopt;
        parts[i] = part.toDouble(&ok);
        if (!ok || !std::isfinite(parts[i]))
            return std::nullopt;
    }
    return QRectF(parts[0], parts[1], parts[2], parts[3]);
}

bool isNumber(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double: return true;
    default: return false;
    }
}

// Whole hundredths, the form amounts are compared in.
std::optional<qint64> cents(const std::optional<Decimal>& value)
{
    if (!value || value->isNaN())
        return std::nullopt;
    return (mura::twoDigits(*value) * Decimal(100)).toInt64();
}

} // namespace

QColor OverlayStyle::border() const
{
    return highlighted ? KindColors::withAlpha(color, KindColors::kBorderAlpha) : QColor(Qt::transparent);
}

QColor OverlayStyle::fill(bool pointerInView) const
{
    if (highlighted)
        return KindColors::withAlpha(color, KindColors::kHoverAlpha);
    return pointerInView ? KindColors::withAlpha(color, KindColors::kFaintAlpha) : QColor(Qt::transparent);
}

QList<FoundOverlay> FoundOverlays::fromAnswer(const std::optional<QVariantMap>& answer, qint64 page)
{
    QList<FoundOverlay> result;
    if (!answer || answer->value(QStringLiteral("success")).metaType() != QMetaType::fromType<bool>()
        || !answer->value(QStringLiteral("success")).toBool())
        return result;
    const QVariant info = answer->value(QStringLiteral("info"));
    if (info.metaType() != QMetaType::fromType<QVariantMap>())
        return result;
    const QVariant found = info.toMap().value(QStringLiteral("found"));
    if (found.metaType() != QMetaType::fromType<QVariantList>())
        return result;
    for (const QVariant& item : found.toList()) {
        if (item.metaType() != QMetaType::fromType<QVariantMap>())
            continue;
        const QVariantMap entry = item.toMap();
        const QVariant type = entry.value(QStringLiteral("type"));
        const std::optional<QRectF> box = boxOf(entry.value(QStringLiteral("box")));
        if (type.metaType() != QMetaType::fromType<QString>() || !box)
            continue;
        const QVariant value = entry.value(QStringLiteral("value"));
        FoundOverlay overlay;
        overlay.box = *box;
        std::shared_ptr<QYFoundElement> element;
        const QString kind = type.toString();
        if (kind == u"amount") {
            if (!isNumber(value))
                continue;
            const std::optional<qint64> hundredths = cents(Decimal::fromDouble(value.toDouble()));
            if (!hundredths)
                continue;
            overlay.kind = FoundOverlay::Kind::Amount;
            element = std::make_shared<QYFoundNumber>(*hundredths, 2);
        } else if (kind == u"day") {
            if (!isNumber(value) || value.toDouble() != std::floor(value.toDouble()))
                continue;
            const std::optional<QDateTime> date = mura::dateFromDays(static_cast<qint64>(value.toDouble()));
            if (!date)
                continue;
            overlay.kind = FoundOverlay::Kind::Day;
            element = std::make_shared<QYFoundDate>(*date);
        } else if (kind == u"iban" || kind == u"identifier") {
            if (value.metaType() != QMetaType::fromType<QString>())
                continue;
            if (kind == u"iban") {
                overlay.kind = FoundOverlay::Kind::Iban;
                element = std::make_shared<QYFoundIBAN>(value.toString());
            } else {
                overlay.kind = FoundOverlay::Kind::Identifier;
                element = std::make_shared<QYFoundIdentifier>(value.toString());
            }
        } else {
            continue;
        }
        element->page = page;
        element->bbox = *box;
        overlay.element = std::move(element);
        result.append(overlay);
    }
    return result;
}

OverlayStyle FoundOverlays::style(const FoundOverlay& overlay, const DocumentSchema& document, bool taxMode)
{
    OverlayStyle style;
    const QYFoundElement& element = *overlay.element;
    switch (overlay.kind) {
    case FoundOverlay::Kind::Amount: {
        const Decimal value = static_cast<const QYFoundNumber&>(element).decimalNumber();
        const std::optional<qint64> amount = cents(value);
        const std::optional<Decimal> gross = document.zqGross();
        const bool isGross = gross && !gross->isZero() && cents(gross) == amount;
        bool isKnownTax = cents(document.decimalValue(attr::tax)) == amount;
        for (const TaxDetail& detail : document.zqTaxDetailsList())
            isKnownTax = isKnownTax || cents(detail.amount()) == amount;
        style.color = isGross                 ? KindColors::tabrinoAmountColor()
                      : taxMode || isKnownTax ? KindColors::tabrinoTaxColor()
                                              : KindColors::tabrinoAmountColor();
        style.highlighted = isGross || isKnownTax;
        style.toolTip =
            lc(QStringLiteral("Click to set value '%1'"))
                .arg(ValueTransformer::transformedValue<QYAmountTransformer>(QVariant::fromValue(value)).toString());
        break;
    }
    case FoundOverlay::Kind::Day: {
        const QDateTime date = static_cast<const QYFoundDate&>(element).date;
        const QDateTime own = document.dateValue(attr::date);
        style.color = KindColors::tabrinoDateColor();
        style.highlighted = own.isValid() && mura::days(own) == mura::days(date);
        style.toolTip = lc(QStringLiteral("Click to set date '%1'"))
                            .arg(ValueTransformer::transformedValue<QYShortDateTransformer>(date).toString());
        break;
    }
    case FoundOverlay::Kind::Iban:
        style.color = KindColors::tabrinoIbanColor();
        style.highlighted = document.stringValue(attr::iban) == element.string;
        style.toolTip = lc(QStringLiteral("Click to set IBAN '%1'")).arg(element.string);
        break;
    case FoundOverlay::Kind::Identifier:
        style.color = KindColors::tabrinoIdentColor();
        style.highlighted = document.title() == element.string;
        style.toolTip = lc(QStringLiteral("Click to set title '%1'")).arg(element.string);
        break;
    }
    return style;
}

QRectF FoundOverlays::grownFrame(const QRectF& frame)
{
    return frame.adjusted(-2, -1, 2, 1);
}
