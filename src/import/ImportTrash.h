#pragma once

#include <QString>

// Moves an imported original to the trash `delayMs` from now, on the main thread; when the trash
// refuses it, into the folder ".TabrinoTrash" beside it. Call on the main thread.
void scheduleTrash(const QString& path, int delayMs);

// The move itself, at once.
void moveImportedOriginalToTrash(const QString& path);
