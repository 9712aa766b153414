/*
 * Converts records of found page content to JSON and back, where nearly every field may be unset.
 * Each record type has a decoding and an encoding function that must use the same keys, and the
 * nested ones are passed as callbacks to the list and record helpers. An unset field is left out
 * when writing, and a missing key is read as unset, so the difference between unset and empty
 * survives a round trip. The helpers throw on bad values; decodeFrom and encodeTo catch this, log
 * it and return nothing, so a caller gets a whole record or none.
 */
#include "pdf/SmartFoundContent.h"

#include "foundation/MuraLogger.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <stdexcept>

using json = nlohmann::json;

namespace {

// A value of the wrong JSON type fails the whole decoding, as the coder of the stored form does.
struct DecodingError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};
// Thrown for a value that JSON has no form for; encodeTo turns it into an empty result.
struct EncodingError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// --- decoding ---------------------------------------------------------------------------------

const json* member(const json& object, const char* key)
{
    // A key with null counts as missing, and keys that no decoder asks for are ignored.
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

// Needed before any decoder runs: a lookup in a value that is no object just finds nothing, so an
// array or a number would otherwise pass as a record with every field unset.
void requireObject(const json& value, const char* what)
{
    if (!value.is_object())
        throw DecodingError(std::string("typeMismatch: expected a dictionary for ") + what);
}

std::optional<double> readNumber(const json& object, const char* key)
{
    const json* v = member(object, key);
    if (!v)
        return std::nullopt;
    // Integers pass too: 3 is read as 3.0, while the string "3" fails.
    if (!v->is_number())
        throw DecodingError(std::string("typeMismatch: expected a number under \"") + key + "\"");
    return v->get<double>();
}

std::optional<bool> readFlag(const json& object, const char* key)
{
    const json* v = member(object, key);
    if (!v)
        return std::nullopt;
    // Only true and false pass; 0 and 1 are numbers and fail.
    if (!v->is_boolean())
        throw DecodingError(std::string("typeMismatch: expected a boolean under \"") + key + "\"");
    return v->get<bool>();
}

std::optional<QString> readText(const json& object, const char* key)
{
    const json* v = member(object, key);
    if (!v)
        return std::nullopt;
    if (!v->is_string())
        throw DecodingError(std::string("typeMismatch: expected a string under \"") + key + "\"");
    return QString::fromStdString(v->get_ref<const std::string&>());
}

// The record type cannot be deduced from the arguments, so callers name it; only the decoder's
// type is deduced.
template <typename T, typename Decode>
std::optional<T> readRecord(const json& object, const char* key, Decode decode)
{
    const json* v = member(object, key);
    if (!v)
        return std::nullopt;
    requireObject(*v, key);
    return decode(*v);
}

// An empty array gives an empty list, which is not the same as the unset list of a missing key.
template <typename T, typename Decode>
std::optional<QList<T>> readList(const json& object, const char* key, Decode decode)
{
    const json* v = member(object, key);
    if (!v)
        return std::nullopt;
    if (!v->is_array())
        throw DecodingError(std::string("typeMismatch: expected an array under \"") + key + "\"");
    QList<T> list;
    list.reserve(static_cast<qsizetype>(v->size()));
    for (const json& element : *v) {
        // A null element fails here, although null directly under a key is read as missing:
        // "items": null gives no list, "items": [null] throws.
        requireObject(element, key);
        list.append(decode(element));
    }
    return list;
}

// Each number is read on its own, so a box with some of them missing is kept as it is; only cgRect
// asks for all four.
SmartFoundBox decodeBox(const json& o)
{
    SmartFoundBox box;
    box.x = readNumber(o, "x");
    box.y = readNumber(o, "y");
    box.w = readNumber(o, "w");
    box.h = readNumber(o, "h");
    return box;
}

SmartFoundSize decodeSize(const json& o)
{
    SmartFoundSize size;
    size.h = readNumber(o, "h");
    size.w = readNumber(o, "w");
    return size;
}

SmartFoundFont decodeFont(const json& o)
{
    SmartFoundFont font;
    font.name = readText(o, "name");
    font.size = readNumber(o, "size");
    font.bold = readFlag(o, "bold");
    font.caps = readFlag(o, "caps");
    font.italic = readFlag(o, "italic");
    font.mono = readFlag(o, "mono");
    font.serif = readFlag(o, "serif");
    font.underline = readFlag(o, "underline");
    return font;
}

SmartFoundItem decodeItem(const json& o)
{
    SmartFoundItem item;
    item.box = readRecord<SmartFoundBox>(o, "box", decodeBox);
    item.font = readRecord<SmartFoundFont>(o, "font", decodeFont);
    item.text = readText(o, "text");
    item.bl = readNumber(o, "bl");
    item.cf = readNumber(o, "cf");
    return item;
}

SmartFoundPage decodePage(const json& o)
{
    SmartFoundPage page;
    page.size = readRecord<SmartFoundSize>(o, "size", decodeSize);
    page.items = readList<SmartFoundItem>(o, "items", decodeItem);
    page.fonts = readList<SmartFoundFont>(o, "fonts", decodeFont);
    page.dpi = readNumber(o, "dpi");
    return page;
}

// Errors rise through all levels: one wrong type in one item of one page discards the whole
// document.
SmartFoundDocument decodeDocument(const json& o)
{
    SmartFoundDocument document;
    document.author = readText(o, "author");
    document.creator = readText(o, "creator");
    document.source = readText(o, "source");
    document.text = readText(o, "text");
    document.pages = readList<SmartFoundPage>(o, "pages", decodePage);
    return document;
}

SmartFoundFeature decodeFeature(const json& o)
{
    SmartFoundFeature feature;
    feature.box = readRecord<SmartFoundBox>(o, "box", decodeBox);
    feature.score = readNumber(o, "score");
    feature.string = readText(o, "string");
    feature.type = readText(o, "type");
    return feature;
}

SmartFoundExtraction decodeExtraction(const json& o)
{
    SmartFoundExtraction extraction;
    extraction.features = readList<SmartFoundFeature>(o, "features", decodeFeature);
    extraction.text = readText(o, "text");
    return extraction;
}

template <typename T, typename Decode>
std::optional<T> decodeFrom(const QByteArray& data, Decode decode)
{
    try {
        // Empty input and text after the closing brace are syntax errors and throw, like any other
        // malformed JSON.
        const json tree = json::parse(data.cbegin(), data.cend());
        requireObject(tree, "the top level");
        return decode(tree);
    } catch (const std::exception& e) {
        MuraLogger::warning(QStringLiteral("Thrown error: ") + QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

// --- encoding ---------------------------------------------------------------------------------

void putNumber(json& o, const char* key, const std::optional<double>& value)
{
    if (!value)
        return;
    // Without this check the library would write NaN and infinity as null, and the value would be
    // read back as missing with no sign of an error.
    if (!std::isfinite(*value))
        throw EncodingError(std::string("invalidValue: ") + std::to_string(*value) + " under \"" + key
                            + "\" is not a valid JSON number");
    o[key] = *value;
}

void putFlag(json& o, const char* key, const std::optional<bool>& value)
{
    // Only an unset flag is left out; false is written.
    if (value)
        o[key] = *value;
}

void putText(json& o, const char* key, const std::optional<QString>& value)
{
    // An empty text is written as "" and so stays apart from an unset one.
    if (value)
        o[key] = value->toStdString();
}

template <typename T, typename Encode>
void putRecord(json& o, const char* key, const std::optional<T>& value, Encode encode)
{
    if (value)
        o[key] = encode(*value);
}

template <typename T, typename Encode>
void putList(json& o, const char* key, const std::optional<QList<T>>& value, Encode encode)
{
    if (!value)
        return;
    // Made an array explicitly, because a fresh json value is null: an empty list would be written
    // as null and read back as unset.
    json array = json::array();
    for (const T& element : *value)
        array.push_back(encode(element));
    o[key] = std::move(array);
}

json encodeBox(const SmartFoundBox& box)
{
    // Starts as an object for the same reason as in the other encoders: with nothing set the
    // result is {} and not null, which a decoder would take for a missing record.
    json o = json::object();
    putNumber(o, "x", box.x);
    putNumber(o, "y", box.y);
    putNumber(o, "w", box.w);
    putNumber(o, "h", box.h);
    return o;
}

json encodeSize(const SmartFoundSize& size)
{
    json o = json::object();
    putNumber(o, "h", size.h);
    putNumber(o, "w", size.w);
    return o;
}

json encodeFont(const SmartFoundFont& font)
{
    json o = json::object();
    putText(o, "name", font.name);
    putNumber(o, "size", font.size);
    putFlag(o, "bold", font.bold);
    putFlag(o, "caps", font.caps);
    putFlag(o, "italic", font.italic);
    putFlag(o, "mono", font.mono);
    putFlag(o, "serif", font.serif);
    putFlag(o, "underline", font.underline);
    return o;
}

json encodeItem(const SmartFoundItem& item)
{
    json o = json::object();
    putRecord(o, "box", item.box, encodeBox);
    putRecord(o, "font", item.font, encodeFont);
    putText(o, "text", item.text);
    putNumber(o, "bl", item.bl);
    putNumber(o, "cf", item.cf);
    return o;
}

json encodePage(const SmartFoundPage& page)
{
    json o = json::object();
    putRecord(o, "size", page.size, encodeSize);
    putList(o, "items", page.items, encodeItem);
    putList(o, "fonts", page.fonts, encodeFont);
    putNumber(o, "dpi", page.dpi);
    return o;
}

// The order of the calls does not show in the output, as the keys are sorted: pages is put last
// here but written between creator and source.
json encodeDocument(const SmartFoundDocument& document)
{
    json o = json::object();
    putText(o, "author", document.author);
    putText(o, "creator", document.creator);
    putText(o, "source", document.source);
    putText(o, "text", document.text);
    putList(o, "pages", document.pages, encodePage);
    return o;
}

json encodeFeature(const SmartFoundFeature& feature)
{
    json o = json::object();
    putRecord(o, "box", feature.box, encodeBox);
    putNumber(o, "score", feature.score);
    putText(o, "string", feature.string);
    putText(o, "type", feature.type);
    return o;
}

json encodeExtraction(const SmartFoundExtraction& extraction)
{
    json o = json::object();
    putList(o, "features", extraction.features, encodeFeature);
    putText(o, "text", extraction.text);
    return o;
}

// The compact form escapes "/" as "\/". A "/" can only stand inside a string of the output, so
// every one of them is escaped.
QByteArray escapeSlashes(const std::string& text)
{
    QByteArray out;
    out.reserve(static_cast<qsizetype>(text.size()));
    // Going byte by byte is enough for UTF-8, since the bytes of longer characters are all above
    // the ASCII range and none can equal a slash. "a/b" becomes "a\/b".
    for (char c : text) {
        if (c == '/')
            out.append('\\');
        out.append(c);
    }
    return out;
}

// The encoder builds the whole tree before any text is made, so a failure leaves no partial
// output.
template <typename T, typename Encode>
std::optional<QByteArray> encodeTo(const T& value, bool pretty, Encode encode)
{
    try {
        const json tree = encode(value);
        // nlohmann's objects keep their keys sorted, which is what the pretty form asks for.
        if (pretty) {
            // Indented by two spaces, with slashes left as they are. The strict handler throws on
            // invalid UTF-8 instead of replacing it.
            const std::string text = tree.dump(2, ' ', false, json::error_handler_t::strict);
            return QByteArray::fromStdString(text);
        }
        // An indent of -1 puts everything on one line.
        return escapeSlashes(tree.dump(-1, ' ', false, json::error_handler_t::strict));
    } catch (const std::exception& e) {
        MuraLogger::warning(QStringLiteral("Thrown error: ") + QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

QString jsonText(const std::optional<QByteArray>& data)
{
    // A failed encoding gives the same text as a record with nothing set; a caller who has to tell
    // them apart uses toData.
    if (!data)
        return QStringLiteral("{}");
    // Our own encoder only writes valid UTF-8, so the text always comes back whole.
    return QString::fromUtf8(*data);
}

} // namespace

// Reversing measures y from the opposite edge of the image and keeps it at the box's near corner:
// with an image height of 100, a box at y 10 and 20 high moves to 100 - 10 - 20 = 70. Without an
// image size the height counts as 0, and the same box gets y = -30.
SmartFoundBox::SmartFoundBox(const QRectF& rect, bool reverse, std::optional<QSizeF> imageSize)
    : x(rect.x()), y(rect.y()), w(rect.width()), h(rect.height())
{
    if (reverse) {
        const double height = imageSize ? imageSize->height() : 0.0;
        y = height - rect.y() - rect.height();
    }
}

// Gives the numbers as stored; a box that was reversed when it was made is not turned back.
std::optional<QRectF> SmartFoundBox::cgRect() const
{
    if (!x || !y || !w || !h)
        return std::nullopt;
    return QRectF(*x, *y, *w, *h);
}

SmartFoundSize::SmartFoundSize(const QSizeF& size) : h(size.height()), w(size.width())
{
}

// Takes the width first, as QSizeF does, though the members are initialised height first.
SmartFoundSize::SmartFoundSize(double width, double height) : h(height), w(width)
{
}

// Both sides have to be set; a size with only one gives nothing, not a zero for the other.
std::optional<QSizeF> SmartFoundSize::cgSize() const
{
    if (!w || !h)
        return std::nullopt;
    return QSizeF(*w, *h);
}

// Sets only the text and its box; the other fields keep their defaults until the caller fills
// them.
SmartFoundItem::SmartFoundItem(const QString& text, const SmartFoundBox& box) : box(box), text(text)
{
}

SmartFoundPage::SmartFoundPage(const SmartFoundSize& size) : size(size)
{
}

// An empty object is a valid page with nothing set. Nothing is returned only when the text cannot
// be parsed or a value has the wrong type.
std::optional<SmartFoundPage> SmartFoundPage::from(const QByteArray& jsonData)
{
    return decodeFrom<SmartFoundPage>(jsonData, decodePage);
}

std::optional<QByteArray> SmartFoundPage::toData(bool pretty) const
{
    return encodeTo(*this, pretty, encodePage);
}

QString SmartFoundPage::toJSONString(bool pretty) const
{
    return jsonText(toData(pretty));
}

std::optional<SmartFoundDocument> SmartFoundDocument::from(const QByteArray& jsonData)
{
    return decodeFrom<SmartFoundDocument>(jsonData, decodeDocument);
}

// Fails as a whole when any number within the pages is not finite, for instance one coordinate of
// one box.
std::optional<QByteArray> SmartFoundDocument::toData(bool pretty) const
{
    return encodeTo(*this, pretty, encodeDocument);
}

QString SmartFoundDocument::toJSONString(bool pretty) const
{
    return jsonText(toData(pretty));
}

std::optional<SmartFoundExtraction> SmartFoundExtraction::from(const QByteArray& jsonData)
{
    return decodeFrom<SmartFoundExtraction>(jsonData, decodeExtraction);
}

// The flag changes more than the layout: slashes are escaped in the compact form only, so the two
// differ in bytes beyond white space, but both decode to the same record.
std::optional<QByteArray> SmartFoundExtraction::toData(bool pretty) const
{
    return encodeTo(*this, pretty, encodeExtraction);
}

QString SmartFoundExtraction::toJSONString(bool pretty) const
{
    return jsonText(toData(pretty));
}
