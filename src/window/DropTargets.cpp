#include "window/DropTargets.h"

#include "model/AttributeKeys.h"
#include "window/QYTreeObject.h"

#include "import/PasteboardTypes.h"

#include "model/DocumentSchema.h"

#include "store/ManagedObjectContext.h"

#include "foundation/JsonReader.h"
#include "foundation/MuraLogger.h"

#include <QMimeData>

namespace {

using Kind = QYTreeObject::Kind;

bool isTarget(const QYTreeObject& node)
{
    switch (node.kind()) {
    case Kind::Star:
    case Kind::Trash:
    case Kind::Category:
    case Kind::Contact:
    case Kind::Tag: return true;
    default: return false;
    }
}

} // namespace

bool DropTargets::isReverse(Qt::KeyboardModifiers modifiers)
{
    return modifiers & (Qt::AltModifier | Qt::ShiftModifier);
}

DropTargets::Operation DropTargets::acceptsDrop(const QYTreeObject& node, const QMimeData* data, bool reverse)
{
    if (!isTarget(node) || !data || !data->hasFormat(PasteboardTypes::own3))
        return Operation::none;
    if (node.kind() == Kind::Tag && reverse)
        return Operation::remove;
    return Operation::link;
}

bool DropTargets::applyDrop(const QYTreeObject& node, DocumentSchema& doc, bool reverse)
{
    const QString& entity = node.entityUid();
    switch (node.kind()) {
    case Kind::Star: doc.setValue(attr::star, !reverse); return true;
    case Kind::Trash: doc.setZqIsArchived(!reverse); return true;
    case Kind::Category:
        if (entity.isEmpty())
            doc.setValue(attr::category, QVariant());
        else
            doc.assignSmartCategory(entity, true);
        return true;
    case Kind::Contact:
        if (entity.isEmpty())
            doc.setValue(attr::contact, QVariant());
        else
            doc.assignSmartContact(entity, true, true);
        return true;
    case Kind::Tag:
        if (entity.isEmpty())
            doc.setZqTags({});
        else
            doc.zqSetTag(entity, !reverse);
        return true;
    default: return false;
    }
}

DropTargets::Result DropTargets::performDrop(const QYTreeObject& node, const QMimeData* data,
                                             ManagedObjectContext& context, const QString& libraryUid, bool reverse)
{
    if (!isTarget(node) || !data || libraryUid.isEmpty())
        return Result::nothingChanged;
    const auto payload = parseJson(data->data(PasteboardTypes::own3));
    if (!payload || payload->typeId() != QMetaType::QVariantMap)
        return Result::nothingChanged;
    const QVariantMap envelope = payload->toMap();
    // Only documents dragged out of this very library object are changed.
    const QVariant id = envelope.value(QStringLiteral("id"));
    if (id.typeId() != QMetaType::QString || id.toString() != libraryUid)
        return Result::nothingChanged;
    const QVariant items = envelope.value(QStringLiteral("items"));
    if (items.typeId() != QMetaType::QVariantList)
        return Result::nothingChanged;
    bool changed = false;
    context.performAndWait([&] {
        for (const QVariant& item : items.toList()) {
            const QVariant uid = item.toMap().value(QStringLiteral("id"));
            if (uid.typeId() != QMetaType::QString)
                continue;
            if (auto* doc = BaseSchema::zqGetRecord<DocumentSchema>(&context, uid.toString()))
                changed = applyDrop(node, *doc, reverse) || changed;
        }
    });
    if (!changed)
        return Result::nothingChanged;
    // A drop whose save failed is told as such, not answered as a success.
    if (!context.zqSaveAndHandleError()) {
        MuraLogger::warning(QStringLiteral("#win drop on %1 could not be saved").arg(node.uid()));
        return Result::saveFailed;
    }
    return Result::changed;
}
