#pragma once

class QWidget;

// Commits whatever is being edited in the window of `widget`: the focused line edit finishes
// editing (its value goes through its binding) and item views commit and close their editors.
// Afterwards no widget of the window has the focus. Before a window closes, a sheet is confirmed,
// or code reads edited values.
void forceEndEditing(QWidget* widget);
