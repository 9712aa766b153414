/*
 * Translates record class and attribute names to the names used in change records, and back. The
 * pair tables are loaded into string mappers when the shared instance is first built, and a name
 * the mappers don't know comes back unchanged. Reading has its own table, and a small filter
 * derived from it lets most lookups of received keys end early. The two name tests at the end
 * expect attribute names that have already been translated.
 */
#include "sync/SyncNameMaps.h"

#include <array>

namespace {

// Returned by value, so the read table can add its extra pair to a copy without changing what is
// written.
SyncNamePairs writePairs()
{
    return {
        {QStringLiteral("archived"), QStringLiteral("hide")},
        {QStringLiteral("urlString"), QStringLiteral("url")},
        {QStringLiteral("currencyCode"), QStringLiteral("currency")},
        {QStringLiteral("dateCreated"), QStringLiteral("created")},
        {QStringLiteral("dateUpdated"), QStringLiteral("updated")},
        {QStringLiteral("deleted_"), QStringLiteral("_deleted")},
        {QStringLiteral("tagsJson"), QStringLiteral("tags")},
        {QStringLiteral("taxDetailsJson"), QStringLiteral("taxDetails")},
        {QStringLiteral("sTaxRatesJson"), QStringLiteral("sTaxRates")},
    };
}

template <std::size_t N>
bool contains(const std::array<QStringView, N>& names, QStringView name)
{
    for (const QStringView candidate : names)
        if (candidate == name)
            return true;
    return false;
}

} // namespace

const SyncNamePairs& SyncNameMaps::kindPairs()
{
    static const SyncNamePairs pairs = {
        {QStringLiteral("CategorySchema"), QStringLiteral("category")},
        {QStringLiteral("DocumentSchema"), QStringLiteral("doc")},
        {QStringLiteral("DocumentTypeSchema"), QStringLiteral("doctype")},
        {QStringLiteral("ContactSchema"), QStringLiteral("contact")},
        {QStringLiteral("SourceSchema"), QStringLiteral("source")},
        {QStringLiteral("LocalSchema"), QStringLiteral("local")},
        {QStringLiteral("TagSchema"), QStringLiteral("tag")},
        {QStringLiteral("SettingsSchema"), QStringLiteral("settings")},
    };
    return pairs;
}

const SyncNamePairs& SyncNameMaps::fieldWritePairs()
{
    static const SyncNamePairs pairs = writePairs();
    return pairs;
}

const SyncNamePairs& SyncNameMaps::fieldReadPairs()
{
    static const SyncNamePairs pairs = [] {
        SyncNamePairs result = writePairs();
        // Received "ibanString" becomes iban, and so does a received "iban", which has no pair and
        // passes unchanged. The write table lacks this pair, so iban is written under its own
        // name.
        result.insert(1, {QStringLiteral("iban"), QStringLiteral("ibanString")});
        return result;
    }();
    return pairs;
}

const SyncNameMaps& SyncNameMaps::shared()
{
    static const SyncNameMaps maps;
    return maps;
}

// The filter is built from m_fieldRead, so the mappers must be filled before the body runs.
SyncNameMaps::SyncNameMaps() : m_kind(kindPairs()), m_fieldRead(fieldReadPairs()), m_fieldWrite(fieldWritePairs())
{
    for (const QString& key : m_fieldRead.extToIntDict().keys()) {
        const char16_t first = key.isEmpty() ? 0 : key.front().unicode();
        // A first character of 128 or more would index past the array, and a shift by 64 or more
        // is undefined for a 64-bit value.
        if (first >= m_readKeyShapes.size() || key.size() >= 64) {
            m_readKeyShapes.fill(~quint64(0)); // a key the filter cannot tell: every key is looked up
            break;
        }
        // "hide" sets bit 4 in the slot of 'h'; "url" and "updated" set bits 3 and 7 in the slot
        // of 'u'.
        m_readKeyShapes[first] |= quint64(1) << key.size();
    }
}

QString SyncNameMaps::typeForEntity(const QString& entityName) const
{
    return m_kind.external(entityName).value_or(entityName);
}

QString SyncNameMaps::entityForType(const QString& type) const
{
    return m_kind.internal(type).value_or(type);
}

QString SyncNameMaps::externalKeyForAttribute(const QString& attribute) const
{
    return m_fieldWrite.external(attribute).value_or(attribute);
}

QString SyncNameMaps::attributeForExternalKey(const QString& key) const
{
    const char16_t first = key.isEmpty() ? 0 : key.front().unicode();
    // A clear bit proves that no pair exists, while a set bit only means one may. "title" returns
    // here, since no paired key starting with 't' has 5 characters; "uid" shares its shape with
    // "url" and goes on to the lookup. Keys outside the filter's range are looked up too.
    if (first < m_readKeyShapes.size() && key.size() < 64 && !(m_readKeyShapes[first] >> key.size() & 1))
        return key;
    return m_fieldRead.internal(key).value_or(key);
}

bool isDecimalKey(QStringView name)
{
    // The size must match the list: a larger one would leave empty entries, which match an empty
    // name.
    static constexpr std::array<QStringView, 11> kNames = {u"gross",   u"amount",     u"tax",         u"net",
                                                           u"price",   u"total",      u"discount",    u"taxAmount",
                                                           u"percent", u"taxPercent", u"exchangeRate"};
    return contains(kNames, name);
}

// The received key "created" fails this test, but its attribute name dateCreated passes.
bool isDayDateKey(QStringView name)
{
    static constexpr std::array<QStringView, 10> kNames = {
        u"date",    u"paymentDate", u"exchangeRateDate", u"importGroupDate", u"dueDate",
        u"endDate", u"startDate",   u"syncDate",         u"dateUpdated",     u"dateCreated"};
    return contains(kNames, name);
}
