/*
 * Copies a widget tree by writing it as a form description into a memory buffer and reading it
 * back. The builder first gathers the meta-objects of the original tree, so that during the load
 * it can make classes QFormBuilder does not. Afterwards the geometry is set and the dynamic
 * properties are carried over by walking both trees side by side.
 */
#include "kit/ViewClone.h"

#include "foundation/MuraLogger.h"

#include <QBuffer>
#include <QHash>
#include <QMetaObject>
#include <QWidget>
#include <QtDesigner/QFormBuilder>

namespace {

// Reads a description back; the classes of the original tree it does not know itself are made
// from their meta-objects.
class CloneBuilder : public QFormBuilder
{
public:
    explicit CloneBuilder(const QWidget* original) { collect(original); }

protected:
    QWidget* createWidget(const QString& className, QWidget* parent, const QString& name) override
    {
        if (QWidget* known = QFormBuilder::createWidget(className, parent, name))
            return known;
        const QMetaObject* meta = m_classes.value(className);
        QWidget* made = nullptr;
        if (meta) {
            // This succeeds only for a class with an invokable constructor taking a QWidget
            // pointer; otherwise it gives null and the base classes are tried.
            if (QObject* object = meta->newInstance(Q_ARG(QWidget*, parent))) {
                made = qobject_cast<QWidget*>(object);
                // An object that is not a widget would stay behind unused, so it goes at once.
                if (!made)
                    delete object;
            }
            // Climbs one class at a time and stops at the first one the form builder can make: a
            // class derived from QYView is tried as QYView, then as QWidget.
            for (const QMetaObject* base = meta->superClass(); !made && base; base = base->superClass())
                made = QFormBuilder::createWidget(QString::fromLatin1(base->className()), parent, name);
            if (made)
                MuraLogger::debug(QStringLiteral("#ui clone of %1 made as %2")
                                      .arg(className, QString::fromLatin1(made->metaObject()->className())));
        }
        if (made)
            made->setObjectName(name);
        return made;
    }

private:
    void collect(const QWidget* view)
    {
        m_classes.insert(QString::fromLatin1(view->metaObject()->className()), view->metaObject());
        // Direct children are enough, since the recursion reaches the deeper ones.
        for (const QWidget* child : view->findChildren<const QWidget*>(Qt::FindDirectChildrenOnly))
            collect(child);
    }

    QHash<QString, const QMetaObject*> m_classes;
};

// The form writer keeps the declared properties only: the dynamic ones (the keys a .ui file sets
// on kit views) go over along the two trees, which have the same shape.
void copyDynamicProperties(const QWidget* from, QWidget* to)
{
    // Names starting with _q_ are reserved for Qt's own use and stay behind.
    for (const QByteArray& name : from->dynamicPropertyNames())
        if (!name.startsWith("_q_"))
            to->setProperty(name.constData(), from->property(name.constData()));
    const auto fromChildren = from->findChildren<const QWidget*>(Qt::FindDirectChildrenOnly);
    const auto toChildren = to->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // Children are paired by position, which means nothing when the counts differ. The walk ends
    // for this branch, with the properties of the two parents already copied.
    if (fromChildren.size() != toChildren.size())
        return;
    for (qsizetype i = 0; i < fromChildren.size(); ++i)
        copyDynamicProperties(fromChildren[i], toChildren[i]);
}

} // namespace

QWidget* cloneView(const QWidget* view)
{
    if (!view)
        return nullptr;
    QBuffer description;
    description.open(QIODevice::ReadWrite);
    CloneBuilder builder(view);
    builder.save(&description, const_cast<QWidget*>(view));
    // Saving leaves the position at the end of the buffer; without the rewind, load would find
    // nothing to read.
    description.seek(0);
    QWidget* copy = builder.load(&description);
    if (!copy) {
        MuraLogger::warning(QStringLiteral("#ui no copy of %1: %2")
                                .arg(QString::fromLatin1(view->metaObject()->className()), builder.errorString()));
        return nullptr;
    }
    copy->setGeometry(view->geometry());
    copyDynamicProperties(view, copy);
    return copy;
}
