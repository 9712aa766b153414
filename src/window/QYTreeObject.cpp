#include "window/QYTreeObject.h"

#include "foundation/Localization.h"
#include "foundation/MuraLogger.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Notifications.h"

namespace {

bool predicatesEqual(const PredicatePtr& a, const PredicatePtr& b)
{
    if (!a || !b)
        return !a && !b;
    return a == b || a->format() == b->format();
}

} // namespace

QYTreeObject::QYTreeObject(QString title, Kind kind) : m_kind(kind), m_title(std::move(title))
{
}

QYTreeObject::QYTreeObject() : QYTreeObject(lc(QStringLiteral("Untitled")))
{
}

QYTreeObjectPtr QYTreeObject::make(const QString& title, Kind kind)
{
    return std::make_shared<QYTreeObject>(title, kind);
}

bool QYTreeObject::isKindOf(Kind kind) const
{
    if (kind == m_kind || kind == Kind::Plain)
        return true;
    if (kind == Kind::DropTarget)
        return m_kind == Kind::Star || m_kind == Kind::Trash || m_kind == Kind::Category || m_kind == Kind::Contact
               || m_kind == Kind::Tag;
    return false;
}

QString QYTreeObject::hashString() const
{
    return m_kind == Kind::Import ? uid() + m_dateString : uid();
}

void QYTreeObject::setTitle(const QString& title)
{
    if (title == m_title)
        return;
    MuraLogger::info(QStringLiteral("TITLE %1 %2").arg(title, m_entityUid));
    m_title = title;
    NotificationCenter::defaultCenter().post(NOTIFICATION_updateTreeNodeTitle, this);
}

QString QYTreeObject::badge() const
{
    if (m_badge.isEmpty() || m_badge == u"0")
        return {};
    return m_badge;
}

void QYTreeObject::setPredicate(PredicatePtr predicate)
{
    if (!predicatesEqual(predicate, m_predicate))
        m_predicate = std::move(predicate);
}

bool QYTreeObject::hasSettingsViewController() const
{
    return m_kind == Kind::Category || m_kind == Kind::Contact || m_kind == Kind::Tag;
}

void QYTreeObject::updateParents()
{
    for (const QYTreeObjectPtr& child : m_children) {
        child->updateParents();
        child->m_parent = weak_from_this();
    }
}

bool QYTreeObject::enumerateChildrenRecursive(
    const std::function<void(const QYTreeObjectPtr&, bool& stop)>& block) const
{
    for (const QYTreeObjectPtr& child : m_children) {
        bool stop = false;
        block(child, stop);
        if (stop || child->enumerateChildrenRecursive(block))
            return true;
    }
    return false;
}

QYTreeObjectPtr QYTreeObject::childNodeByUID(const QString& uid) const
{
    if (uid.isNull())
        return nullptr;
    QYTreeObjectPtr found;
    enumerateChildrenRecursive([&](const QYTreeObjectPtr& node, bool& stop) {
        if (node->uid() == uid) {
            found = node;
            stop = true;
        }
    });
    return found;
}

bool QYTreeObject::isEqual(const QYTreeObject& other) const
{
    if (this == &other)
        return true;
    if (!other.isKindOf(m_kind))
        return false;
    const QString a = uid();
    const QString b = other.uid();
    if (a.isEmpty() != b.isEmpty() || a != b)
        return false;
    if (!listsEqual(m_children, other.m_children))
        return false;
    if (m_title != other.m_title || m_dimmed != other.m_dimmed)
        return false;
    return predicatesEqual(m_predicate, other.m_predicate);
}

bool QYTreeObject::listsEqual(const QList<QYTreeObjectPtr>& a, const QList<QYTreeObjectPtr>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!a[i]->isEqual(*b[i]))
            return false;
    return true;
}

QString QYTreeObject::description() const
{
    QString text = QStringLiteral("%1 (%2) #%3  %4")
                       .arg(uid(), m_title)
                       .arg(badge().toInt())
                       .arg(m_dimmed ? QStringLiteral("❌") : QString());
    if (!m_children.isEmpty()) {
        text += u'\n';
        for (const QYTreeObjectPtr& child : m_children)
            for (const QString& line : child->description().split(u'\n', Qt::SkipEmptyParts))
                text += QStringLiteral("  ") + line + u'\n';
    }
    return text;
}

namespace {

template <class Match>
QYTreeObjectPtr findNode(const QList<QYTreeObjectPtr>& nodes, const Match& match)
{
    for (const QYTreeObjectPtr& node : nodes) {
        if (match(*node))
            return node;
        if (QYTreeObjectPtr found = findNode(node->children(), match))
            return found;
    }
    return nullptr;
}

} // namespace

QYTreeObjectPtr nodeForUID(const QList<QYTreeObjectPtr>& roots, const QString& uid)
{
    if (uid.isNull())
        return nullptr;
    return findNode(roots, [&](const QYTreeObject& n) { return n.uid() == uid; });
}

QYTreeObjectPtr nodeForObject(const QList<QYTreeObjectPtr>& roots, const QYTreeObject* node)
{
    if (!node)
        return nullptr;
    return findNode(roots, [&](const QYTreeObject& n) { return &n == node; });
}
