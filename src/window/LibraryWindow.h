#pragma once

#include "window/FilterMenus.h"
#include "window/QYFilterButton.h"
#include "window/QYState.h"
#include "window/TreeCommands.h"

#include "kit/ContinuityHost.h"
#include "kit/QYMenuButton.h"
#include "kit/QYOutlineView.h"
#include "kit/QYSplitView.h"
#include "kit/QYTableView.h"
#include "kit/QYWindow.h"
#include "kit/ViewController.h"

#include <QHash>
#include <QPointer>

#include <optional>

#include <functional>
#include <map>
#include <memory>

class ArrayController;
class DocumentListModel;
class MainViewController;
class ManagedObjectContext;
class PlaceholderPane;
class QYTreeController;
#include <QAction>
class QLabel;
class QYDashboardViewController;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolBar;
class QToolButton;
class QYImport;
class QYScrollView;
class QYView;
class QYTabrinoLibrary;
class SourceTreeModel;

// The library window: the source list, the search field and filter bar over the document list, and
// the right pane (one document, a summary of several, or the placeholder of an empty list). Until
// the library's first read has finished it shows a loading note.
class LibraryWindow : public QYWindow, public ContinuityHost
{
    Q_OBJECT
public:
    LibraryWindow(std::shared_ptr<ManagedObjectContext> context, QHash<int, QStringList> periodNames,
                  QWidget* parent = nullptr);
    // The window of an open library.
    LibraryWindow(const std::shared_ptr<QYTabrinoLibrary>& library, QHash<int, QStringList> periodNames,
                  QWidget* parent = nullptr);
    ~LibraryWindow() override;

    // Replaces the loading note by the source list and the documents; the first rows follow once
    // the tree is in. Only the first call counts.
    void finishLoading();
    bool isLoaded() const { return m_loaded; }

    // The right pane's detail of one document, which the program provides: `show` gets the uid of
    // the one selected document, or an empty uid when the pane leaves it.
    using DetailShower = std::function<void(const QString& uid)>;
    void setDetailPane(QWidget* pane, DetailShower show);

    // The list's report and print commands, which the program provides: each gets the uids of the
    // chosen documents. Without them the commands are not offered.
    struct DocumentOutput
    {
        std::function<void(const QStringList& uids)> report;
        std::function<void(const QStringList& uids)> print;
    };
    void setDocumentOutput(DocumentOutput output) { m_output = std::move(output); }

    // The window state of the library, shared with the program: the list sets the shown node in
    // it. A window starts with a state of its own.
    void setState(std::shared_ptr<QYState> state);
    const std::shared_ptr<QYState>& state() const { return m_state; }

    // The commands of the toolbar's import menu, which the program provides; the menu offers
    // those that are given, the import help page after a separator.
    struct ImportCommands
    {
        std::function<void()> files;
        std::function<void()> folder;
        std::function<void()> webAddress;
        std::function<void()> help;
    };
    void setImportCommands(ImportCommands commands);
    QMenu* importMenu() const { return m_importMenu; }
    QYMenuContinuityButton* importButton() const { return m_importButton; }
    // The toolbar's share button hands the list's documents to `share` (the button is the anchor
    // of what it shows); without a command the button is not offered.
    using ShareCommand = std::function<void(QWidget* anchor)>;
    void setShareCommand(ShareCommand share);
    QToolButton* shareButton() const { return m_shareButton; }
    QToolBar* toolbar() const { return m_toolbar; }
    // Adds a command of the program to the toolbar, after the import menu and the share button.
    void addToolbarAction(QAction* action);

    // The library's import module, which drops, pastes and the stop button reach; held weakly.
    void setImport(std::weak_ptr<QYImport> import) { m_import = std::move(import); }
    std::shared_ptr<QYImport> import() const { return m_import.lock(); }
    // The number of live documents of the library: with none the window shows how to import in
    // place of the list. Unknown (never set): the list is always shown.
    void setDocumentCount(qint64 count);

    // The library settings take the place of the document list (and its pane) until they are
    // toggled off or a node of the source list is selected; the program makes the page, anew at
    // every showing.
    // The controller the maker gives is the destination view's until the page goes; the window
    // owns it.
    using PageMaker = std::function<ViewController*()>;
    void setLibrarySettingsPage(PageMaker make) { m_makeSettingsPage = std::move(make); }
    // Shows the settings page, or the list again when the page is shown.
    void doShowLibrarySettings();
    // Whether the destination view hosts the library settings' controller.
    bool isLibrarySettingsActive() const;
    ViewController* destinationViewController() const { return m_destinationViewController; }
    QWidget* librarySettingsPage() const;

    // While set, a menu of the window offers the import of pictures and scans from nearby devices;
    // the desktop has no such service, so the window only keeps the flag.
    bool allowContinuity() const { return m_allowContinuity; }
    void setAllowContinuity(bool allow) override { m_allowContinuity = allow; }

    bool selectNode(const QString& uid);
    // Selects the document in the list, in the list of all documents when the shown node hides it.
    void selectDocument(const QString& uid);
    QString selectedNodeUid() const;
    // Puts the text into the search field, which filters the list.
    void setSearchString(const QString& text);
    QString searchString() const;
    void chooseFilter(FilterMenus::Button button, int itemIndex);
    // Moves the selected documents to the trash, or back out of it.
    int trashSelected();
    int restoreSelected();
    // Confirms the selected documents; from a menu of the program (not the list's context menu)
    // the next document to review is selected afterwards.
    int confirmSelected(bool paid, bool fromContextMenu);
    // Confirm of the program's menu and of the detail: with Alt held in a library that shows
    // payments the documents are marked paid as well; then on to the next document to review.
    int confirmFromMenu();
    // A new document, given the category, contact or tag of the shown node, and selected.
    void newEntry();
    // The journal's groupings (months, quarters, thirds, halves, weeks), the library's checked.
    void fillJournalMenu(QMenu* menu);
    // The context menu of the list over the selected documents.
    QMenu* makeListMenu(QWidget* parent);
    // What the list hands to the exports, which the program provides: the documents to export
    // (their uids; none: the list has none, the library's own export takes over) and to print as
    // one formatted PDF.
    struct ExportCommands
    {
        std::function<void(const QStringList& uids)> exportDocuments;
        std::function<void(const QStringList& uids)> printFormatted;
    };
    void setExportCommands(ExportCommands commands) { m_exportCommands = std::move(commands); }
    // The documents that exporting and printing take: the selected ones, else every listed one.
    QStringList currentUids() const;
    void exportCurrent();
    void printCurrentFormatted();
    // The share command: copies of the PDFs of the documents that exporting takes, offered to the
    // list's own commands and to the desktop's in a menu below `sender`. Without any file the user
    // is told so (a window-modal message) and nothing is shared.
    void doShare(QWidget* sender);
    // The share menu over the documents' files; none, after telling the user, when none has a file.
    QMenu* makeShareMenu(const QStringList& uids, QWidget* parent);

    QTreeView* sourceList() const { return m_tree; }
    QYTreeController* treeController() const { return m_treeController; }
    QTableView* documentList() const { return m_table; }
    DocumentListModel* documents() const { return m_documents; }
    SourceTreeModel* tree() const { return m_treeModel; }
    MainViewController* controller() const { return m_controller; }
    QStackedWidget* rightPane() const { return m_rightPane; }
    // The view that hosts what takes the list's place (the library settings).
    QYView* destinationView() const { return m_destinationView; }
    QYScrollView* sourceScrollView() const { return m_sourceScroll; }
    QYDashboardViewController* dashboard() const { return m_dashboard; }
    // True while a library without documents shows how to import in place of the list.
    bool showsEmptyLibrary() const;
    QYFilterButton* filterButton(FilterMenus::Button button) const { return m_filterButtons.value(button); }
    // The uids of the selected documents, in the list's order.
    QStringList selectedUids() const;
    // The documents the list's commands act on: those of the open context menu, else the selected.
    QStringList chosenUids() const;
    // Whether the button is offered: on a narrow window it may sit in the filter bar's overflow menu.
    bool isFilterOffered(FilterMenus::Button button) const { return !m_filterButtons.value(button)->isHidden(); }
    QLineEdit* searchField() const { return m_search; }
    // The status bar's number of listed documents.
    QLabel* countLabel() const { return m_countLabel; }
    // Puts the focus into the search field (for the program's menu).
    QAction* findAction() const { return m_findAction; }
    // Lists all documents and searches them for the clipboard's text.
    QAction* clipboardSearchAction() const { return m_clipboardSearchAction; }
    void showSearchUsingClipboard();

    // The context menu of a source-list row (empty for rows without commands); its actions run
    // the commands on that row.
    QMenu* makeTreeMenu(const QString& uid, QWidget* parent);
    void runTreeCommand(TreeCommands::Action action, const QString& uid);
    // Answers the questions of commands that destroy something (a dialog unless set).
    using Confirmation = std::function<bool(const QString& message, const QString& informative)>;
    void setConfirmation(Confirmation confirm) { m_confirm = std::move(confirm); }
    QToolButton* archivedButton() const { return m_archivedButton; }
    QProgressBar* progressBar() const { return m_progress; }
    QToolButton* stopButton() const { return m_stopImport; }
    // Shows a progress report of the import queue.
    void showProgress(double max, double value);

signals:
    // The rows of the shown node (and search and filter) are in the list.
    void rowsShown(int count);
    // The first read of the library has been applied (finishLoading).
    void loadingFinished();
    // The text of the search field changed (the list is already filtered by it).
    void searchChanged(const QString& text);

private:
    void buildToolbar();
    void showNode(const QString& uid);
    QYTreeObjectPtr shownNode() const { return m_state->currentTreeObject(); }
    void rebuildFilters(QYTreeObject::Kind kind);
    // The AND of the predicates chosen on the visible filter buttons.
    PredicatePtr chosenFilter() const;
    void updateRightPane();
    void updateListArea();
    void closeLibrarySettings();
    bool reselect(const QStringList& uids);

    void searchEdited(const QString& text);
    bool confirm(const QString& message, const QString& informative) const;
    void emptyTrash();
    void deleteSelectedPermanently();
    void stopImport();
    void openFiles(const QStringList& uids, bool original);
    void openSources(const QStringList& uids, bool folders);
    void selectPendingDocument();

    std::weak_ptr<QYTabrinoLibrary> m_library;
    std::weak_ptr<QYImport> m_import;
    DocumentOutput m_output;
    std::optional<qint64> m_documentCount;
    std::shared_ptr<ManagedObjectContext> m_context;
    // The contacts, categories and tags of the filter menus, by entity.
    std::map<QString, std::unique_ptr<ArrayController>> m_pickLists;
    QHash<int, QStringList> m_periodNames;
    SourceTreeModel* m_treeModel;
    DocumentListModel* m_documents;
    MainViewController* m_controller;
    QYOutlineView* m_tree;
    QYTreeController* m_treeController;
    QYTableView* m_table;
    QLineEdit* m_search;
    QToolBar* m_toolbar = nullptr;
    QMenu* m_importMenu = nullptr;
    QYMenuContinuityButton* m_importButton = nullptr;
    QToolButton* m_shareButton = nullptr;
    QAction* m_shareAction = nullptr;
    QAction* m_toolbarSpacer = nullptr;
    ShareCommand m_share;
    QAction* m_findAction = nullptr;
    QAction* m_clipboardSearchAction = nullptr;
    QToolButton* m_archivedButton = nullptr;
    QProgressBar* m_progress = nullptr;
    QToolButton* m_stopImport = nullptr;
    bool m_importCancelled = false;
    Confirmation m_confirm;
    ExportCommands m_exportCommands;
    QStackedWidget* m_rightPane;
    QStackedWidget* m_content;
    PlaceholderPane* m_placeholder;
    QStackedWidget* m_listArea;
    PlaceholderPane* m_emptyLibrary;
    QYSplitView* m_documentsArea = nullptr;
    QWidget* m_detail;
    DetailShower m_showDetail;
    QYDashboardViewController* m_dashboard;
    QLabel* m_countLabel = nullptr;
    PageMaker m_makeSettingsPage;
    QYView* m_destinationView = nullptr;
    QPointer<ViewController> m_destinationViewController;
    QYScrollView* m_sourceScroll = nullptr;
    bool m_allowContinuity = false;
    QHash<FilterMenus::Button, QYFilterButton*> m_filterButtons;
    QList<FilterMenus::Button> m_activeButtons;
    bool m_rebuildingFilters = false;
    QString m_shownUid;
    std::shared_ptr<QYState> m_state; // holds the shown node across rebuilds of the tree
    QList<int> m_observers;
    QString m_pendingDocument;
    QString m_rowsNode; // the node whose rows the list shows
    QString m_keptNode;
    QStringList m_keptSelection;
    std::optional<QStringList> m_menuUids; // while the list's context menu is open
    bool m_pendingRetried = false;
    bool m_loaded = false;
};
