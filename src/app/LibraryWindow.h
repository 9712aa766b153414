#pragma once

#include "app/LibraryActions.h"
#include "app/QYState.h"

#include "kit/QYWindow.h"
#include "kit/QYWindowController.h"

#include <memory>

class AppActions;
class QLabel;
class QListWidget;
class QStackedWidget;
class QYTabrinoLibrary;

// The window of the open library: its menus and, until the library window proper arrives, a plain
// list of the library's documents. A loading note shows until the first read has finished.
class LibraryWindow : public QYWindow
{
    Q_OBJECT
public:
    LibraryWindow(const std::shared_ptr<QYTabrinoLibrary>& library, AppActions& actions);
    ~LibraryWindow() override;

    // The library this window was made for (the base's library() is the open one).
    std::shared_ptr<QYTabrinoLibrary> shownLibrary() const { return m_library.lock(); }
    QYState& state() { return m_state; }
    // Replaces the loading note by the document list.
    void finishLoading();
    bool isLoaded() const { return m_loaded; }
    void refreshDocuments();
    QListWidget* documentList() const { return m_list; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildMenus();
    void reportShown();

    std::weak_ptr<QYTabrinoLibrary> m_library;
    AppActions& m_actions;
    LibraryActions m_libraryActions;
    QYState m_state;
    QStackedWidget* m_stack = nullptr;
    QListWidget* m_list = nullptr;
    QLabel* m_loading = nullptr;
    QList<int> m_observers;
    bool m_loaded = false;
    bool m_reported = false;
};
