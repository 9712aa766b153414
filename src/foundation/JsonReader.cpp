#include "foundation/JsonReader.h"

#include "foundation/Decimal.h"
#include "foundation/TextUtils.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <limits>
#include <map>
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

// Builds the tree on an explicit stack, so that the depth of the input never becomes the depth of
// our own recursion.
class TreeBuilder final : public nlohmann::json_sax<nlohmann::json>
{
public:
    TreeBuilder(int maxDepth, JsonReader::KeyCache& keys) : m_maxDepth(maxDepth), m_keys(keys) {}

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
        const Decimal exact = decimalOf(text);
        if (!exact.isNaN() && !belowDecimalRange(exact, value))
            return add(QVariant::fromValue(exact));
        if (std::isfinite(value))
            return add(QVariant(double(value)));
        m_error =
            QStringLiteral("number out of range: %1").arg(QString::fromLatin1(text.data(), qsizetype(text.size())));
        return false;
    }
    bool string(string_t& value) override
    {
        return add(QVariant(mura::decodeUtf8(value.data(), qsizetype(value.size()))));
    }
    bool binary(binary_t&) override
    {
        m_error = QStringLiteral("binary values are not JSON");
        return false;
    }
    bool start_object(std::size_t) override
    {
        if (!enter())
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
        if (!enter())
            return false;
        m_stack.push_back(Frame{false, {}, {}, {}});
        return true;
    }
    bool end_array() override { return leave(); }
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

    QVariant result() const { return m_result; }
    QString error() const { return m_error; }
    std::size_t position() const { return m_position; }

private:
    struct Frame
    {
        bool isObject;
        std::map<QString, QVariant> map; // handed to a QVariantMap whole, without a copy per entry
        QVariantList list;
        QString key;
    };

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

    bool enter()
    {
        if (int(m_stack.size()) >= m_maxDepth) {
            m_error = QStringLiteral("nesting deeper than %1 levels").arg(m_maxDepth);
            return false;
        }
        return true;
    }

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

    int m_maxDepth;
    JsonReader::KeyCache& m_keys;
    std::vector<Frame> m_stack;
    QVariant m_result;
    QString m_error;
    std::size_t m_position = 0;
};

JsonResult<QVariant> parseWith(JsonReader::KeyCache& keys, QByteArrayView data, int maxDepth)
{
    TreeBuilder builder(std::max(maxDepth, 0), keys);
    bool ok = false;
    try {
        const char* begin = data.data();
        ok = nlohmann::json::sax_parse(begin, begin + data.size(), &builder);
    } catch (const std::exception& ex) {
        // The parser reports through the builder; anything thrown is out of memory or alike.
        return Failure{JsonError{QStringLiteral("JSON could not be read: %1").arg(QString::fromUtf8(ex.what()))}};
    }
    if (ok)
        return builder.result();
    if (builder.error().isEmpty())
        return Failure{JsonError{QStringLiteral("JSON could not be read")}};
    if (builder.position() > 0)
        return Failure{
            JsonError{QStringLiteral("JSON error at byte %1: %2").arg(builder.position()).arg(builder.error())}};
    return Failure{JsonError{QStringLiteral("JSON error: %1").arg(builder.error())}};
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
