#include "foundation/KeyedArchive.h"

#include "foundation/BinaryPropertyListBounds.h"
#include "foundation/PlistItems.h"

#include <QHash>

#include <plist/plist.h>

namespace {

const QString kArrayClass = QStringLiteral("NSArray");
const QString kMutableArrayClass = QStringLiteral("NSMutableArray");
const QString kStringClass = QStringLiteral("NSString");
const QString kMutableStringClass = QStringLiteral("NSMutableString");

// Owns a plist node tree for the length of a call.
struct PlistTree
{
    plist_t node = nullptr;
    explicit PlistTree(plist_t n) : node(n) {}
    ~PlistTree()
    {
        if (node)
            plist_free(node);
    }
    PlistTree(const PlistTree&) = delete;
    PlistTree& operator=(const PlistTree&) = delete;
};

QString stringOf(plist_t node)
{
    uint64_t length = 0;
    const char* text = plist_get_string_ptr(node, &length);
    return text ? QString::fromUtf8(text, static_cast<qsizetype>(length)) : QString();
}

bool isUid(plist_t node)
{
    return node && plist_get_node_type(node) == PLIST_UID;
}

uint64_t uidOf(plist_t node)
{
    uint64_t value = 0;
    plist_get_uid_val(node, &value);
    return value;
}

// The writer of the "$objects" table: index 0 is the null marker, texts and class records are
// written once each.
class Writer
{
public:
    Writer() : m_objects(plist_new_array()) { plist_array_append_item(m_objects, plist_new_string("$null")); }

    uint64_t encode(const KeyedArchive::Value& value)
    {
        if (const auto* text = std::get_if<QString>(&value))
            return encodeString(*text);
        if (const auto* array = std::get_if<std::shared_ptr<KeyedArchive::Array>>(&value))
            return *array ? encodeArray(**array) : 0;
        if (const auto* object = std::get_if<std::shared_ptr<KeyedArchive::Object>>(&value))
            return *object ? encodeObject(**object) : 0;
        return 0;
    }

    plist_t takeObjects()
    {
        plist_t objects = m_objects;
        m_objects = nullptr;
        return objects;
    }

    ~Writer()
    {
        if (m_objects)
            plist_free(m_objects);
    }

private:
    uint64_t reserve()
    {
        const uint64_t index = plist_array_get_size(m_objects);
        plist_array_append_item(m_objects, plist_new_string("$null"));
        return index;
    }

    void place(uint64_t index, plist_t node) { plist_array_set_item(m_objects, node, static_cast<uint32_t>(index)); }

    uint64_t encodeString(const QString& text)
    {
        if (const auto it = m_strings.constFind(text); it != m_strings.constEnd())
            return *it;
        const uint64_t index = reserve();
        place(index, plist_new_string(text.toUtf8().constData()));
        m_strings.insert(text, index);
        return index;
    }

    uint64_t encodeClass(const QStringList& classes)
    {
        const QString key = classes.join(QLatin1Char('\n'));
        if (const auto it = m_classes.constFind(key); it != m_classes.constEnd())
            return *it;
        plist_t record = plist_new_dict();
        plist_dict_set_item(record, "$classname", plist_new_string(classes.value(0).toUtf8().constData()));
        plist_t chain = plist_new_array();
        for (const QString& name : classes)
            plist_array_append_item(chain, plist_new_string(name.toUtf8().constData()));
        plist_dict_set_item(record, "$classes", chain);
        const uint64_t index = plist_array_get_size(m_objects);
        plist_array_append_item(m_objects, record);
        m_classes.insert(key, index);
        return index;
    }

    uint64_t encodeArray(const KeyedArchive::Array& array)
    {
        // As the archiver does: the container's own entry first, then its elements, then its class.
        const uint64_t index = reserve();
        plist_t items = plist_new_array();
        for (const KeyedArchive::Value& item : array.items)
            plist_array_append_item(items, plist_new_uid(encode(item)));
        plist_t record = plist_new_dict();
        plist_dict_set_item(record, "NS.objects", items);
        plist_dict_set_item(record, "$class", plist_new_uid(encodeClass({kArrayClass, QStringLiteral("NSObject")})));
        place(index, record);
        return index;
    }

    uint64_t encodeObject(const KeyedArchive::Object& object)
    {
        const uint64_t index = reserve();
        plist_t record = plist_new_dict();
        for (const auto& [key, value] : object.fields)
            plist_dict_set_item(record, key.toUtf8().constData(), plist_new_uid(encode(value)));
        plist_dict_set_item(record, "$class", plist_new_uid(encodeClass(object.classes)));
        place(index, record);
        return index;
    }

    plist_t m_objects;
    QHash<QString, uint64_t> m_strings;
    QHash<QString, uint64_t> m_classes;
};

class Reader
{
public:
    Reader(plist_t objects, const QSet<QString>& allowed) : m_allowed(allowed)
    {
        // The table is reached by index: the list is walked once instead of from its front for
        // every reference.
        m_objects.reserve(qsizetype(plist_array_get_size(objects)));
        forEachPlistItem(objects, [&](plist_t node) {
            m_objects.append(node);
            return true;
        });
    }

    Result<KeyedArchive::Value, KeyedArchive::Error> decode(uint64_t index, int depth)
    {
        using E = KeyedArchive::Error;
        if (depth > KeyedArchive::kMaxDepth)
            return Failure{E::TooLarge};
        // Objects may be referred to many times; every reference decodes again, so the decoded
        // values are counted, not the table's entries.
        if (++m_decoded > KeyedArchive::kMaxObjects)
            return Failure{E::TooLarge};
        if (index == 0)
            return KeyedArchive::Value{};
        if (index >= quint64(m_objects.size()))
            return Failure{E::Damaged};
        plist_t node = m_objects.at(qsizetype(index));
        switch (plist_get_node_type(node)) {
        case PLIST_STRING: {
            const QString text = stringOf(node);
            if (text == u"$null")
                return KeyedArchive::Value{};
            return KeyedArchive::Value{text};
        }
        case PLIST_DICT: break;
        default: return Failure{E::Damaged};
        }
        if (m_open.contains(index))
            return Failure{E::Damaged}; // an object that contains itself
        m_open.insert(index);
        auto decoded = decodeRecord(node, depth);
        m_open.remove(index);
        return decoded;
    }

private:
    Result<KeyedArchive::Value, KeyedArchive::Error> decodeRecord(plist_t record, int depth)
    {
        using E = KeyedArchive::Error;
        plist_t classRef = plist_dict_get_item(record, "$class");
        if (!isUid(classRef))
            return Failure{E::Damaged};
        const auto classes = classChain(uidOf(classRef));
        if (!classes)
            return Failure{E::Damaged};
        const QString name = classes->value(0);
        if (name == kArrayClass || name == kMutableArrayClass) {
            plist_t items = plist_dict_get_item(record, "NS.objects");
            if (!items || plist_get_node_type(items) != PLIST_ARRAY)
                return Failure{E::Damaged};
            auto array = std::make_shared<KeyedArchive::Array>();
            std::optional<E> failed;
            forEachPlistItem(items, [&](plist_t item) {
                auto value =
                    isUid(item) ? decode(uidOf(item), depth + 1) : Result<KeyedArchive::Value, E>(Failure{E::Damaged});
                if (!value)
                    failed = value.error();
                else
                    array->items.append(std::move(*value));
                return !failed;
            });
            if (failed)
                return Failure{*failed};
            return KeyedArchive::Value{array};
        }
        if (name == kStringClass || name == kMutableStringClass) {
            plist_t text = plist_dict_get_item(record, "NS.string");
            if (!text || plist_get_node_type(text) != PLIST_STRING)
                return Failure{E::Damaged};
            return KeyedArchive::Value{stringOf(text)};
        }
        if (!m_allowed.contains(name))
            return Failure{E::ClassNotAllowed};
        auto object = std::make_shared<KeyedArchive::Object>();
        object->classes = *classes;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(record, &it);
        for (;;) {
            char* key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(record, it, &key, &value);
            if (!key)
                break;
            const QString field = QString::fromUtf8(key);
            free(key);
            // Fields written inline (numbers and flags) are not part of what is modelled.
            if (field == u"$class" || !isUid(value))
                continue;
            auto decoded = decode(uidOf(value), depth + 1);
            if (!decoded) {
                free(it);
                return Failure{decoded.error()};
            }
            object->fields.append({field, std::move(*decoded)});
        }
        free(it);
        return KeyedArchive::Value{object};
    }

    std::optional<QStringList> classChain(uint64_t index) const
    {
        if (index >= quint64(m_objects.size()))
            return std::nullopt;
        plist_t record = m_objects.at(qsizetype(index));
        if (plist_get_node_type(record) != PLIST_DICT)
            return std::nullopt;
        plist_t name = plist_dict_get_item(record, "$classname");
        if (!name || plist_get_node_type(name) != PLIST_STRING)
            return std::nullopt;
        QStringList classes{stringOf(name)};
        if (plist_t chain = plist_dict_get_item(record, "$classes");
            chain && plist_get_node_type(chain) == PLIST_ARRAY) {
            int position = 0;
            forEachPlistItem(chain, [&](plist_t entry) {
                if (plist_get_node_type(entry) == PLIST_STRING && (position > 0 || stringOf(entry) != classes.first()))
                    classes.append(stringOf(entry));
                return ++position < 64;
            });
        }
        return classes;
    }

    QList<plist_t> m_objects;
    const QSet<QString>& m_allowed;
    QSet<uint64_t> m_open;
    int m_decoded = 0;
};

} // namespace

KeyedArchive::Value KeyedArchive::Object::field(const QString& key) const
{
    for (const auto& [name, value] : fields) {
        if (name == key)
            return value;
    }
    return {};
}

std::shared_ptr<KeyedArchive::Object> KeyedArchive::makeObject(QStringList classes)
{
    auto object = std::make_shared<Object>();
    object->classes = std::move(classes);
    return object;
}

std::shared_ptr<KeyedArchive::Array> KeyedArchive::makeArray(QList<Value> items)
{
    auto array = std::make_shared<Array>();
    array->items = std::move(items);
    return array;
}

QByteArray KeyedArchive::write(const Value& root)
{
    Writer writer;
    const uint64_t rootIndex = writer.encode(root);
    PlistTree archive(plist_new_dict());
    plist_dict_set_item(archive.node, "$version", plist_new_uint(100000));
    plist_dict_set_item(archive.node, "$archiver", plist_new_string("NSKeyedArchiver"));
    plist_t top = plist_new_dict();
    plist_dict_set_item(top, "root", plist_new_uid(rootIndex));
    plist_dict_set_item(archive.node, "$top", top);
    plist_dict_set_item(archive.node, "$objects", writer.takeObjects());
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(archive.node, &bytes, &length);
    QByteArray result(bytes, static_cast<qsizetype>(length));
    plist_to_bin_free(bytes);
    return result;
}

Result<KeyedArchive::Value, KeyedArchive::Error> KeyedArchive::read(const QByteArray& bytes,
                                                                    const QSet<QString>& allowedClasses)
{
    if (bytes.size() > kMaxBytes)
        return Failure{Error::TooLarge};
    if (!bytes.startsWith("bplist00"))
        return Failure{Error::NotAnArchive};
    // Measured before the parser sees it: the parser expands shared references in full. An
    // object of the table is a small dictionary, a few values each.
    if (const auto bounded = BinaryPropertyListBounds::check(bytes, {qint64(kMaxObjects) * 8, kMaxDepth, kMaxBytes});
        !bounded)
        return Failure{bounded.error().pastBound ? Error::TooLarge : Error::NotAnArchive};
    plist_t parsed = nullptr;
    plist_from_bin(bytes.constData(), static_cast<uint32_t>(bytes.size()), &parsed);
    PlistTree archive(parsed);
    if (!archive.node || plist_get_node_type(archive.node) != PLIST_DICT)
        return Failure{Error::NotAnArchive};
    plist_t archiver = plist_dict_get_item(archive.node, "$archiver");
    plist_t objects = plist_dict_get_item(archive.node, "$objects");
    plist_t top = plist_dict_get_item(archive.node, "$top");
    if (!archiver || plist_get_node_type(archiver) != PLIST_STRING || stringOf(archiver) != u"NSKeyedArchiver"
        || !objects || plist_get_node_type(objects) != PLIST_ARRAY || !top || plist_get_node_type(top) != PLIST_DICT)
        return Failure{Error::NotAnArchive};
    if (plist_array_get_size(objects) > static_cast<uint32_t>(kMaxObjects))
        return Failure{Error::TooLarge};
    plist_t root = plist_dict_get_item(top, "root");
    if (!isUid(root))
        return Failure{Error::Damaged};
    Reader reader(objects, allowedClasses);
    return reader.decode(uidOf(root), 0);
}

QString KeyedArchive::errorText(Error error)
{
    switch (error) {
    case Error::NotAnArchive: return QStringLiteral("not a keyed archive");
    case Error::Damaged: return QStringLiteral("the archive is damaged");
    case Error::ClassNotAllowed: return QStringLiteral("the archive holds an object of a class that is not allowed");
    case Error::TooLarge: return QStringLiteral("the archive is too large");
    }
    return {};
}
