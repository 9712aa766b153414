#include "export/ExportColumns.h"

#include "model/DocumentSchema.h"
#include "model/SettingsSchema.h"
#include "model/TaxRate.h"

#include "foundation/Localization.h"

#include <QDateTime>
#include <QHash>

namespace {

struct CatalogueColumn
{
    const char* id;
    const char* title;
    bool hidden;
    bool fixed;
    int col;
    int align;
    bool sum;
    bool wrapped;
};

// Titles are translation keys whose English text is the key itself.
constexpr CatalogueColumn kColumns[] = {
    {"reference", "Reference", true, true, 0, 0, false, false},
    {"date", "Date", false, true, 0, 0, false, false},
    {"paid", "Paid", true, true, 0, 0, false, false},
    {"provider", "Contact", false, false, 3, 0, false, false},
    {"category", "Category", false, false, 3, 0, false, false},
    {"tags", "Tags", false, false, 3, 0, false, false},
    {"title", "Title", true, false, 3, 0, false, false},
    {"filename", "Export File Name", true, false, 3, 0, false, false},
    {"note", "Note", false, false, 3, 0, false, true},
    {"currency", "Currency", true, true, 0, 0, false, false},
    {"tax", "Tax", true, true, 0, 1, true, false},
    {"gross", "Amount", true, true, 0, 1, true, false},
    {"taxNorm", "Tax in %@", false, true, 0, 1, true, false},
    {"netNorm", "Net in %@", false, true, 0, 1, true, false},
    {"amount", "Amount in %@", false, true, 0, 1, true, false},
    {"exchangeRate", "Exchange Rate", true, true, 0, 1, false, false},
    {"exchangeRateDate", "Exchange Rate Date", true, true, 0, 0, false, false},
    {"credit", "Credit & Debit", true, false, 3, 0, false, false},
};

QVariantMap entry(const QString& id, const QString& title, bool hidden, bool fixed, int col, int align, bool sum,
                  bool wrapped)
{
    QVariantMap column{{QStringLiteral("id"), id},         {QStringLiteral("title"), title},
                       {QStringLiteral("hidden"), hidden}, {QStringLiteral("fixed"), fixed},
                       {QStringLiteral("align"), align},   {QStringLiteral("sum"), sum}};
    if (col)
        column.insert(QStringLiteral("col"), col);
    if (wrapped)
        column.insert(QStringLiteral("wrapped"), true);
    return column;
}

QVariant amount(const std::optional<Decimal>& value)
{
    return value ? QVariant::fromValue(*value) : QVariant(QString());
}

QVariant text(const QString& value)
{
    return value.isNull() ? QString() : value;
}

QVariant date(const QDateTime& value)
{
    return value.isValid() ? QVariant(value) : QVariant(QString());
}

} // namespace

QString ExportColumns::taxColumnId(const Decimal& rate)
{
    return QStringLiteral("tax") + rate.toString();
}

namespace {

// The catalogue with its titles in the user's language, or as the English texts they come from.
QVariantList catalogueTitled(const QString& currency, const QList<Decimal>& taxRates, bool localized)
{
    const auto text = [localized](const QString& key) { return localized ? lc(key) : key; };
    QVariantList columns;
    for (const CatalogueColumn& c : kColumns)
        columns.append(entry(QString::fromLatin1(c.id),
                             text(QString::fromLatin1(c.title)).replace(QStringLiteral("%@"), currency), c.hidden,
                             c.fixed, c.col, c.align, c.sum, c.wrapped));
    QList<Decimal> rates = taxRates;
    std::sort(rates.begin(), rates.end());
    for (const Decimal& rate : rates)
        columns.append(entry(
            ExportColumns::taxColumnId(rate),
            text(QStringLiteral("Tax %@%%"))
                .replace(QStringLiteral("%@"), localized ? TaxRate::displayString(rate.toDouble()) : rate.toString())
                .replace(QStringLiteral("%%"), QStringLiteral("%")),
            false, true, 0, 1, true, false));
    return columns;
}

} // namespace

QVariantList ExportColumns::catalogue(const QString& currency, const QList<Decimal>& taxRates)
{
    return catalogueTitled(currency, taxRates, true);
}

QVariantList ExportColumns::merged(const std::optional<QVariantList>& stored, const QString& currency,
                                   const QList<Decimal>& taxRates)
{
    const QVariantList known = catalogue(currency, taxRates);
    if (!stored)
        return known;
    // A title as a column was first given keeps following the user's language; one the user
    // renamed stays as it is.
    QHash<QString, QStringList> givenTitles;
    for (const QVariantList& titled : {known, catalogueTitled(currency, taxRates, false)})
        for (const QVariant& column : titled)
            givenTitles[column.toMap().value(QStringLiteral("id")).toString()]
                << column.toMap().value(QStringLiteral("title")).toString();
    QVariantList result = *stored;
    for (const QVariant& column : known) {
        const QVariantMap fresh = column.toMap();
        const QString id = fresh.value(QStringLiteral("id")).toString();
        auto match = std::find_if(result.begin(), result.end(), [&](const QVariant& kept) {
            return kept.toMap().value(QStringLiteral("id")).toString() == id;
        });
        if (match == result.end()) {
            result.append(fresh);
            continue;
        }
        QVariantMap kept = match->toMap();
        const bool givenTitle = givenTitles.value(id).contains(kept.value(QStringLiteral("title")).toString());
        for (auto it = fresh.constBegin(); it != fresh.constEnd(); ++it) {
            if ((it.key() != u"title" || givenTitle) && it.key() != u"hidden")
                kept.insert(it.key(), it.value());
        }
        *match = kept;
    }
    return result;
}

QVariantList ExportColumns::moved(const QVariantList& columns, qsizetype source, qsizetype to)
{
    if (source < 0 || source >= columns.size() || to < 0 || to > columns.size())
        return columns;
    QVariantList result = columns;
    result.insert(to, columns.at(source));
    result.removeAt(source < to ? source : source + 1);
    return result;
}

QVariantMap ExportColumns::valuesForDocumentSchema(const DocumentSchema& d, bool sign)
{
    const bool receipt = d.zqReadIsReceipt();
    const bool foreign = receipt && !d.isDefaultCurrency();
    QVariantMap row{
        {QStringLiteral("type"), QStringLiteral("row")},
        {QStringLiteral("reference"), text(d.stringValue(QStringLiteral("name")))},
        {QStringLiteral("title"), text(d.title())},
        {QStringLiteral("date"), text(d.dateString())},
        {QStringLiteral("note"), text(d.stringValue(QStringLiteral("notes")))},
        {QStringLiteral("provider"), text(d.zqContactTitle())},
        {QStringLiteral("category"), text(d.zqCategoryTitle())},
        {QStringLiteral("tags"), text(d.zqTagsAsCommaSeparatedString())},
        {QStringLiteral("tax"), amount(sign ? d.signedTax() : d.zqReadTax())},
        {QStringLiteral("gross"), amount(sign ? d.signedGross() : d.zqGross())},
        {QStringLiteral("currency"), text(d.zqReadCurrencyCode())},
        {QStringLiteral("taxNorm"), amount(sign ? d.signedTaxNormalized() : d.taxNormalized())},
        {QStringLiteral("netNorm"), amount(sign ? d.signedNetNormalized() : d.netNormalized())},
        {QStringLiteral("amount"), amount(sign ? d.signedAmountNormalized() : d.amountNormalized())},
        {QStringLiteral("exchangeRate"), foreign ? d.value(QStringLiteral("exchangeRate")) : QVariant(QString())},
        {QStringLiteral("exchangeRateDate"),
         foreign ? date(d.value(QStringLiteral("exchangeRateDate")).toDateTime()) : QVariant(QString())},
        {QStringLiteral("paid"), date(d.zqPaymentDate())},
        {QStringLiteral("filename"), text(d.promisedFileName())},
    };
    if (!receipt)
        row.insert(QStringLiteral("credit"), lc(QStringLiteral("export.doctype.document")));
    else
        row.insert(QStringLiteral("credit"), lc(d.zqIsCredit() ? QStringLiteral("export.doctype.credit")
                                                               : QStringLiteral("export.doctype.debit")));
    const SettingsSchema* settings = SettingsSchema::zqSingleton(d.managedObjectContext());
    for (const Decimal& rate : settings ? settings->zqTaxRatesList() : QList<Decimal>())
        row.insert(taxColumnId(rate), receipt ? amount(d.taxForRate(rate.toDouble(), sign)) : QVariant(QString()));
    return row;
}
