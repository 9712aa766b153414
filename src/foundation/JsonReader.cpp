#include "foundation/JsonReader.h"

#include "foundation/Decimal.h"
#include "foundation/TextUtils.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Object keys converted once: a text's objects (and the lines of one file) use the same few keys.
// A small table indexed by length and the outer bytes; a slot that meets another key takes it.
struct JsonReader::KeyCache
{
    QString text(const std::string& bytes)
    {
        if (bytes.size() > kLongestKey)
            return mura::decodeUtf8(bytes.data(), qsizetype(bytes.size()));
        const std::size_t hash = bytes.empty() ? 0
                                               : bytes.size() * 131 + static_cast<unsigned char>(bytes.front()) * 31
                                                     + static_cast<unsigned char>(bytes.back());
        Slot& slot = m_slots[hash % m_slots.size()];
        if (!slot.used || slot.bytes != bytes) {
            slot.used = true;
            slot.bytes = bytes;
            slot.text = mura::decodeUtf8(bytes.data(), qsizetype(bytes.size()));
        }
        return slot.text;
    }

private:
    static constexpr std::size_t kLongestKey = 48;
    struct Slot
    {
        bool used = false;
        std::string bytes;
        QString text;
    };
    std::array<Slot, 64> m_slots;
};

namespace {

// What every reading of a text checks alike: the nesting depth, numbers beyond both Decimal's and
// a double's range, binary values and the parser's own errors, each with the same message.
class CheckingReader : public nlohmann::json_sax<nlohmann::json>
{
public:
    explicit CheckingReader(int maxDepth) : m_maxDepth(maxDepth) {}

    bool binary(binary_t&) override
    {
        m_error = QStringLiteral("binary values are not JSON");
        return false;
    }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) override
    {
        m_position = position;
        // what() reads "[json.exception.parse_error.101] parse error at line 1, column 4: ..."; the
        // bracketed id means nothing to a reader of our messages.
        std::string text = ex.what();
        if (const auto close = text.find("] "); !text.empty() && text.front() == '[' && close != std::string::npos)
            text.erase(0, close + 2);
        m_error = QString::fromStdString(text);
        return false;
    }

    QString error() const { return m_error; }
    std::size_t position() const { return m_position; }

protected:
    // The value a number with a fraction or exponent reads as: the Decimal of its exact text, a
    // double where Decimal's range ends, or nothing (the error set) beyond both.
    std::optional<QVariant> numberValue(number_float_t value, const string_t& text)
    {
        const Decimal exact = decimalOf(text);
        if (!exact.isNaN() && !belowDecimalRange(exact, value))
            return QVariant::fromValue(exact);
        if (std::isfinite(value))
            return QVariant(double(value));
        m_error =
            QStringLiteral("number out of range: %1").arg(QString::fromLatin1(text.data(), qsizetype(text.size())));
        return std::nullopt;
    }

    // Whether one more level may open at `depth` levels (the error set otherwise).
    bool enter(std::size_t depth)
    {
        if (int(depth) >= m_maxDepth) {
            m_error = QStringLiteral("nesting deeper than %1 levels").arg(m_maxDepth);
            return false;
        }
        return true;
    }

private:
    // The number's text (ASCII digits, sign, point, exponent) read without a string of its own.
    static Decimal decimalOf(const string_t& text)
    {
        std::array<char16_t, 64> buffer;
        if (text.size() > buffer.size())
            return Decimal::fromString(QString::fromLatin1(text.data(), qsizetype(text.size())));
        for (std::size_t i = 0; i < text.size(); ++i)
            buffer[i] = static_cast<unsigned char>(text[i]);
        return Decimal::fromString(QStringView(buffer.data(), qsizetype(text.size())));
    }

    // Whether digits of the number were lost to the decimal's smallest exponent (1e-200 reads as 0,
    // 1.5e-128 as 2e-128), so that the double holds it better. Only values near the bottom of the
    // range can have lost any; where the loss shows in the double, the double is kept.
    static bool belowDecimalRange(const Decimal& exact, double value)
    {
        if (!exact.isZero() && exact.exponent() >= Decimal::kMinExponent + Decimal::kMaxDigits)
            return false;
        return exact.toDouble() != value;
    }

    int m_maxDepth;
    QString m_error;
    std::size_t m_position = 0;
};

// Builds the tree on an explicit stack, so that the depth of the input never becomes the depth of
// our own recursion.
class TreeBuilder final : public CheckingReader
{
public:
    TreeBuilder(int maxDepth, JsonReader::KeyCache& keys) : CheckingReader(maxDepth), m_keys(keys) {}

    bool null() override { return add(QVariant::fromValue(nullptr)); }
    bool boolean(bool value) override { return add(QVariant(value)); }
    bool number_integer(number_integer_t value) override { return add(QVariant(qint64(value))); }
    bool number_unsigned(number_unsigned_t value) override
    {
        if (value <= static_cast<number_unsigned_t>(std::numeric_limits<qint64>::max()))
            return add(QVariant(qint64(value)));
        return add(QVariant::fromValue(Decimal(Decimal::Coefficient(value), 0, false)));
    }
    bool number_float(number_float_t value, const string_t& text) override
    {
        auto number = numberValue(value, text);
        return number && add(std::move(*number));
    }
    bool string(string_t& value) override
    {
        return add(QVariant(mura::decodeUtf8(value.data(), qsizetype(value.size()))));
    }
    bool start_object(std::size_t) override
    {
        if (!enter(m_stack.size()))
            return false;
        m_stack.push_back(Frame{true, {}, {}, {}});
        return true;
    }
    bool key(string_t& value) override
    {
        m_stack.back().key = m_keys.text(value);
        return true;
    }
    bool end_object() override { return leave(); }
    bool start_array(std::size_t) override
    {
        if (!enter(m_stack.size()))
            return false;
        m_stack.push_back(Frame{false, {}, {}, {}});
        return true;
    }
    bool end_array() override { return leave(); }

    QVariant result() const { return m_result; }

private:
    struct Frame
    {
        bool isObject;
        std::map<QString, QVariant> map; // handed to a QVariantMap whole, without a copy per entry
        QVariantList list;
        QString key;
    };

    bool leave()
    {
        Frame frame = std::move(m_stack.back());
        m_stack.pop_back();
        if (!frame.isObject)
            return add(QVariant(std::move(frame.list)));
        return add(frame.map.empty() ? QVariant(QVariantMap()) : QVariant(QVariantMap(std::move(frame.map))));
    }

    bool add(QVariant&& value)
    {
        if (m_stack.empty()) {
            m_result = std::move(value);
            return true;
        }
        Frame& top = m_stack.back();
        if (top.isObject)
            // Keys mostly come in order: the end is the place to look first. A repeated key
            // keeps its last value.
            top.map.insert_or_assign(top.map.end(), std::move(top.key), std::move(value));
        else
            top.list.append(std::move(value));
        return true;
    }

    JsonReader::KeyCache& m_keys;
    std::vector<Frame> m_stack;
    QVariant m_result;
};

// Reads a text as TreeBuilder does, accepting and refusing the same texts, but keeps only the
// kind of the outermost value and the text of one key of an outermost object.
class OutlineReader final : public CheckingReader
{
public:
    OutlineReader(int maxDepth, std::string key) : CheckingReader(maxDepth), m_key(std::move(key)) {}

    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t) override { return value(); }
    bool number_unsigned(number_unsigned_t) override { return value(); }
    bool number_float(number_float_t number, const string_t& text) override
    {
        // A finite double is always taken (as a Decimal or as itself); only the rest needs the
        // exact reading.
        return (std::isfinite(number) || numberValue(number, text)) && value();
    }
    bool string(string_t& text) override
    {
        if (m_depth == 1 && m_atKey)
            m_outline.text = mura::decodeUtf8(text.data(), qsizetype(text.size()));
        return value();
    }
    bool start_object(std::size_t) override { return open(JsonOutline::Kind::object); }
    bool key(string_t& text) override
    {
        m_atKey = m_depth == 1 && text == m_key;
        if (m_atKey) // a repeated key keeps its last value
            m_outline.text.reset();
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(JsonOutline::Kind::array); }
    bool end_array() override { return close(); }

    const JsonOutline& result() const { return m_outline; }

private:
    bool open(JsonOutline::Kind kind)
    {
        if (!enter(m_depth))
            return false;
        if (m_depth == 0)
            m_outline.kind = kind;
        m_atKey = false;
        ++m_depth;
        return true;
    }
    bool close()
    {
        --m_depth;
        return value();
    }
    bool value()
    {
        m_atKey = false;
        return true;
    }

    std::string m_key;
    JsonOutline m_outline;
    std::size_t m_depth = 0;
    bool m_atKey = false; // the value that comes next is the named key's of the outermost object
};

template <class Reader>
JsonResult<void> readWith(Reader& reader, QByteArrayView data)
{
    bool ok = false;
    try {
        const char* begin = data.data();
        ok = nlohmann::json::sax_parse(begin, begin + data.size(), &reader);
    } catch (const std::exception& ex) {
        // The parser reports through the reader; anything thrown is out of memory or alike.
        return Failure{JsonError{QStringLiteral("JSON could not be read: %1").arg(QString::fromUtf8(ex.what()))}};
    }
    if (ok)
        return {};
    if (reader.error().isEmpty())
        return Failure{JsonError{QStringLiteral("JSON could not be read")}};
    if (reader.position() > 0)
        return Failure{
            JsonError{QStringLiteral("JSON error at byte %1: %2").arg(reader.position()).arg(reader.error())}};
    return Failure{JsonError{QStringLiteral("JSON error: %1").arg(reader.error())}};
}

JsonResult<QVariant> parseWith(JsonReader::KeyCache& keys, QByteArrayView data, int maxDepth)
{
    TreeBuilder builder(std::max(maxDepth, 0), keys);
    if (auto read = readWith(builder, data); !read)
        return Failure{read.error()};
    return builder.result();
}

} // namespace

JsonResult<QVariant> parseJson(QByteArrayView data, int maxDepth)
{
    JsonReader::KeyCache keys;
    return parseWith(keys, data, maxDepth);
}

JsonReader::JsonReader() : m_keys(std::make_unique<KeyCache>())
{
}

JsonReader::~JsonReader() = default;

JsonResult<QVariant> JsonReader::parse(QByteArrayView data, int maxDepth)
{
    return parseWith(*m_keys, data, maxDepth);
}

JsonResult<JsonOutline> outlineJson(QByteArrayView data, QByteArrayView key, int maxDepth)
{
    OutlineReader reader(std::max(maxDepth, 0), std::string(key.data(), std::size_t(key.size())));
    if (auto read = readWith(reader, data); !read)
        return Failure{read.error()};
    return reader.result();
}
