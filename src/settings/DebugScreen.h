#pragma once

#include "settings/ZqDefaults.h"

#include <QWidget>

class LogFilterTokensView;
class QCheckBox;

// The Debug pane, shown only with the "Debug" setting: the log filter strings and three switches
// of library synchronisation.
class DebugScreen : public QWidget
{
    Q_OBJECT
public:
    explicit DebugScreen(ZqDefaults defaults, QWidget* parent = nullptr);

    LogFilterTokensView* logFilter() const { return m_filter; }
    QCheckBox* noTimer() const { return m_timer; }
    QCheckBox* noFileChanges() const { return m_files; }
    QCheckBox* noWindowActive() const { return m_window; }
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    ZqDefaults m_defaults;
    LogFilterTokensView* m_filter;
    QCheckBox* m_timer;
    QCheckBox* m_files;
    QCheckBox* m_window;
};
