#pragma once

#include "store/Predicate.h"
#include "store/SortDescriptor.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QYTreeObject;
using QYTreeObjectPtr = std::shared_ptr<QYTreeObject>;

// One row of the library window's source list: what the row shows (title, icon, badge, dimming)
// and what the document list needs when it is selected (the predicate and the default order).
// Trees are built whole off the main thread, handed over, and afterwards changed only in title,
// badge and count; a parent owns its children, the parent link is weak.
class QYTreeObject : public std::enable_shared_from_this<QYTreeObject>
{
public:
    // The kinds of rows. Drop targets share a base kind, which the equality rule treats as a
    // class with subclasses.
    enum class Kind { Plain, Group, Journal, Import, DropTarget, Star, Trash, Category, Contact, Tag };

    explicit QYTreeObject(QString title, Kind kind = Kind::Plain);
    // A node with the localised "Untitled" title.
    QYTreeObject();
    static QYTreeObjectPtr make(const QString& title, Kind kind = Kind::Plain);

    Kind kind() const { return m_kind; }
    // True when this node is of `kind` or of a kind derived from it.
    bool isKindOf(Kind kind) const;

    const QList<QYTreeObjectPtr>& children() const { return m_children; }
    void appendChild(QYTreeObjectPtr child) { m_children.append(std::move(child)); }
    bool isLeaf() const { return m_children.isEmpty(); }
    QYTreeObjectPtr parentNode() const { return m_parent.lock(); }

    // The title when no uid was set.
    QString uid() const { return m_uid.isNull() ? m_title : m_uid; }
    void setUid(const QString& uid) { m_uid = uid; }
    // The uid, to which node kinds may add (the recent-imports node adds its day).
    QString hashString() const;
    void setDateString(const QString& dateString) { m_dateString = dateString; }
    const QString& dateString() const { return m_dateString; }

    const QString& title() const { return m_title; }
    // Changes only a different title, and then posts NOTIFICATION_updateTreeNodeTitle with the node.
    void setTitle(const QString& title);

    // Nothing for an empty text or "0".
    QString badge() const;
    void setBadge(const QString& badge) { m_badge = badge; }
    const PredicatePtr& badgePredicate() const { return m_badgePredicate; }
    void setBadgePredicate(PredicatePtr predicate) { m_badgePredicate = std::move(predicate); }
    qint64 count() const { return m_count; }
    void setCount(qint64 count) { m_count = count; }

    // The icon's name; "Action" when none was set.
    QString image() const { return m_image.isEmpty() ? QStringLiteral("Action") : m_image; }
    void setImage(const QString& image) { m_image = image; }

    const PredicatePtr& predicate() const { return m_predicate; }
    void setPredicate(PredicatePtr predicate);
    const QList<SortDescriptor>& sorting() const { return m_sorting; }
    void setSorting(QList<SortDescriptor> sorting) { m_sorting = std::move(sorting); }

    bool isSourceGroup() const { return m_sourceGroup; }
    void setSourceGroup(bool on) { m_sourceGroup = on; }
    bool isDimmed() const { return m_dimmed; }
    void setDimmed(bool on) { m_dimmed = on; }
    bool isTrash() const { return m_trash; }
    void setTrash(bool on) { m_trash = on; }
    std::optional<bool> editable() const { return m_editable; }
    void setEditable(std::optional<bool> editable) { m_editable = editable; }
    // The contact, category or tag record behind the node, by uid; empty on fixed nodes.
    const QString& entityUid() const { return m_entityUid; }
    void setEntityUid(const QString& uid) { m_entityUid = uid; }
    const QString& entityNotes() const { return m_entityNotes; }
    void setEntityNotes(const QString& notes) { m_entityNotes = notes; }

    bool hasSettingsViewController() const;
    static constexpr double cellHeight = 20.0;
    QString cellName() const { return m_sourceGroup ? QStringLiteral("HeaderCell") : QStringLiteral("DataCell"); }

    // Points every descendant at its parent.
    void updateParents();
    // Pre-order over the descendants (not this node); true when the block asked to stop.
    bool enumerateChildrenRecursive(const std::function<void(const QYTreeObjectPtr&, bool& stop)>& block) const;
    // The first descendant in pre-order with that uid.
    QYTreeObjectPtr childNodeByUID(const QString& uid) const;

    // Same kind (or derived), uid, children, title, dimming and predicate; badges, icons and
    // counts take no part, so that a badge change alone is never a different tree.
    bool isEqual(const QYTreeObject& other) const;
    static bool listsEqual(const QList<QYTreeObjectPtr>& a, const QList<QYTreeObjectPtr>& b);

    // The indented debug form of the node and its subtree.
    QString description() const;

private:
    Kind m_kind;
    QList<QYTreeObjectPtr> m_children;
    std::weak_ptr<QYTreeObject> m_parent;
    QString m_uid;
    QString m_title;
    QString m_badge;
    QString m_image;
    QString m_dateString;
    QString m_entityUid;
    QString m_entityNotes;
    PredicatePtr m_badgePredicate;
    PredicatePtr m_predicate;
    QList<SortDescriptor> m_sorting;
    qint64 m_count = -1;
    bool m_sourceGroup = false;
    bool m_dimmed = false;
    bool m_trash = false;
    std::optional<bool> m_editable;
};

// Lookups over root lists, as the outline's model does them.
QYTreeObjectPtr nodeForUID(const QList<QYTreeObjectPtr>& roots, const QString& uid);
QYTreeObjectPtr nodeForObject(const QList<QYTreeObjectPtr>& roots, const QYTreeObject* node);
