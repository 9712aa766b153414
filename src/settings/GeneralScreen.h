#pragma once

#include "settings/ZqDefaults.h"

#include <QUrl>
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QPushButton;

// The General pane: filing reminders (on or off, at the beginning or end of each week, month or
// quarter; they apply from the next start) and updates (check now, beta versions, the help page).
class GeneralScreen : public QWidget
{
    Q_OBJECT
public:
    // `check` runs an update check (none: the button is not offered); `help` is the help page.
    GeneralScreen(ZqDefaults defaults, std::function<void()> check, QUrl help, QWidget* parent = nullptr);

    QCheckBox* reminderActive() const { return m_active; }
    QComboBox* reminderEndOf() const { return m_endOf; }
    QComboBox* reminderPeriod() const { return m_period; }
    QCheckBox* beta() const { return m_beta; }
    QPushButton* checkButton() const { return m_check; }
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    ZqDefaults m_defaults;
    QCheckBox* m_active;
    QWidget* m_when;
    QComboBox* m_endOf;
    QComboBox* m_period;
    QCheckBox* m_beta;
    QPushButton* m_check;
};
