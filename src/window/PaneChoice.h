#pragma once

#include <QtGlobal>

// What the right-hand pane shows for the document list's selection.
enum class RightPane { Detail, Dashboard, Placeholder };

// One selected document: its detail; several, or none out of a non-empty list: the dashboard over
// them (or over all listed documents); an empty list: the placeholder.
RightPane rightPaneFor(qsizetype selected, qsizetype arranged);

// Whether an arrangement selects the first document: only on the nodes that ask for it, for a
// non-empty list without a selection.
bool shouldSelectFirst(bool selectFirstEntry, qsizetype selected, qsizetype arranged);
