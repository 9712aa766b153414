#pragma once

#include "kit/LibraryLink.h"

#include <QMainWindow>
#include <QPointer>
#include <QVariant>

#include <memory>

class QYWindowController;

// The base of the program's windows: it shows the library of its controller, commits edits
// before it closes, translates its title and toolbars once loaded, and can serve as a sheet.
class QYWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit QYWindow(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~QYWindow() override;

    QVariant representedObject() const { return m_representedObject; }
    void setRepresentedObject(const QVariant& object) { m_representedObject = object; }

    QYWindowController* windowController() const;
    // Called by QYWindowController::setWindow.
    void setWindowController(QYWindowController* controller);

    // The controller's library when it is the open one; otherwise (logged) the open library.
    std::shared_ptr<QYTabrinoLibrary> library() const;

    // To run once the window's content is built (after setupUi): the title and the toolbars are
    // translated.
    virtual void awakeFromNib();

public slots:
    // The confirm button of a sheet: commits edits, ends the sheet with code 0 and hides the window.
    void doConfirmSheet();

signals:
    // The window's library may have changed (its controller or the controller's library did).
    void libraryChanged();
    // The sheet this window is has ended with `returnCode`.
    void sheetEnded(int returnCode);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QVariant m_representedObject;
    QPointer<QObject> m_controller; // a QYWindowController
    QMetaObject::Connection m_libraryConnection;
};
