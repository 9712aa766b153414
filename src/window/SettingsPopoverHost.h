#pragma once

#include <QObject>

#include <functional>
#include <memory>

class LibraryWindow;
class QYTabrinoLibrary;

// Opens the settings popover of a source-list row when the row's action button (which it puts on
// the source list) posts NOTIFICATION_showPopover (object: the row's node; user info "sender": the
// button); a post without a node only closes the popover shown.
class SettingsPopoverHost : public QObject
{
    Q_OBJECT
public:
    using LibraryLookup = std::function<std::shared_ptr<QYTabrinoLibrary>()>;

    explicit SettingsPopoverHost(LibraryWindow* window, LibraryLookup library = {});
    ~SettingsPopoverHost() override;

private:
    LibraryWindow* m_window;
    LibraryLookup m_library;
    int m_token = 0;
};
