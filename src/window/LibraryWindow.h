#pragma once

#include "window/FilterMenus.h"

#include <QHash>
#include <QMainWindow>

#include <memory>

class DocumentListModel;
class MainViewController;
class ManagedObjectContext;
class PlaceholderPane;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTableView;
class QTreeView;
class SourceTreeModel;

// The library window: the source list, the search field and filter bar over the document list, and
// the right pane (one document, a summary of several, or the placeholder of an empty list).
class LibraryWindow : public QMainWindow
{
    Q_OBJECT
public:
    LibraryWindow(std::shared_ptr<ManagedObjectContext> context, QHash<int, QStringList> periodNames,
                  QWidget* parent = nullptr);
    ~LibraryWindow() override;

    // Starts the tree; the first rows follow once the tree is in.
    void finishLoading();

    bool selectNode(const QString& uid);
    QString selectedNodeUid() const;
    void setSearchString(const QString& text);
    void chooseFilter(FilterMenus::Button button, int itemIndex);
    // Moves the selected documents to the trash, or back out of it.
    int trashSelected();
    int restoreSelected();

    QTreeView* sourceList() const { return m_tree; }
    QTableView* documentList() const { return m_table; }
    DocumentListModel* documents() const { return m_documents; }
    SourceTreeModel* tree() const { return m_treeModel; }
    MainViewController* controller() const { return m_controller; }
    QStackedWidget* rightPane() const { return m_rightPane; }
    QPushButton* filterButton(FilterMenus::Button button) const { return m_filterButtons.value(button); }

private:
    void showNode(const QString& uid);
    void rebuildFilters(QYTreeObject::Kind kind);
    void updateRightPane();
    QStringList selectedUids() const;

    std::shared_ptr<ManagedObjectContext> m_context;
    QHash<int, QStringList> m_periodNames;
    SourceTreeModel* m_treeModel;
    DocumentListModel* m_documents;
    MainViewController* m_controller;
    QTreeView* m_tree;
    QTableView* m_table;
    QLineEdit* m_search;
    QStackedWidget* m_rightPane;
    PlaceholderPane* m_placeholder;
    QLabel* m_detail;
    QLabel* m_dashboard;
    QHash<FilterMenus::Button, QPushButton*> m_filterButtons;
    QHash<QPushButton*, QMenu*> m_filterMenus;
    QHash<FilterMenus::Button, QList<FilterItem>> m_filterItems;
    QHash<FilterMenus::Button, PredicatePtr> m_chosen;
    QList<FilterMenus::Button> m_activeButtons;
    QString m_shownUid;
    QYTreeObjectPtr m_shownNode; // kept alive across rebuilds of the tree
    bool m_loaded = false;
};
