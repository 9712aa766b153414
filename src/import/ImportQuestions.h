#pragma once

#include "foundation/ServiceSlot.h"

#include <QString>
#include <QStringList>

// The questions and alerts of the import, which the windows show. They register one object at
// start-up (ServiceSlot); without one the import answers as a user who declines would. Main thread.
class ImportQuestions
{
public:
    virtual ~ImportQuestions() = default;

    // "This file is already in the library. Import it anyway?" True: import a second copy.
    virtual bool askImportDuplicate() = 0;

    enum class TrackFolderAnswer { no, addTracker };
    // Offers to observe a folder the user dropped; `neverAskAgain` set when the user ticked the box.
    virtual TrackFolderAnswer askTrackFolder(const QString& folderPath, bool& neverAskAgain) = 0;

    // A source record names a folder of this computer that was not set up here (it came with the
    // library from another computer): true when the user wants it observed.
    virtual bool confirmObservedFolder(const QString& folderPath) = 0;

    enum class MissingFolderAnswer { keep, removeTracker };
    // An observed folder is gone.
    virtual MissingFolderAnswer askMissingFolder(const QString& folderPath) = 0;

    // The failed imports of a batch (the first ones of `messages`; `count` in all).
    virtual void showImportErrors(const QString& title, const QStringList& messages) = 0;

    // What a batch did that the user should know but that went as asked (records that updated
    // documents, nothing found to import): shown as information, not as a failure.
    virtual void showImportNotices(const QString& title, const QStringList& messages)
    {
        showImportErrors(title, messages);
    }
};

inline std::shared_ptr<ImportQuestions> importQuestions()
{
    return ServiceSlot<ImportQuestions>::get();
}
