#pragma once

#include <Qt>

class DocumentSchema;
class ManagedObjectContext;
class QMimeData;
class QString;
class QYTreeObject;

// What documents dragged out of the document list do when they are dropped on a row of the source
// list: "Starred" stars them, "Trash" puts them in the trash, a category, contact or tag files
// them there, and the unassigned rows of those groups take the assignment away. With the reverse
// modifier held (Alt or Shift: many window managers keep Alt-drag for themselves) star, trash and
// tag are taken away instead. Main thread, on the library's main context.
class DropTargets
{
public:
    enum class Operation { none, link, remove };
    enum class Result { nothingChanged, changed, saveFailed };

    // Alt or Shift.
    static bool isReverse(Qt::KeyboardModifiers modifiers);

    // What a node offers for the drag: link for documents of this program (a tag node: remove
    // while reversed), none for anything else and for nodes that are no drop target.
    static Operation acceptsDrop(const QYTreeObject& node, const QMimeData* data, bool reverse);

    // Applies the node to every document of the drop that names `libraryUid` as its library and
    // still exists, then saves. Records of another library change nothing.
    static Result performDrop(const QYTreeObject& node, const QMimeData* data, ManagedObjectContext& context,
                              const QString& libraryUid, bool reverse);

    // The node's meaning for one document; false for a node that is no drop target.
    static bool applyDrop(const QYTreeObject& node, DocumentSchema& doc, bool reverse);
};
