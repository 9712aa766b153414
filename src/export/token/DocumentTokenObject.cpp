/*
 * Answers template keys from a document: fixed derived names are compared first, and what is left
 * is looked up among the entity's stored attributes. A known key without a value gives an invalid
 * QVariant, while an unknown key gives a failure; token evaluation skips the first and gives up on
 * the second.
 */
#include "export/token/DocumentTokenObject.h"

#include "model/DocumentSchema.h"
#include "model/TagSchema.h"

#include "store/EntityDescription.h"

namespace {

QVariant decimalValue(const std::optional<Decimal>& value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

// An empty title counts as missing, so a token reading it writes nothing.
QVariant textValue(const QString& text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

} // namespace

Result<QVariant, TokenObject::UnknownKey> DocumentTokenObject::valueForKey(const QString& key) const
{
    const DocumentSchema& d = m_document;
    if (key == u"zqCategoryTitle")
        return textValue(d.zqCategoryTitle());
    if (key == u"zqContactTitle")
        return textValue(d.zqContactTitle());
    if (key == u"zqPaymentDate") {
        const QDateTime date = d.zqPaymentDate();
        return date.isValid() ? QVariant(date) : QVariant();
    }
    if (key == u"zqTags") {
        QVariantList tags;
        // Each tag becomes a map with the same "title" entry that QYToken::sample() uses, so tag
        // tokens read documents and the sample alike.
        for (const TagSchema* tag : d.zqTags())
            tags.append(QVariantMap{{QStringLiteral("title"), tag->title()}});
        return QVariant(tags);
    }
    if (key == u"zqGross")
        return decimalValue(d.zqGross());
    if (key == u"amountNormalized")
        return decimalValue(d.amountNormalized());
    if (key == u"zqReadNet")
        return decimalValue(d.zqReadNet());
    if (key == u"netNormalized")
        return decimalValue(d.netNormalized());
    if (key == u"zqReadTax")
        return decimalValue(d.zqReadTax());
    if (key == u"taxNormalized")
        return decimalValue(d.taxNormalized());
    // Checked before value() so that a mistyped key is reported instead of passing for an empty
    // attribute.
    if (!d.entity().attribute(key))
        return Failure{UnknownKey{key}};
    return d.value(key);
}
