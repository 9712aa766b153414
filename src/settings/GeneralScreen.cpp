#include "settings/GeneralScreen.h"

#include "settings/SettingsControls.h"
#include "settings/SettingsPaneLayout.h"

#include "foundation/Localization.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

GeneralScreen::GeneralScreen(ZqDefaults defaults, std::function<void()> check, QUrl help, QWidget* parent)
    : QWidget(parent),
      m_defaults(defaults),
      m_active(new QCheckBox(lc(QStringLiteral("g.reminder")), this)),
      m_when(new QWidget(this)),
      m_endOf(SettingsControls::makeChoice(
          {{lc(QStringLiteral("g.reminder.begin")), 0}, {lc(QStringLiteral("g.reminder.end")), 1}}, m_when)),
      m_period(SettingsControls::makeChoice({{lc(QStringLiteral("g.reminder.week")), 0},
                                             {lc(QStringLiteral("g.reminder.month")), 1},
                                             {lc(QStringLiteral("g.reminder.quarter")), 2}},
                                            m_when)),
      m_beta(new QCheckBox(lc(QStringLiteral("g.updates.beta")), this)),
      m_check(new QPushButton(lc(QStringLiteral("g.updates.check")), this))
{
    QGridLayout* grid = SettingsPaneLayout::makePane(this);
    QVBoxLayout* reminders = SettingsPaneLayout::addSection(grid, m_active);
    auto* row = new QHBoxLayout(m_when);
    row->setContentsMargins(0, 0, 0, 0);
    m_endOf->setAccessibleName(lc(QStringLiteral("g.reminder.begin")));
    m_period->setAccessibleName(lc(QStringLiteral("g.reminder.week")));
    row->addWidget(m_endOf);
    row->addWidget(new QLabel(lc(QStringLiteral("g.reminder.of")), m_when));
    row->addWidget(m_period);
    row->addStretch();
    reminders->addWidget(m_when);
    reminders->addWidget(SettingsPaneLayout::description(lc(QStringLiteral("g.reminder.description")), this));

    QVBoxLayout* updates =
        SettingsPaneLayout::addSection(grid, SettingsPaneLayout::title(lc(QStringLiteral("g.updates")), this));
    updates->addWidget(m_check, 0, Qt::AlignLeft);
    m_check->setVisible(bool(check));
    updates->addWidget(m_beta);
    updates->addWidget(SettingsPaneLayout::description(lc(QStringLiteral("g.updates.description")), this));
    auto* link = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>")
                                .arg(help.toString(QUrl::FullyEncoded).toHtmlEscaped(),
                                     lc(QStringLiteral("g.updates.website")).toHtmlEscaped()),
                            this);
    link->setOpenExternalLinks(true);
    link->setTextInteractionFlags(Qt::TextBrowserInteraction);
    updates->addWidget(link);

    connect(m_active, &QCheckBox::toggled, this, [this](bool on) {
        m_defaults.setReminderActive(on);
        refresh();
    });
    connect(m_endOf, &QComboBox::activated, this,
            [this](int index) { m_defaults.setReminderEndOf(m_endOf->itemData(index).toInt()); });
    connect(m_period, &QComboBox::activated, this,
            [this](int index) { m_defaults.setReminderPeriod(m_period->itemData(index).toInt()); });
    connect(m_beta, &QCheckBox::toggled, this, [this](bool on) { m_defaults.setBeta(on); });
    connect(m_check, &QPushButton::clicked, this, [check] {
        if (check)
            check();
    });
    refresh();
}

void GeneralScreen::refresh()
{
    SettingsControls::showChecked(m_active, m_defaults.reminderActive());
    // The choices keep their values while reminders are off.
    m_when->setEnabled(m_defaults.reminderActive());
    SettingsControls::showChoice(m_endOf, m_defaults.reminderEndOf());
    SettingsControls::showChoice(m_period, m_defaults.reminderPeriod());
    SettingsControls::showChecked(m_beta, m_defaults.beta());
}

void GeneralScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refresh();
}
