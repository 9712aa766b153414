#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class PropertyPane;

// The property panes by name ("QYInfoDate"), as the pane stack makes them. The panes of this
// folder are entered on first use; a pane built elsewhere enters itself once at start-up.
class PaneRegistry
{
public:
    using Factory = std::function<std::unique_ptr<PropertyPane>()>;
    static void registerPane(const QString& name, Factory factory);
    // A new pane of that name, or nullptr when no pane has the name.
    static std::unique_ptr<PropertyPane> make(const QString& name);
    static QStringList names();
};
