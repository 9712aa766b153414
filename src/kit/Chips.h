#pragma once

#include <QColor>
#include <QIcon>

class QPalette;
class QToolButton;
class QWidget;

// The removable chips of editable lists (tax rates, log filter strings) and their buttons.
namespace Chips {

// The fill of a chip: gray at a fifth of full opacity, readable on light and dark palettes.
QColor taxRateChipBackground();
// A circle with a cross, and a circle with a plus, in the palette's text colour.
QIcon settingsRemoveIcon(const QPalette& palette);
QIcon settingsAddIcon(const QPalette& palette);

// A capsule with a row layout inside (8 points left and right, 3 above and below); it paints itself,
// so that it follows palette changes.
QWidget* makeChip(QWidget* parent);
// A flat button with one of the icons above, named for screen readers by `text`.
QToolButton* removeButton(const QString& text, QWidget* parent);
QToolButton* addButton(const QString& text, QWidget* parent);
// A text field without frame or background, to sit inside a chip.
void makeBare(QWidget* field);

} // namespace Chips
