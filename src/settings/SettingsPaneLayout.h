#pragma once

#include <QLabel>
#include <QString>

class QGridLayout;
class QVBoxLayout;
class QWidget;

// The layout of an application settings pane: sections in rows, a label (or a control) on the
// left, the section's controls stacked on the right, at least 460 pixels wide in all.
namespace SettingsPaneLayout {

inline constexpr int kContentWidth = 460;

QGridLayout* makePane(QWidget* pane);
// A new row: `label` on the left (a title text when it is a QLabel), a column for the controls.
QVBoxLayout* addSection(QGridLayout* grid, QWidget* label);
QLabel* title(const QString& text, QWidget* parent);
// Small dimmed text under the controls.
QLabel* description(const QString& text, QWidget* parent);

} // namespace SettingsPaneLayout
