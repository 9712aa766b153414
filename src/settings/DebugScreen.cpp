#include "settings/DebugScreen.h"

#include "settings/LogFilterTokensView.h"
#include "settings/SettingsControls.h"
#include "settings/SettingsPaneLayout.h"

#include "foundation/Localization.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QVBoxLayout>

DebugScreen::DebugScreen(ZqDefaults defaults, QWidget* parent)
    : QWidget(parent),
      m_defaults(defaults),
      m_filter(new LogFilterTokensView([this] { return m_defaults.logFilterExcludeStrings(); },
                                       [this](const QString& text) { m_defaults.setLogFilterExcludeStrings(text); },
                                       this)),
      m_timer(new QCheckBox(lc(QStringLiteral("No sync timer")), this)),
      m_files(new QCheckBox(lc(QStringLiteral("No 'file change' trigger")), this)),
      m_window(new QCheckBox(lc(QStringLiteral("No 'window active' trigger")), this))
{
    QGridLayout* grid = SettingsPaneLayout::makePane(this);
    SettingsPaneLayout::addSection(grid, SettingsPaneLayout::title(lc(QStringLiteral("Log Filer")), this))
        ->addWidget(m_filter);
    QVBoxLayout* sync =
        SettingsPaneLayout::addSection(grid, SettingsPaneLayout::title(lc(QStringLiteral("Sync")), this));
    sync->addWidget(m_timer);
    sync->addWidget(m_files);
    sync->addWidget(m_window);
    connect(m_timer, &QCheckBox::toggled, this, [this](bool on) { m_defaults.setTabrinoSyncIgnoreTimeInterval(on); });
    connect(m_files, &QCheckBox::toggled, this, [this](bool on) { m_defaults.setTabrinoSyncIgnoreFileChanges(on); });
    connect(m_window, &QCheckBox::toggled, this, [this](bool on) { m_defaults.setTabrinoSyncIgnoreWindowActive(on); });
    refresh();
}

void DebugScreen::refresh()
{
    m_filter->refresh();
    SettingsControls::showChecked(m_timer, m_defaults.tabrinoSyncIgnoreTimeInterval());
    SettingsControls::showChecked(m_files, m_defaults.tabrinoSyncIgnoreFileChanges());
    SettingsControls::showChecked(m_window, m_defaults.tabrinoSyncIgnoreWindowActive());
}

void DebugScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refresh();
}
