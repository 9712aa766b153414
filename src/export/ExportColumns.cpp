#include "export/ExportColumns.h"

#include "model/DocumentSchema.h"
#include "model/SettingsSchema.h"
#include "model/TaxRate.h"

#include "foundation/DecimalUtils.h"
#include "foundation/Localization.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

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

QVariantMap taxColumn(const Decimal& rate, bool localized)
{
    QString title = localized ? lc(QStringLiteral("Tax %@%%")) : QStringLiteral("Tax %@%%");
    return entry(
        ExportColumns::taxColumnId(rate),
        title.replace(QStringLiteral("%@"), localized ? TaxRate::displayString(rate.toDouble()) : rate.toString())
            .replace(QStringLiteral("%%"), QStringLiteral("%")),
        false, true, 0, 1, true, false);
}

// An amount as it leaves the program: rounded to its currency's smallest unit.
QVariant amount(const std::optional<Decimal>& value, const QString& currency)
{
    if (!value || value->isNaN())
        return QString();
    return QVariant::fromValue(mura::roundedToCurrency(*value, currency));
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

QVariantList ExportColumns::withTaxRatesOf(const QVariantList& columns, const QList<DocumentSchema*>& documents)
{
    QSet<QString> known;
    for (const QVariant& column : columns)
        known.insert(column.toMap().value(QStringLiteral("id")).toString());
    QList<Decimal> missing;
    for (const DocumentSchema* document : documents)
        for (const Decimal& rate : document->zqTaxDetailRates())
            if (!known.contains(taxColumnId(rate)) && !missing.contains(rate))
                missing << rate;
    std::sort(missing.begin(), missing.end());
    QVariantList result = columns;
    for (const Decimal& rate : std::as_const(missing))
        result.append(taxColumn(rate, true));
    return result;
}

bool ExportColumns::isInDocumentCurrency(const QString& id)
{
    return id == u"gross" || id == u"tax" || (id.size() > 3 && id.startsWith(u"tax") && id[3].isDigit());
}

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
        columns.append(taxColumn(rate, localized));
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

QList<Decimal> ExportColumns::libraryTaxRates(const DocumentSchema& document)
{
    const SettingsSchema* settings = SettingsSchema::zqSingleton(document.managedObjectContext());
    return settings ? settings->zqTaxRatesList() : QList<Decimal>();
}

QVariantMap ExportColumns::valuesForDocumentSchema(const DocumentSchema& d, bool sign)
{
    return valuesForDocumentSchema(d, sign, libraryTaxRates(d));
}

QVariantMap ExportColumns::valuesForDocumentSchema(const DocumentSchema& d, bool sign,
                                                   const QList<Decimal>& libraryRates)
{
    const bool receipt = d.zqReadIsReceipt();
    const bool foreign = receipt && !d.isDefaultCurrency();
    const QString own = d.zqReadCurrencyCode();
    const QString library = d.defaultCurrencyCode();
    QVariantMap row{
        {QStringLiteral("type"), QStringLiteral("row")},
        {QStringLiteral("reference"), text(d.stringValue(QStringLiteral("name")))},
        {QStringLiteral("title"), text(d.title())},
        {QStringLiteral("date"), text(d.dateString())},
        {QStringLiteral("note"), text(d.stringValue(QStringLiteral("notes")))},
        {QStringLiteral("provider"), text(d.zqContactTitle())},
        {QStringLiteral("category"), text(d.zqCategoryTitle())},
        {QStringLiteral("tags"), text(d.zqTagsAsCommaSeparatedString())},
        // A plain document has no amounts, signed or not.
        {QStringLiteral("tax"), amount(!receipt ? std::nullopt
                                       : sign   ? d.signedTax()
                                                : d.zqReadTax(),
                                       own)},
        {QStringLiteral("gross"), amount(!receipt ? std::nullopt
                                         : sign   ? d.signedGross()
                                                  : d.zqGross(),
                                         own)},
        {QStringLiteral("currency"), text(own)},
        {QStringLiteral("taxNorm"), amount(sign ? d.signedTaxNormalized() : d.taxNormalized(), library)},
        {QStringLiteral("netNorm"), amount(sign ? d.signedNetNormalized() : d.netNormalized(), library)},
        {QStringLiteral("amount"), amount(sign ? d.signedAmountNormalized() : d.amountNormalized(), library)},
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
    // The library's rates and the document's own: a rate taken off the library's list still has
    // its tax on the documents that carry it.
    QList<Decimal> rates = libraryRates;
    for (const Decimal& rate : d.zqTaxDetailRates())
        if (!rates.contains(rate))
            rates << rate;
    for (const Decimal& rate : std::as_const(rates))
        row.insert(taxColumnId(rate), receipt ? amount(d.taxForRate(rate.toDouble(), sign), own) : QVariant(QString()));
    return row;
}
