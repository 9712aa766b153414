#pragma once

#include <QPalette>

// The program's dark colours, for a desktop that prefers dark while its style draws light.
QPalette darkPalette();
