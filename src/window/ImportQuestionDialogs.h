#pragma once

#include "import/ImportQuestions.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

// The import's questions and alerts as the program's modal dialogs, over the active window (or
// `parent` when one is given). Where the second answer changes something for good (a second copy
// of a file, a folder observed on this computer, a tracker removed) the first button is the
// default and what Escape gives; the offer to track a dropped folder defaults to "Add Tracker",
// and Escape skips it. Main thread.
class ImportQuestionDialogs : public ImportQuestions
{
public:
    explicit ImportQuestionDialogs(QWidget* parent = nullptr) : m_parent(parent) {}

    bool askImportDuplicate() override;
    TrackFolderAnswer askTrackFolder(const QString& folderPath, bool& neverAskAgain) override;
    bool confirmObservedFolder(const QString& folderPath) override;
    MissingFolderAnswer askMissingFolder(const QString& folderPath) override;
    void showImportErrors(const QString& title, const QStringList& messages) override;
    void showImportNotices(const QString& title, const QStringList& messages) override;

private:
    QWidget* parentWidget() const;
    void showList(QMessageBox::Icon icon, const QString& title, const QStringList& messages);

    QPointer<QWidget> m_parent;
};
