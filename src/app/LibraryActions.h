#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <memory>

class LibrarySession;
class QWidget;
class QYTabrinoLibrary;

// The library's own menu and window actions: import, new entry, emptying the trash, search terms,
// help pages. They hold the session and its library weakly and do nothing once they have gone.
class LibraryActions
{
public:
    explicit LibraryActions(const std::shared_ptr<LibrarySession>& session);

    // The panel of files to import; the panel of a folder to import; a web address to import.
    void doImport(QWidget* window);
    void doImportFolder(QWidget* window);
    void doImportWebAddress(QWidget* window);
    // Scanned image data into the library's import, as PNG; returns at once, the import is queued
    // from the main loop.
    void handleData(const QByteArray& data);
    // The invoices of a file exported by the invoicing program GrandTotal, picked in a panel.
    void doImportFromGrandTotal(QWidget* window);
    // The invoices of such a file; a file that holds none is told to the user.
    void importGrandTotalFile(const QString& path);
    // A new empty document, saved and selected; its uid (empty without a library).
    QString doNewEntry();
    // Asks first; `confirm` answers the question (the window shows it).
    void doTrashDeletePermanentlyAll(bool confirmed);
    void doAddSearchTerm(const QString& term);
    void doSearchHelp();
    void doOpenImportHelpPage();
    void doSaveCopyTo();
    // "<QYTabrinoLibrary docs=N contacts=N categories=N tags=N>", deleted records counted.
    QString description() const;
    // The live documents in the trash.
    int trashCount() const;

private:
    void importFiles(const QStringList& paths);
    void importUrls(const QList<QUrl>& urls);

    std::weak_ptr<LibrarySession> m_session;
    std::weak_ptr<QYTabrinoLibrary> m_library;
};
