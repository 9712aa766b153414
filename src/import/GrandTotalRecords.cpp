/*
 * Turns one invoice record, a map of loosely typed JSON values, into the nested map that an import
 * takes. importObject() drives the rest: it takes the uid first, then collects dates, tags, tax
 * pairs and the embedded XML through the other functions, which read the record independently and
 * share no state. A value of the wrong type becomes a JSON null, is skipped or leaves its key out;
 * only a missing text uid rejects the whole record. The client name is passed on whatever its
 * type.
 */
#include "import/GrandTotalRecords.h"

#include "foundation/MuraLogger.h"

#include <QRegularExpression>

namespace {

const QString kTag = QStringLiteral("GrandTotal");
const QString kElectronicInvoiceTag = QStringLiteral("e-invoice");

// Tests the stored type, not whether a conversion would work: the number 19 could be turned into
// "19" by toString(), yet it is no text here.
bool isText(const QVariant& value)
{
    return value.typeId() == QMetaType::QString;
}

bool isMap(const QVariant& value)
{
    return value.typeId() == QMetaType::QVariantMap;
}

// The JSON null of the document JSON form.
QVariant null()
{
    // A valid variant that holds nullptr, so a key can stay in the object with an explicit null; a
    // default-constructed QVariant would be invalid instead.
    return QVariant::fromValue(nullptr);
}

QVariant textOrNull(const QVariant& value)
{
    return isText(value) ? value : null();
}

QVariant dateOrNull(const QVariant& value)
{
    const auto date = GrandTotalRecords::grandTotalDate(value);
    return date ? QVariant(*date) : null();
}

} // namespace

std::optional<QDateTime> GrandTotalRecords::grandTotalDate(const QVariant& value)
{
    if (value.typeId() == QMetaType::QDateTime) {
        // The type alone is not enough, since a QDateTime can be stored and still be invalid.
        const QDateTime date = value.toDateTime();
        return date.isValid() ? std::optional(date) : std::nullopt;
    }
    if (!isText(value))
        return std::nullopt;
    // Only the internet date-time form: a plain date or a local time is no date of the record.
    static const QRegularExpression form(QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(Z|[+-]\d{2}:\d{2})$)"));
    const QString text = value.toString();
    // The pattern checks the shape only: fractional seconds fail here, while 2024-13-01T09:30:00Z
    // passes and is stopped by the validity check after parsing.
    if (!form.match(text).hasMatch())
        return std::nullopt;
    const QDateTime date = QDateTime::fromString(text, Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    // Texts end up in UTC whatever their offset: 2024-03-01T09:30:00+01:00 becomes 08:30:00 UTC. A
    // value that already was a QDateTime has been returned above with its own time zone.
    return date.toUTC();
}

std::optional<QByteArray> GrandTotalRecords::electronicInvoice(const QVariantMap& record)
{
    const QVariant invoices = record.value(QStringLiteral("einvoices"));
    if (!isMap(invoices))
        return std::nullopt;
    const QVariant files = invoices.toMap().value(QStringLiteral("files"));
    if (files.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    const QVariantList list = files.toList();
    // Looks at the first entry alone; when that one has no usable content, later entries are not
    // tried.
    if (list.isEmpty() || !isMap(list.first()))
        return std::nullopt;
    const QVariant content = list.first().toMap().value(QStringLiteral("content"));
    if (!isText(content) || content.toString().isEmpty())
        return std::nullopt;
    return content.toString().toUtf8();
}

QStringList GrandTotalRecords::tags(const QVariantMap& record)
{
    QStringList tags{kTag};
    const QVariant fields = record.value(QStringLiteral("customFields"));
    const QVariant names = isMap(fields) ? fields.toMap().value(QStringLiteral("tags")) : QVariant();
    if (isText(names)) {
        const QString text = names.toString();
        int taken = 0;
        int left = 0;
        // The parts are views into the local text, which therefore has to outlive the loop. Blank
        // parts are skipped and do not count towards the limit: "a, ,b" gives "a" and "b".
        for (const QStringView part : QStringView(text).trimmed().tokenize(QLatin1Char(','))) {
            const QStringView name = part.trimmed();
            if (name.isEmpty())
                continue;
            // Counting goes on past the limit so that the warning can give the total: 103 names
            // give 100 taken and 3 left, reported as 103. Repeated names are kept and each one
            // counts.
            if (taken < kMaxTags) {
                tags.append(name.toString());
                ++taken;
            } else {
                ++left;
            }
        }
        if (left > 0)
            MuraLogger::warning(QStringLiteral("#import GrandTotal record brings %1 tags; the first %2 are taken")
                                    .arg(taken + left)
                                    .arg(kMaxTags));
    }
    // Added after the cap and outside its count, so the list holds at most 102 entries: the fixed
    // tag, 100 names and this one.
    if (electronicInvoice(record))
        tags.append(kElectronicInvoiceTag);
    return tags;
}

QVariantList GrandTotalRecords::taxPairs(const QVariantMap& record)
{
    QVariantList pairs;
    const QVariant taxes = record.value(QStringLiteral("taxes"));
    if (taxes.typeId() != QMetaType::QVariantList)
        return pairs;
    for (const QVariant& entry : taxes.toList()) {
        if (!isMap(entry))
            continue;
        const QVariantMap tax = entry.toMap();
        const QVariant rate = tax.value(QStringLiteral("rateAsString"));
        const QVariant amount = tax.value(QStringLiteral("taxAsString"));
        // The explicit QVariant keeps the pair together as one element. Appending a bare
        // QVariantList would pick the overload that joins lists, and "19" with "3.80" would become
        // two separate entries.
        if (isText(rate) && isText(amount))
            pairs.append(QVariant(QVariantList{rate, amount}));
    }
    return pairs;
}

std::optional<QVariantMap> GrandTotalRecords::importObject(const QVariantMap& record, bool showAllDuplicates)
{
    const QVariant uid = record.value(QStringLiteral("uid"));
    if (!isText(uid))
        return std::nullopt;

    QVariantList tagList;
    for (const QString& tag : tags(record))
        tagList.append(tag);
    // The presence of the key decides, not its value: a record whose "notes" is null gets null
    // notes, even when it has a description.
    const QVariant notes = record.contains(QStringLiteral("notes")) ? record.value(QStringLiteral("notes"))
                                                                    : record.value(QStringLiteral("description"));
    QVariantMap object{
        {QStringLiteral("onDuplicateFlag"), showAllDuplicates},
        {QStringLiteral("onDuplicateUnarchive"), true},
        // A second import refreshes what the invoicing program may have changed, and nothing the
        // user set in the library.
        {QStringLiteral("onDuplicateIncludeKeys"),
         QVariantList{QStringLiteral("date"), QStringLiteral("datePayment"), QStringLiteral("amountsOriginal")}},
        {QStringLiteral("id"), uid},
        {QStringLiteral("date"), dateOrNull(record.value(QStringLiteral("dateSent")))},
        {QStringLiteral("datePayment"), dateOrNull(record.value(QStringLiteral("datePaid")))},
        {QStringLiteral("title"), textOrNull(record.value(QStringLiteral("name")))},
        {QStringLiteral("notes"), textOrNull(notes)},
        {QStringLiteral("amountsOriginal"),
         QVariantMap{{QStringLiteral("gross"), textOrNull(record.value(QStringLiteral("grossAsString")))},
                     {QStringLiteral("currency"), textOrNull(record.value(QStringLiteral("currency")))},
                     {QStringLiteral("taxDetails"), taxPairs(record)}}},
        {QStringLiteral("isConfirmed"), true},
        {QStringLiteral("isCredit"), true},
        {QStringLiteral("tags"), tagList},
        {QStringLiteral("contact"),
         record.contains(QStringLiteral("clientName")) ? record.value(QStringLiteral("clientName")) : null()},
    };
    // Without an electronic invoice the key is left out altogether, unlike the fields above, which
    // are set to null. The same holds for "asset" below, and the two do not depend on each other.
    if (const auto xml = electronicInvoice(record))
        object.insert(QStringLiteral("assetOriginal"),
                      QVariantMap{{QStringLiteral("data"), *xml},
                                  {QStringLiteral("name"), QStringLiteral("grandtotal.xml")},
                                  {QStringLiteral("mime"), QStringLiteral("application/xml")}});
    const QVariant url = record.value(QStringLiteral("url"));
    if (isText(url))
        object.insert(QStringLiteral("asset"),
                      QVariantMap{{QStringLiteral("url"), url},
                                  {QStringLiteral("name"), QStringLiteral("grandtotal.pdf")},
                                  {QStringLiteral("mime"), QStringLiteral("application/pdf")}});
    return object;
}
