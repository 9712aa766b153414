#include "foundation/JsonWriter.h"

#include "foundation/Decimal.h"
#include "foundation/VariantNumber.h"
#include "foundation/ZqJSONEncodable.h"

#include <QAssociativeIterable>
#include <QDateTime>
#include <QSequentialIterable>
#include <QTimeZone>
#include <QUrl>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// Appends a JSON string: quotation mark, backslash and control characters escaped ("\n", "\t"...,
// others as \u00XX), everything else written as UTF-8. A lone surrogate becomes U+FFFD.
void appendString(QByteArray& out, QStringView text)
{
    const qsizetype start = out.size();
    out.resize(start + text.size() * 6 + 2); // the worst case: every unit a \u00XX escape
    char* const base = out.data() + start;
    char* p = base;
    *p++ = '"';
    const char16_t* s = text.utf16();
    const char16_t* const end = s + text.size();
    static constexpr char kHex[] = "0123456789abcdef";
    while (s < end) {
        const char16_t c = *s++;
        if (c < 0x80) {
            if (c >= 0x20 && c != u'"' && c != u'\\') {
                *p++ = char(c);
                continue;
            }
            *p++ = '\\';
            switch (c) {
            case u'"': *p++ = '"'; break;
            case u'\\': *p++ = '\\'; break;
            case u'\n': *p++ = 'n'; break;
            case u'\r': *p++ = 'r'; break;
            case u'\t': *p++ = 't'; break;
            case u'\b': *p++ = 'b'; break;
            case u'\f': *p++ = 'f'; break;
            default:
                *p++ = 'u';
                *p++ = '0';
                *p++ = '0';
                *p++ = kHex[c >> 4];
                *p++ = kHex[c & 0xf];
            }
        } else if (c < 0x800) {
            *p++ = char(0xc0 | (c >> 6));
            *p++ = char(0x80 | (c & 0x3f));
        } else if (c >= 0xd800 && c < 0xdc00 && s < end && *s >= 0xdc00 && *s < 0xe000) {
            const char32_t u = 0x10000 + ((char32_t(c) - 0xd800) << 10) + (char32_t(*s++) - 0xdc00);
            *p++ = char(0xf0 | (u >> 18));
            *p++ = char(0x80 | ((u >> 12) & 0x3f));
            *p++ = char(0x80 | ((u >> 6) & 0x3f));
            *p++ = char(0x80 | (u & 0x3f));
        } else {
            const char16_t u = (c >= 0xd800 && c < 0xe000) ? char16_t(0xfffd) : c;
            *p++ = char(0xe0 | (u >> 12));
            *p++ = char(0x80 | ((u >> 6) & 0x3f));
            *p++ = char(0x80 | (u & 0x3f));
        }
    }
    *p++ = '"';
    out.resize(start + (p - base));
}

// For ASCII-only texts (base 64, encoded URLs).
void appendString(QByteArray& out, const QByteArray& ascii)
{
    appendString(out, QString::fromLatin1(ascii));
}

template <typename T>
void appendNumber(QByteArray& out, T value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr - buffer);
}

// Integral values in plain digits, other values in their shortest round-trip form; JSON has no
// not-a-number or infinity. Plain digits are the shortest round-trip digits followed by zeros
// (19.0 as 19, 1766000000.0 as 1766000000, 1e300 as 1 and 300 zeros), never the binary value's
// own tail.
template <typename F>
void appendFloating(QByteArray& out, F value)
{
    if (!std::isfinite(value)) {
        out.append("null", 4);
        return;
    }
    if (value != std::trunc(value)) {
        appendNumber(out, value);
        return;
    }
    if (std::fabs(value) < 0x1p53 && !(value == 0 && std::signbit(value))) { // every such integer is exact
        appendNumber(out, static_cast<long long>(value));
        return;
    }
    char buffer[64]; // [-]d[.ddd]e[+-]xx
    const char* const end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
    const char* const e = std::find(static_cast<const char*>(buffer), end, 'e');
    int exponent = 0;
    std::from_chars(e + 1 + (e[1] == '+'), end, exponent);
    qsizetype digits = 0;
    for (const char* p = buffer; p < e; ++p) {
        if (*p == '.')
            continue;
        out.append(*p);
        if (*p != '-')
            ++digits;
    }
    out.append(std::max<qsizetype>(0, exponent + 1 - digits), '0');
}

// Writes integers of every width, floating-point values and decimals; false for other types.
bool appendNumeric(QByteArray& out, const QVariant& value)
{
    switch (numberKindOf(value)) {
    case NumberKind::None: return false;
    case NumberKind::Signed: appendNumber(out, value.toLongLong()); return true;
    case NumberKind::Unsigned: appendNumber(out, value.toULongLong()); return true;
    case NumberKind::Float: appendFloating(out, value.toFloat()); return true;
    case NumberKind::Double: appendFloating(out, value.toDouble()); return true;
    case NumberKind::Decimal: {
        const Decimal* d = static_cast<const Decimal*>(value.constData());
        if (d->isNaN())
            out.append("null", 4);
        else
            d->appendUtf8(out);
        return true;
    }
    }
    return false;
}

QByteArray urlSafeBase64(const QByteArray& bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

bool isNull(const QVariant& value)
{
    return value.metaType() == QMetaType::fromType<std::nullptr_t>();
}

// Containers of other element types (QList<int>, QMap<QString, QString>...), once the types with
// rules of their own (texts and byte arrays are sequences too) have been taken.
bool isOtherMap(const QVariant& value)
{
    return value.canConvert<QAssociativeIterable>();
}

bool isOtherList(const QVariant& value)
{
    return value.canConvert<QSequentialIterable>();
}

// The printed form of a value no other rule takes.
QString description(const QVariant& value)
{
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss +0000"));
    if (value.canConvert<QString>())
        return value.toString();
    return QString::fromLatin1(value.typeName());
}

// ---- the compact writer -------------------------------------------------------------------------

class CompactWriter
{
public:
    explicit CompactWriter(QByteArray& out) : m_out(out) {}

    void write(const QVariant& value)
    {
        switch (value.typeId()) {
        case QMetaType::UnknownType: m_out.append("null", 4); return;
        case QMetaType::QVariantMap: writeMap(*static_cast<const QVariantMap*>(value.constData())); return;
        case QMetaType::QVariantHash: writeMap(*static_cast<const QVariantHash*>(value.constData())); return;
        case QMetaType::QVariantList: writeList(*static_cast<const QVariantList*>(value.constData())); return;
        case QMetaType::QStringList: writeList(*static_cast<const QStringList*>(value.constData())); return;
        case QMetaType::Bool:
            if (value.toBool())
                m_out.append("true", 4);
            else
                m_out.append("false", 5);
            return;
        case QMetaType::QByteArray: appendString(m_out, urlSafeBase64(value.toByteArray())); return;
        case QMetaType::QUrl: appendString(m_out, value.toUrl().toEncoded()); return;
        case QMetaType::QString: appendString(m_out, *static_cast<const QString*>(value.constData())); return;
        default: break;
        }
        if (appendNumeric(m_out, value))
            return;
        if (const auto dictionary = ZqJSONEncodable::dictionary(value)) {
            writeMap(*dictionary);
            return;
        }
        if (isNull(value)) {
            m_out.append("null", 4);
            return;
        }
        if (isOtherMap(value)) {
            writeMap(value.toMap());
            return;
        }
        if (isOtherList(value)) {
            writeList(value.toList());
            return;
        }
        appendString(m_out, description(value));
    }

private:
    struct Span
    {
        qsizetype begin;
        qsizetype end;
    };

    std::string_view view(const Span& span) const
    {
        return std::string_view(m_out.constData() + span.begin, size_t(span.end - span.begin));
    }

    template <typename Map>
    void writeMap(const Map& map)
    {
        m_out.append('{');
        const qsizetype start = m_out.size();
        if (m_spans.size() <= m_depth)
            m_spans.emplace_back();
        m_spans[m_depth].clear(); // the recursion may grow m_spans: index it, keep no reference
        ++m_depth;
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (it != map.cbegin())
                m_out.append(',');
            const qsizetype begin = m_out.size();
            appendString(m_out, it.key());
            m_out.append(':');
            write(it.value());
            m_spans[m_depth - 1].push_back(Span{begin, m_out.size()});
        }
        --m_depth;
        sortEntries(start, m_spans[m_depth]);
        m_out.append('}');
    }

    // The entries were written in the map's order, joined by commas; most maps (keys without
    // blanks or punctuation) are then already in the order of their text. Otherwise they are
    // sorted and written again. Byte order of UTF-8 is code point order.
    void sortEntries(qsizetype start, std::vector<Span>& spans)
    {
        bool sorted = true;
        for (size_t i = 1; i < spans.size() && sorted; ++i)
            sorted = view(spans[i - 1]) < view(spans[i]);
        if (sorted)
            return;
        std::sort(spans.begin(), spans.end(), [this](const Span& a, const Span& b) { return view(a) < view(b); });
        m_scratch.clear();
        m_scratch.reserve(m_out.size() - start + qsizetype(spans.size()));
        for (size_t i = 0; i < spans.size(); ++i) {
            if (i > 0)
                m_scratch.append(',');
            m_scratch.append(m_out.constData() + spans[i].begin, spans[i].end - spans[i].begin);
        }
        m_out.resize(start);
        m_out.append(m_scratch);
    }

    void writeList(const QVariantList& list)
    {
        m_out.append('[');
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (i > 0)
                m_out.append(',');
            write(list[i]);
        }
        m_out.append(']');
    }

    void writeList(const QStringList& list)
    {
        m_out.append('[');
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (i > 0)
                m_out.append(',');
            appendString(m_out, list[i]);
        }
        m_out.append(']');
    }

    QByteArray& m_out;
    std::vector<std::vector<Span>> m_spans; // one list of entries per nesting level, reused
    size_t m_depth = 0;
    QByteArray m_scratch;
};

// ---- the strict serialiser ----------------------------------------------------------------------

bool codePointLess(const QString& a, const QString& b)
{
    // UTF-16 order differs from code point order only where surrogates meet U+E000..U+FFFF.
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x == y)
            continue;
        auto rank = [](char16_t c) {
            return c >= 0xd800 && c < 0xe000 ? char32_t(c) + 0x2000 : c >= 0xe000 ? char32_t(c) - 0x800 : char32_t(c);
        };
        return rank(x) < rank(y);
    }
    return a.size() < b.size();
}

class StrictWriter
{
public:
    StrictWriter(QByteArray& out, bool pretty) : m_out(out), m_pretty(pretty) {}

    bool writeTop(const QVariant& value)
    {
        switch (value.typeId()) {
        case QMetaType::QVariantMap:
        case QMetaType::QVariantHash:
        case QMetaType::QVariantList:
        case QMetaType::QStringList: return write(value, 0);
        default: return false;
        }
    }

private:
    bool write(const QVariant& value, int level)
    {
        switch (value.typeId()) {
        case QMetaType::QVariantMap: return writeMap(value.toMap(), level);
        case QMetaType::QVariantHash: {
            const QVariantHash hash = value.toHash();
            QVariantMap map;
            for (auto it = hash.cbegin(); it != hash.cend(); ++it)
                map.insert(it.key(), it.value());
            return writeMap(map, level);
        }
        case QMetaType::QVariantList: return writeList(value.toList(), level);
        case QMetaType::QStringList: {
            QVariantList list;
            for (const QString& s : value.toStringList())
                list.append(s);
            return writeList(list, level);
        }
        case QMetaType::Bool: m_out.append(value.toBool() ? "true" : "false"); return true;
        case QMetaType::QString: appendString(m_out, *static_cast<const QString*>(value.constData())); return true;
        case QMetaType::QByteArray: return false; // bytes only after zqJSONCompatible made them text
        case QMetaType::Double:
        case QMetaType::Float:
            if (!std::isfinite(value.toDouble()))
                return false;
            break;
        default: break;
        }
        if (isNull(value)) {
            m_out.append("null", 4);
            return true;
        }
        if (isOtherMap(value))
            return writeMap(value.toMap(), level);
        if (isOtherList(value))
            return writeList(value.toList(), level);
        if (value.metaType() == QMetaType::fromType<Decimal>() && value.value<Decimal>().isNaN())
            return false;
        return appendNumeric(m_out, value);
    }

    void newline(int level)
    {
        if (!m_pretty)
            return;
        m_out.append('\n');
        m_out.append(QByteArray(level * 2, ' '));
    }

    bool writeMap(const QVariantMap& map, int level)
    {
        QList<QString> keys = map.keys();
        if (!std::is_sorted(keys.cbegin(), keys.cend(), codePointLess))
            std::sort(keys.begin(), keys.end(), codePointLess);
        m_out.append('{');
        bool first = true;
        for (const QString& key : keys) {
            if (!first)
                m_out.append(',');
            first = false;
            newline(level + 1);
            appendString(m_out, key);
            m_out.append(m_pretty ? " : " : ":");
            if (!write(map.value(key), level + 1))
                return false;
        }
        if (!keys.isEmpty())
            newline(level);
        m_out.append('}');
        return true;
    }

    bool writeList(const QVariantList& list, int level)
    {
        m_out.append('[');
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (i > 0)
                m_out.append(',');
            newline(level + 1);
            if (!write(list[i], level + 1))
                return false;
        }
        if (!list.isEmpty())
            newline(level);
        m_out.append(']');
        return true;
    }

    QByteArray& m_out;
    bool m_pretty;
};

} // namespace

QByteArray jsonData(const QVariant& value)
{
    QByteArray out;
    out.reserve(256);
    CompactWriter(out).write(value);
    return out;
}

QString zqJSONString(const QVariant& value)
{
    return QString::fromUtf8(jsonData(value));
}

QVariant zqJSONCompatible(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType: return {};
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        QVariantList result;
        for (const QVariant& element : value.toList()) {
            QVariant converted = zqJSONCompatible(element);
            if (converted.isValid())
                result.append(std::move(converted));
        }
        return result;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        QVariantMap result;
        auto add = [&result](const QString& key, const QVariant& element) {
            QVariant converted = zqJSONCompatible(element);
            if (converted.isValid())
                result.insert(key, std::move(converted));
        };
        if (value.typeId() == QMetaType::QVariantMap) {
            const QVariantMap& map = *static_cast<const QVariantMap*>(value.constData());
            for (auto it = map.cbegin(); it != map.cend(); ++it)
                add(it.key(), it.value());
        } else {
            const QVariantHash& hash = *static_cast<const QVariantHash*>(value.constData());
            for (auto it = hash.cbegin(); it != hash.cend(); ++it)
                add(it.key(), it.value());
        }
        return result;
    }
    case QMetaType::Bool:
    case QMetaType::QString: return value;
    case QMetaType::QByteArray: return QString::fromLatin1(urlSafeBase64(value.toByteArray()));
    case QMetaType::QUrl: return QString::fromUtf8(value.toUrl().toEncoded());
    default: break;
    }
    if (numberKindOf(value) != NumberKind::None)
        return value;
    if (const auto dictionary = ZqJSONEncodable::dictionary(value))
        return *dictionary;
    if (isNull(value))
        return {};
    if (isOtherMap(value))
        return zqJSONCompatible(value.toMap());
    if (isOtherList(value))
        return zqJSONCompatible(value.toList());
    return value;
}

std::optional<QByteArray> jsonSerializedData(const QVariant& value)
{
    QByteArray out;
    if (!StrictWriter(out, false).writeTop(value))
        return std::nullopt;
    return out;
}

std::optional<QString> zqJSONSerializedString(const QVariant& value)
{
    const auto data = jsonSerializedData(value);
    if (!data)
        return std::nullopt;
    return QString::fromUtf8(*data);
}

QByteArray jsonPrettyData(const QVariant& value)
{
    QByteArray out;
    if (!StrictWriter(out, true).writeTop(value))
        return {};
    return out;
}
