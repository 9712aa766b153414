#include "window/PaneChoice.h"

RightPane rightPaneFor(qsizetype selected, qsizetype arranged)
{
    if (selected == 1)
        return RightPane::Detail;
    if (selected >= 2 || arranged >= 1)
        return RightPane::Dashboard;
    return RightPane::Placeholder;
}

bool shouldSelectFirst(bool selectFirstEntry, qsizetype selected, qsizetype arranged)
{
    return selectFirstEntry && selected == 0 && arranged > 0;
}
