#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

// What one batch of imports came to: the documents it made, how many of its files were in the
// library already, and why the others were refused.
struct ImportOutcome
{
    QStringList imported; // uids of the documents made
    qint64 duplicates = 0;
    QStringList errors;
};

// What one batch of imports from outside carries: the note every document of the batch receives,
// whether the user started it, and the files to move to the trash once they are imported.
struct ImportSessionOptions
{
    bool manualMode = true;
    bool userNotify = false;
    QString notes;
    QSet<QString> deleteAfterImport; // file paths
    // Runs on the main thread once every job of the batch has ended (a script command's answer).
    std::function<void(const ImportOutcome&)> finished;
};
