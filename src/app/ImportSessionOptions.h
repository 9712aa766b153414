#pragma once

#include <QSet>
#include <QString>

// What one batch of imports from outside carries: the note every document of the batch receives,
// whether the user started it, and the files to move to the trash once they are imported.
struct ImportSessionOptions
{
    bool manualMode = true;
    bool userNotify = false;
    QString notes;
    QSet<QString> deleteAfterImport; // file paths
};
