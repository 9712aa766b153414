#pragma once

#include "kit/LibraryLink.h"

#include <QObject>
#include <QPointer>
#include <QVariant>

#include <memory>

class QYWindow;

// The controller of one window: the object it shows and the library it belongs to, both plain
// stored values.
class QYWindowController : public QObject
{
    Q_OBJECT
public:
    explicit QYWindowController(QObject* parent = nullptr);
    ~QYWindowController() override;

    QVariant representedObject() const { return m_representedObject; }
    void setRepresentedObject(const QVariant& object) { m_representedObject = object; }

    std::shared_ptr<QYTabrinoLibrary> library() const { return m_library.lock(); }
    void setLibrary(const std::shared_ptr<QYTabrinoLibrary>& library);

    // The controlled window; the controller owns it (it is deleted with the controller).
    QYWindow* window() const;
    void setWindow(QYWindow* window);

signals:
    void libraryChanged();

private:
    QVariant m_representedObject;
    std::weak_ptr<QYTabrinoLibrary> m_library;
    QPointer<QObject> m_window; // a QYWindow
};
