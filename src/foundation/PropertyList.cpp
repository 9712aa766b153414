/*
 * Turns the bytes of a property list into nested QVariants. Bytes without the binary signature go
 * straight to the XML parser; binary ones are measured against the limits, decoded by libplist
 * into a node tree, and that tree is copied recursively into maps, lists and plain values. The
 * copy owns its data, so the tree can be freed on return. One value that cannot be converted fails
 * the whole list instead of leaving a gap in it.
 */
#include "foundation/PropertyList.h"

#include "foundation/BinaryPropertyListBounds.h"
#include "foundation/PlistItems.h"

#include <QDateTime>
#include <QTimeZone>

#include <plist/plist.h>

#include <memory>
#include <optional>

namespace {

// Bounds the recursion of convert(). The root has depth 0, so a value inside 32 containers is
// still read and one inside 33 is refused.
constexpr int kMaxDepth = 32;

// Dates of property lists count from 2001-01-01 00:00 UTC.
const QDateTime kReferenceDate(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());

using PlistPtr = std::unique_ptr<std::remove_pointer_t<plist_t>, decltype(&plist_free)>;

std::optional<QVariant> convert(plist_t node, int depth)
{
    if (!node || depth > kMaxDepth)
        return std::nullopt;
    switch (plist_get_node_type(node)) {
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        for (;;) {
            char* key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, iter, &key, &item);
            // The iterator reports its end by leaving the item null.
            if (!item) {
                free(key);
                break;
            }
            // The library hands over a copy of the key, which can be freed once the QString holds
            // its own.
            const QString name = QString::fromUtf8(key);
            free(key);
            auto value = convert(item, depth + 1);
            if (!value) {
                // The iterator is a plain allocation, so the early return has to release it as
                // well.
                free(iter);
                return std::nullopt;
            }
            map.insert(name, *value);
        }
        free(iter);
        return map;
    }
    case PLIST_ARRAY: {
        QVariantList list;
        list.reserve(qsizetype(plist_array_get_size(node)));
        const bool whole = forEachPlistItem(node, [&](plist_t item) {
            auto value = convert(item, depth + 1);
            if (value)
                list.append(std::move(*value));
            return value.has_value();
        });
        if (!whole)
            return std::nullopt;
        return list;
    }
    case PLIST_STRING: {
        uint64_t length = 0;
        const char* text = plist_get_string_ptr(node, &length);
        // The length is passed along so that a text containing a zero character is not cut short
        // there.
        return QVariant(QString::fromUtf8(text, qsizetype(length)));
    }
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return QVariant(value != 0);
    }
    case PLIST_UINT: {
        // Binary lists keep negative numbers as their 64-bit two's complement.
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        // The cast keeps the bits: 0xFFFFFFFFFFFFFFFF comes out as -1.
        return QVariant(static_cast<qlonglong>(value));
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return QVariant(value);
    }
    case PLIST_DATE: {
        int32_t seconds = 0;
        int32_t microseconds = 0;
        plist_get_date_val(node, &seconds, &microseconds);
        // Widened before multiplying, since a 32-bit product would overflow after about 25 days.
        // For example 86400 seconds and 500000 microseconds give 2001-01-02 00:00:00.500 UTC;
        // fractions of a millisecond are dropped.
        return QVariant(kReferenceDate.addMSecs(qint64(seconds) * 1000 + microseconds / 1000));
    }
    case PLIST_DATA: {
        uint64_t length = 0;
        const char* data = plist_get_data_ptr(node, &length);
        return QVariant(QByteArray(data, qsizetype(length)));
    }
    // Node types without a case of their own, such as UIDs, fail the whole list.
    default: return std::nullopt;
    }
}

} // namespace

PropertyListResult<QVariant> PropertyList::parse(const QByteArray& bytes)
{
    // Applies to both forms, and keeps the size within the 32 bits that the binary parser takes
    // below.
    if (bytes.size() > kMaxBytes)
        return Failure{PropertyListError{QStringLiteral("larger than %1 bytes").arg(kMaxBytes)}};
    if (!bytes.startsWith("bplist00"))
        return XmlPropertyList::parse(bytes);
    // Measured before the parser sees it: the parser expands shared references in full.
    if (const auto bounded = BinaryPropertyListBounds::check(bytes, {kMaxNodes, kMaxDepth, kMaxBytes}); !bounded)
        return Failure{PropertyListError{QStringLiteral("a binary property list with ") + bounded.error().reason}};
    plist_t parsed = nullptr;
    plist_from_bin(bytes.constData(), static_cast<uint32_t>(bytes.size()), &parsed);
    const PlistPtr root(parsed, &plist_free);
    // The parser's return code is not looked at: a root still null is what tells that decoding
    // failed.
    if (!root)
        return Failure{PropertyListError{QStringLiteral("not a binary property list")}};
    auto value = convert(root.get(), 0);
    if (!value)
        return Failure{
            PropertyListError{QStringLiteral("a binary property list nested too deeply or with an unknown value")}};
    return std::move(*value);
}
