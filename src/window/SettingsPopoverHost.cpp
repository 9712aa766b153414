#include "window/SettingsPopoverHost.h"

#include "window/LibraryWindow.h"
#include "window/SelectedDocuments.h"
#include "window/SettingsPopover.h"
#include "window/SourceRowActionButton.h"
#include "window/SourceTreeModel.h"

#include "library/QYTabrinoLibrary.h"

#include "foundation/NotificationCenter.h"
#include "foundation/Notifications.h"

#include <QAbstractButton>

SettingsPopoverHost::SettingsPopoverHost(LibraryWindow* window, LibraryLookup library)
    : QObject(window), m_window(window), m_library(library ? std::move(library) : LibraryLookup(&currentWindowLibrary))
{
    new SourceRowActionButton(window->sourceList(), window->tree());
    m_token = NotificationCenter::defaultCenter().addObserver(
        NOTIFICATION_showPopover, nullptr, [this](const Notification& notification) {
            const auto* object = static_cast<const QYTreeObject*>(notification.object);
            // The node must be one of this window's tree: a pointer is never followed blindly.
            const QYTreeObjectPtr node = object ? nodeForObject(m_window->tree()->roots(), object) : nullptr;
            if (!node) {
                if (SettingsPopover* shown = SettingsPopover::shown(); shown && !object)
                    shown->close();
                return;
            }
            const auto library = m_library();
            if (!library || !library->moc())
                return;
            QWidget* host = m_window->centralWidget();
            QRect anchor;
            if (auto* button = qobject_cast<QAbstractButton*>(
                    notification.userInfo.value(QStringLiteral("sender")).value<QObject*>()))
                anchor = button->parentWidget()
                             ? QRect(button->parentWidget()->mapTo(host, button->geometry().topLeft()), button->size())
                             : button->geometry();
            SettingsPopover::showFor(*node, *library->moc(), host, anchor);
        });
}

SettingsPopoverHost::~SettingsPopoverHost()
{
    NotificationCenter::defaultCenter().removeObserver(m_token);
}
