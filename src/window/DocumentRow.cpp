#include "window/DocumentRow.h"

#include "window/QYSearchPredicate.h"

#include "foundation/JsonWriter.h"
#include "foundation/MuraLogger.h"
#include "model/AttributeKeys.h"
#include "store/AttributeDescription.h"
#include "store/FlagKeys.h"
#include "store/ManagedObjectModel.h"
#include "store/TextFolding.h"

#include <QStringList>

namespace {

constexpr int kFold = textfolding::CaseInsensitive | textfolding::DiacriticInsensitive;

// The stored values the list's columns, status icons and commands read.
const QStringList& storedKeys()
{
    static const QStringList keys = {
        attr::title,    attr::name,     attr::currencyCode, attr::date,      attr::paymentDate, attr::gross,
        attr::amount,   attr::credit,   attr::star,         attr::confirmed, attr::statusCode,  attr::doctype,
        attr::archived, attr::deleted_, attr::contact,      attr::category,  attr::dateCreated, attr::dateUpdated};
    return keys;
}

const QHash<QString, int>& keyIndex()
{
    static const QHash<QString, int> index = [] {
        QHash<QString, int> map;
        const QStringList& keys = DocumentRow::shownKeys();
        for (int i = 0; i < keys.size(); ++i)
            map.insert(keys[i], i);
        return map;
    }();
    return index;
}

const QStringList& searchKeys()
{
    // In the order of DocumentRow::SearchText: the attributes a search matches, then the id that a
    // search by id looks at.
    static const QStringList keys = QYDataSearchPredicate::defaultAttributes() + QStringList{attr::uid};
    return keys;
}

} // namespace

const QStringList& DocumentRow::shownKeys()
{
    static const QStringList keys =
        storedKeys()
        + QStringList{attr::uid, QStringLiteral("zqContactTitle"), QStringLiteral("zqCategoryTitle"),
                      QStringLiteral("zqTagsAsCommaSeparatedString")};
    return keys;
}

const EntityDescription& DocumentRow::entity()
{
    // A stored key has the type of the document's attribute, a title is a text.
    static const ManagedObjectModelPtr model = [] {
        const StoreResult<ManagedObjectModelPtr> documents =
            ManagedObjectModel::fromFile(ManagedObjectModel::modelPathInBundle(ManagedObjectModel::mainBundlePath()));
        const EntityDescription* document =
            documents ? (*documents)->entity(QStringLiteral("DocumentSchema")) : nullptr;
        QStringList keys = shownKeys();
        for (const QString& key : searchKeys())
            if (!keys.contains(key))
                keys.append(key);
        QVariantList attributes;
        for (const QString& key : keys) {
            const AttributeDescription* attribute = document ? document->attribute(key) : nullptr;
            attributes.append(QVariantMap{
                {QStringLiteral("name"), key},
                {QStringLiteral("type"),
                 AttributeDescription::typeName(attribute ? attribute->type() : AttributeDescription::Type::String)}});
        }
        const QVariantMap row{{QStringLiteral("name"), QStringLiteral("DocumentRow")},
                              {QStringLiteral("attributes"), attributes}};
        StoreResult<ManagedObjectModelPtr> made =
            ManagedObjectModel::fromJson(jsonData(QVariantMap{{QStringLiteral("entities"), QVariantList{row}}}));
        if (!document || !made)
            MuraLogger::error(QStringLiteral("#search the rows of the document list have no entity: ")
                              + (made ? QString() : made.error().description));
        return made.value_or(nullptr);
    }();
    static const EntityDescription empty;
    const EntityDescription* row = model ? model->entity(QStringLiteral("DocumentRow")) : nullptr;
    return row ? *row : empty;
}

int DocumentRow::searchTextOf(const QString& key)
{
    static const QHash<QString, int> index = [] {
        QHash<QString, int> map;
        for (int i = 0; i < searchKeys().size(); ++i)
            map.insert(searchKeys()[i], i);
        return map;
    }();
    return index.value(key, -1);
}

QVariant DocumentRow::value(const QString& key) const
{
    const int i = keyIndex().value(key, -1);
    return i >= 0 && i < values.size() ? values[i] : QVariant();
}

const QStringList& DocumentRow::fetchedKeys()
{
    // The shown values first, then what only the search and the tags read.
    static const QStringList keys = storedKeys() + QStringList{attr::uid, attr::tagsJson, attr::content, attr::notes};
    return keys;
}

DocumentRow DocumentRow::fromValues(const QVector<QVariant>& fetched, const QHash<QString, QString>& contactTitles,
                                    const QHash<QString, QString>& categoryTitles,
                                    const QHash<QString, QString>& tagTitles)
{
    static const int stored = int(storedKeys().size());
    static const int uidAt = int(fetchedKeys().indexOf(attr::uid));
    static const int tagsAt = int(fetchedKeys().indexOf(attr::tagsJson));
    static const int contactAt = int(fetchedKeys().indexOf(attr::contact));
    static const int categoryAt = int(fetchedKeys().indexOf(attr::category));
    const auto fetchedValue = [&](int i) { return i < fetched.size() ? fetched[i] : QVariant(); };
    const auto textOf = [&](int i) { return AttributeDescription::textOf(fetchedValue(i)); };
    DocumentRow row;
    row.uid = textOf(uidAt);
    row.values.reserve(shownKeys().size());
    for (int i = 0; i < stored; ++i)
        row.values.append(fetchedValue(i));
    QStringList tags;
    const QVariant tagsJson = fetchedValue(tagsAt);
    if (tagsJson.typeId() == QMetaType::QByteArray)
        for (const QString& uid : flagkeys::members(*static_cast<const QByteArray*>(tagsJson.constData())))
            if (const auto it = tagTitles.constFind(uid); it != tagTitles.cend())
                tags.append(*it);
    row.values.append(row.uid);
    row.values.append(contactTitles.value(textOf(contactAt)));
    row.values.append(categoryTitles.value(textOf(categoryAt)));
    row.values.append(tags.join(QStringLiteral(", ")));
    for (int t = 0; t < SearchTextCount; ++t) {
        const QString& key = searchKeys()[t];
        const int shown = keyIndex().value(key, -1);
        const QVariant v = shown >= 0 ? row.values[shown] : fetchedValue(int(fetchedKeys().indexOf(key)));
        if (AttributeDescription::isAbsent(v))
            continue;
        row.hasText |= quint16(1u << t);
        row.folded[t] = textfolding::foldedUtf8(v.toString());
        if (row.folded[t].isEmpty() && textfolding::fold(v.toString(), kFold).isNull())
            row.nullFold |= quint16(1u << t);
    }
    return row;
}
