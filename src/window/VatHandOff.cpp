#include "window/VatHandOff.h"

#include "model/DocumentSchema.h"
#include "model/TaxDetail.h"
#include "model/TaxRate.h"

#include "foundation/DecimalUtils.h"
#include "foundation/MuraLogger.h"

#include <QDir>
#include <QMimeDatabase>
#include <QSaveFile>
#include <QUuid>

#include <plist/plist.h>

#include <memory>

namespace {

// The net amount that carries `tax` at `rate` percent, rounded down to whole units.
Decimal wholeNetFromTax(const Decimal& tax, int rate)
{
    return (tax * Decimal(100) / Decimal(rate)).rounded(0, Decimal::RoundingMode::Down);
}

plist_t plistOf(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool: return plist_new_bool(value.toBool() ? 1 : 0);
    case QMetaType::QVariantMap: {
        plist_t dict = plist_new_dict();
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            plist_dict_set_item(dict, it.key().toUtf8().constData(), plistOf(it.value()));
        return dict;
    }
    default: return plist_new_string(value.toString().toUtf8().constData());
    }
}

} // namespace

VatHandOff::Document VatHandOff::Document::of(const DocumentSchema& document, bool paymentDateSignificant)
{
    Document d;
    d.credit = document.zqReadIsCredit().value_or(false);
    d.significantDate = document.significantDate(paymentDateSignificant);
    // Each document's figures as it shows them, to the cent: the form's sums are sums of those.
    const auto cents = [](const std::optional<Decimal>& value) -> std::optional<Decimal> {
        if (!value || value->isNaN())
            return value;
        return mura::twoDigits(*value);
    };
    d.net = cents(document.zqReadNet());
    d.tax = cents(document.zqReadTax());
    if (!document.zqIsDocument())
        for (const TaxDetail& detail : document.zqTaxDetailsList())
            d.taxDetails.insert(zqKeyForTaxRate(detail.percent()), detail.amount());
    return d;
}

QString VatHandOff::period(const QDate& first, const QDate& last)
{
    if (!first.isValid() || !last.isValid() || first.year() != last.year())
        return {};
    if (first.month() == last.month())
        return QString::number(first.month());
    if ((first.month() - 1) / 3 == (last.month() - 1) / 3)
        return QString::number(41 + (first.month() - 1) / 3);
    return {};
}

QString VatHandOff::formatDecimalNumber(const std::optional<Decimal>& value)
{
    if (!value || value->isNaN())
        return QStringLiteral("0,00");
    // To the cent, with both decimals, as the form takes it ("1234,50", "-0,05").
    return mura::fixedPointText(*value, 2).replace(QLatin1Char('.'), QLatin1Char(','));
}

QVariantMap VatHandOff::declaration(const QList<Document>& documents)
{
    QDate first, last;
    for (const Document& d : documents) {
        const QDate day = d.significantDate.date();
        if (!day.isValid())
            continue;
        if (!first.isValid() || day < first)
            first = day;
        if (!last.isValid() || day > last)
            last = day;
    }
    Decimal tax19, tax7, creditNet, creditTax, debitTax;
    bool anyCreditNet = false, anyCreditTax = false;
    for (const Document& d : documents) {
        if (d.credit) {
            tax19 += d.taxDetails.value(QStringLiteral("19"));
            tax7 += d.taxDetails.value(QStringLiteral("7"));
            if (d.net && !d.net->isNaN()) {
                creditNet += *d.net;
                anyCreditNet = true;
            }
            if (d.tax && !d.tax->isNaN()) {
                creditTax += *d.tax;
                anyCreditTax = true;
            }
        } else if (d.tax && !d.tax->isNaN()) {
            debitTax += *d.tax;
        }
    }
    QVariantMap figures;
    Decimal net19, net7;
    if (!tax19.isZero()) {
        net19 = wholeNetFromTax(tax19, 19);
        figures.insert(QStringLiteral("81"), net19.toString());
    }
    if (!tax7.isZero()) {
        net7 = wholeNetFromTax(tax7, 7);
        figures.insert(QStringLiteral("86"), net7.toString());
    }
    if (anyCreditNet && !creditNet.isZero())
        figures.insert(QStringLiteral("35"),
                       (creditNet - net7 - net19).rounded(0, Decimal::RoundingMode::Down).toString());
    if (anyCreditTax && !creditTax.isZero())
        figures.insert(QStringLiteral("36"), formatDecimalNumber(creditTax - tax7 - tax19));
    figures.insert(QStringLiteral("66"), formatDecimalNumber(debitTax));
    return {
        {QStringLiteral("Ersteller"), QStringLiteral("Tabrino")},
        {QStringLiteral("UStVA"),
         QVariantMap{{QStringLiteral("Berichtigung"), false},
                     {QStringLiteral("Kennziffern"), figures},
                     {QStringLiteral("Veranlagungsjahr"), last.isValid() ? QString::number(last.year()) : QString()},
                     {QStringLiteral("Voranmeldungszeitraum"), period(first, last)}}},
    };
}

QByteArray VatHandOff::propertyList(const QVariantMap& declaration)
{
    std::unique_ptr<std::remove_pointer_t<plist_t>, decltype(&plist_free)> root(plistOf(declaration), &plist_free);
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root.get(), &xml, &length);
    const QByteArray bytes(xml, qsizetype(length));
    plist_to_xml_free(xml);
    return bytes;
}

std::optional<QString> VatHandOff::handOff(const QVariantMap& declaration, const QString& folder,
                                           const std::function<bool(const QString& path)>& open)
{
    const QString path =
        QDir(folder).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".steuerimport"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(propertyList(declaration)) < 0 || !file.commit()) {
        MuraLogger::warning(QStringLiteral("#win The VAT declaration could not be written: ") + file.errorString());
        return std::nullopt;
    }
    MuraLogger::debug(QStringLiteral("••• path = ") + path);
    if (open && !open(path))
        MuraLogger::warning(QStringLiteral("#win No program opened the VAT declaration"));
    return path;
}

bool VatHandOff::isTaxProgramInstalled()
{
    const QMimeType type =
        QMimeDatabase().mimeTypeForFile(QStringLiteral("declaration.steuerimport"), QMimeDatabase::MatchExtension);
    return type.isValid() && !type.isDefault();
}
