#pragma once

#include <optional>

class QApplication;

// Light or dark, as the desktop prefers (the freedesktop settings portal's "color-scheme"). Qt's
// platform themes of GNOME and KDE bring their palettes themselves; where the desktop says "dark"
// and the style still draws light, the program switches to the Fusion style with a dark palette.
namespace ColorScheme {

// 1 prefers dark, 2 prefers light, 0 no preference; nothing when no portal answers.
std::optional<int> desktopPreference();
// True when the dark palette was applied.
bool apply(QApplication& app);
bool paletteIsDark();

} // namespace ColorScheme
