#include "store/ManagedObjectModel.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <numeric>

namespace {

struct RawEntity
{
    QString name;
    QString parent;
    bool abstract = false;
    QList<AttributeDescription> attributes;
    QList<QStringList> indexes;
    QList<std::pair<QString, QString>> flagKeyLists; // name, binary attribute
};

Failure<StoreError> invalid(const QString& text)
{
    return Failure{StoreError::make(StoreError::Code::InvalidModel, text)};
}

StoreResult<void> readEntity(const QJsonValue& value, RawEntity& out)
{
    if (!value.isObject())
        return invalid(QStringLiteral("an entity is not an object"));
    const QJsonObject o = value.toObject();
    out.name = o.value(u"name").toString();
    if (out.name.isEmpty())
        return invalid(QStringLiteral("an entity has no name"));
    out.parent = o.value(u"parent").toString();
    out.abstract = o.value(u"abstract").toBool(false);
    QSet<QString> seen;
    for (const QJsonValue& av : o.value(u"attributes").toArray()) {
        const QJsonObject a = av.toObject();
        const QString name = a.value(u"name").toString();
        const auto type = AttributeDescription::typeFromName(a.value(u"type").toString());
        if (name.isEmpty())
            return invalid(QStringLiteral("entity '%1' has an attribute without a name").arg(out.name));
        if (!type)
            return invalid(QStringLiteral("attribute '%1.%2' has an unknown type '%3'")
                               .arg(out.name, name, a.value(u"type").toString()));
        if (seen.contains(name))
            return invalid(QStringLiteral("attribute '%1.%2' is listed twice").arg(out.name, name));
        seen.insert(name);
        out.attributes.append(AttributeDescription(name, *type, a.value(u"scalar").toBool(false)));
    }
    for (const QJsonValue& iv : o.value(u"indexes").toArray()) {
        QStringList columns;
        for (const QJsonValue& c : iv.toArray())
            columns.append(c.toString());
        if (columns.isEmpty())
            return invalid(QStringLiteral("entity '%1' has an empty index").arg(out.name));
        out.indexes.append(columns);
    }
    for (const QJsonValue& lv : o.value(u"flagKeyLists").toArray()) {
        const QJsonObject l = lv.toObject();
        out.flagKeyLists.append({l.value(u"name").toString(), l.value(u"attribute").toString()});
    }
    return {};
}

} // namespace

StoreResult<ManagedObjectModelPtr> ManagedObjectModel::fromJson(const QByteArray& json)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (doc.isNull()) {
        return invalid(QStringLiteral("the model is not JSON: ") + parseError.errorString());
    }
    const QJsonValue entitiesValue = doc.object().value(u"entities");
    if (!entitiesValue.isArray()) {
        return invalid(QStringLiteral("the model has no list of entities"));
    }

    QList<RawEntity> raws;
    QHash<QString, int> byName;
    for (const QJsonValue& v : entitiesValue.toArray()) {
        RawEntity raw;
        if (const StoreResult<void> read = readEntity(v, raw); !read)
            return Failure{read.error()};
        if (byName.contains(raw.name)) {
            return invalid(QStringLiteral("entity '%1' is listed twice").arg(raw.name));
        }
        byName.insert(raw.name, int(raws.size()));
        raws.append(raw);
    }

    auto model = std::shared_ptr<ManagedObjectModel>(new ManagedObjectModel);
    for (const RawEntity& raw : raws) {
        auto e = std::make_unique<EntityDescription>();
        e->m_name = raw.name;
        e->m_abstract = raw.abstract;
        model->m_byName.insert(raw.name, e.get());
        model->m_entities.push_back(std::move(e));
    }
    // Parents, with a cycle check by walking each chain.
    for (qsizetype i = 0; i < raws.size(); ++i) {
        if (raws[i].parent.isEmpty())
            continue;
        const int p = byName.value(raws[i].parent, -1);
        if (p < 0) {
            return invalid(
                QStringLiteral("entity '%1' names an unknown parent '%2'").arg(raws[i].name, raws[i].parent));
        }
        model->m_entities[size_t(i)]->m_parent = model->m_entities[size_t(p)].get();
        model->m_entities[size_t(p)]->m_subentities.append(model->m_entities[size_t(i)].get());
    }
    for (const auto& e : model->m_entities) {
        int steps = 0;
        for (const EntityDescription* p = e->m_parent; p; p = p->m_parent)
            if (++steps > int(raws.size())) {
                return invalid(QStringLiteral("entity '%1' is its own ancestor").arg(e->m_name));
            }
    }
    // Attributes: the whole chain from the root down, so a child lists its parent's first.
    for (qsizetype i = 0; i < raws.size(); ++i) {
        EntityDescription& e = *model->m_entities[size_t(i)];
        QList<const EntityDescription*> chain;
        for (const EntityDescription* p = &e; p; p = p->m_parent)
            chain.prepend(p);
        for (const EntityDescription* link : chain) {
            for (const AttributeDescription& a : raws[byName.value(link->m_name)].attributes) {
                if (e.m_index.contains(a.name())) {
                    return invalid(
                        QStringLiteral("attribute '%1.%2' repeats an inherited one").arg(e.m_name, a.name()));
                }
                AttributeDescription copy = a;
                copy.m_index = int(e.m_attributes.size());
                e.m_index.insert(copy.name(), copy.m_index);
                e.m_attributes.append(copy);
            }
        }
        e.m_orderByName.resize(e.m_attributes.size());
        std::iota(e.m_orderByName.begin(), e.m_orderByName.end(), 0);
        std::sort(e.m_orderByName.begin(), e.m_orderByName.end(),
                  [&e](int a, int b) { return e.m_attributes[a].name() < e.m_attributes[b].name(); });
        e.m_uidIndex = e.m_index.value(QStringLiteral("uid"), -1);
        for (const QStringList& index : raws[i].indexes) {
            for (const QString& column : index)
                if (!e.m_index.contains(column)) {
                    return invalid(QStringLiteral("an index of entity '%1' names an unknown attribute '%2'")
                                       .arg(e.m_name, column));
                }
            e.m_indexes.append(index);
        }
        for (const EntityDescription* link : chain)
            for (const auto& [name, source] : raws[byName.value(link->m_name)].flagKeyLists) {
                const AttributeDescription* a = e.attribute(source);
                if (name.isEmpty() || e.m_index.contains(name) || e.flagKeyList(name) || !a
                    || a->type() != AttributeDescription::Type::Binary) {
                    return invalid(QStringLiteral("the list key '%1.%2' needs a new name and a binary attribute")
                                       .arg(e.m_name, name));
                }
                e.m_flagKeyLists.append({name, a->index()});
            }
    }
    return model;
}

StoreResult<ManagedObjectModelPtr> ManagedObjectModel::fromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Failure{StoreError::make(StoreError::Code::InvalidModel, QStringLiteral("cannot read the model file ")
                                                                            + path + QStringLiteral(": ")
                                                                            + file.errorString())};
    return fromJson(file.readAll());
}

QString ManagedObjectModel::mainBundlePath()
{
    return QStringLiteral(":");
}

QString ManagedObjectModel::sourceBundlePath()
{
    return QStringLiteral(PAPYRANT_RESOURCES_DIR);
}

QString ManagedObjectModel::modelPathInBundle(const QString& bundlePath)
{
    if (bundlePath.isEmpty())
        return {};
    const QString path = bundlePath + QStringLiteral("/model/model.json");
    return QFile::exists(path) ? path : QString();
}

const EntityDescription* ManagedObjectModel::entity(const QString& name) const
{
    return m_byName.value(name, nullptr);
}

QList<const EntityDescription*> ManagedObjectModel::entities() const
{
    QList<const EntityDescription*> list;
    for (const auto& e : m_entities)
        list.append(e.get());
    return list;
}

QStringList ManagedObjectModel::entityNames() const
{
    QStringList names;
    for (const auto& e : m_entities)
        names.append(e->m_name);
    return names;
}
