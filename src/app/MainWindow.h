#pragma once

#include "app/LibraryActions.h"

#include "window/LibraryWindow.h"

#include <memory>

class AppActions;
class DocumentSchema;
class DocumentDetailView;
class LibrarySession;
class QYTabrinoLibrary;

// The program's window of the open library: the library window with the program's menus, and the
// detail of the selected document in its right pane.
class MainWindow : public LibraryWindow
{
    Q_OBJECT
public:
    MainWindow(const std::shared_ptr<LibrarySession>& session, AppActions& actions, const QString& scriptsFolder);
    ~MainWindow() override;

    // The library this window was made for (the base's library() is the open one).
    std::shared_ptr<QYTabrinoLibrary> shownLibrary() const { return m_library.lock(); }
    // The library is closing: the window, which goes later, shows none of its records again (an
    // import that ends during the closing still asks to select what it made).
    void letGoOfLibrary();
    DocumentDetailView* detailView() const { return m_detailView; }
    // Shows the library settings in place of the list, at one of their sections ("banking" for
    // the payment account, LibrarySettingsView::sectionNames()).
    void showLibrarySettings(const QString& section = {});
    QAction* librarySettingsAction() const { return m_librarySettingsAction; }
    QAction* preferencesAction() const { return m_preferencesAction; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildMenus();
    // Whether the library keeps payments (its detail shows the payment pane).
    bool paymentsShown() const;
    void buildEditAndViewMenus();
    // The list's documents to the export sheet; none: every exportable document of the library.
    void exportDocuments(const QStringList& uids);
    void exportLibrary();
    // The documents as one formatted PDF, written by the export and handed to the print dialog.
    void printFormatted(const QStringList& uids);
    void showDetail(const QString& uid);
    QList<DocumentSchema*> records(const QStringList& uids) const;
    // The report sheet for the documents; their PDFs printed.
    void reportDocuments(const QStringList& uids);
    void printDocuments(const QStringList& uids);
    void reportShown();
    void releaseImports();

    std::weak_ptr<QYTabrinoLibrary> m_library;
    std::weak_ptr<LibrarySession> m_session;
    AppActions& m_actions;
    LibraryActions m_libraryActions;
    DocumentDetailView* m_detailView = nullptr;
    QAction* m_librarySettingsAction = nullptr;
    QAction* m_preferencesAction = nullptr;
    QString m_detailPath; // the file the detail shows
    int m_shownRows = -1; // the rows of the first list, once they are in
    bool m_reported = false;
};
