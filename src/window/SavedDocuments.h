#pragma once

#include "window/QYTreeFactory.h"

#include <QHash>
#include <QVariant>
#include <QVector>

#include <optional>

class EntityDescription;
struct ChangeSet;
struct Notification;

// The documents saves changed, each with its stored values before the first of the saves and after
// the last, so that the source list follows them without reading the library again: the tree's input
// moves on by them (a new financial year, the newest import, the documents without a date) and the
// badge counts change by what left and entered each node.
class SavedDocuments
{
public:
    // One document: its stored values by attribute index (absent values invalid); nothing before
    // an insertion or after a deletion.
    struct Document
    {
        std::optional<QVector<QVariant>> before, after;
    };

    // Takes the changes of one save in: its documents, and whether it changed any other record (the
    // groups, the settings), which only a new reading answers. Call it where the save reports.
    void add(const ChangeSet& changes);
    // Takes in what another round of saves gathered, after this one's.
    void add(const SavedDocuments& later);

    bool isEmpty() const { return m_documents.isEmpty() && !m_others; }
    bool changedOthers() const { return m_others; }
    const QHash<QString, Document>& documents() const { return m_documents; }
    const EntityDescription* entity() const { return m_entity; }

    // The input a new reading would give after these saves, when the changes tell it; nothing when
    // only a new reading can (a document left a financial year, which may now be empty; the newest
    // import lost a document; a record other than a document changed).
    std::optional<QYTreeFactory::TreeInput> advance(const QYTreeFactory::TreeInput& input) const;
    // The same tree is built from both inputs.
    static bool sameTree(const QYTreeFactory::TreeInput& a, const QYTreeFactory::TreeInput& b);

    // The sync engine's notice (to update the view, tree or badges) is about changes that the
    // library's context's next save reports (it carries their origin): the list and the tree
    // follow that save.
    static bool followedBySaves(const Notification& notice);

    // How the number of documents matching the predicate changed; nothing when it does not bind to
    // the documents.
    std::optional<qint64> countChange(const Predicate& predicate) const;

private:
    const EntityDescription* m_entity = nullptr;
    QHash<QString, Document> m_documents; // by uid
    bool m_others = false;
};
