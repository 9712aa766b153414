#pragma once

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QWidget>

// A controller that owns one view: made on first use by loadView() (or given with setView), and
// destroyed with the controller wherever it is shown. Hosts (QYView, ExtensionView) place the view
// and take it out again; they never delete it.
class ViewController : public QObject
{
    Q_OBJECT
public:
    explicit ViewController(QObject* parent = nullptr);
    ~ViewController() override;

    QWidget* view();
    bool isViewLoaded() const { return !m_view.isNull(); }
    // Replaces the view; the controller owns the new one and deletes the old one.
    void setView(QWidget* view);

    QVariant representedObject() const { return m_representedObject; }
    virtual void setRepresentedObject(const QVariant& object);

protected:
    // Makes the view; a plain widget unless a subclass builds its own.
    virtual QWidget* loadView();

private:
    QPointer<QWidget> m_view;
    QVariant m_representedObject;
};
