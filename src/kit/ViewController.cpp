/*
 * Makes the view on the first request and owns it through a QPointer, so after a deletion
 * elsewhere the next view() call makes another.
 */
#include "kit/ViewController.h"

#include "kit/ViewTree.h"

ViewController::ViewController(QObject* parent) : QObject(parent)
{
}

ViewController::~ViewController()
{
    delete m_view.data();
}

QWidget* ViewController::view()
{
    if (!m_view)
        setView(loadView());
    return m_view;
}

void ViewController::setView(QWidget* view)
{
    // Setting the same view again must not delete it.
    if (view == m_view)
        return;
    delete m_view.data();
    m_view = view;
    if (view)
        setHeldElsewhere(view, true);
}

void ViewController::setRepresentedObject(const QVariant& object)
{
    m_representedObject = object;
}

QWidget* ViewController::loadView()
{
    return new QWidget;
}
