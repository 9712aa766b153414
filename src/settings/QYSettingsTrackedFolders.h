#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QListWidget;
class QPushButton;
class QYSources;
class QYTabrinoLibrary;

// This computer's observed folders of the library: the source records of this device only, each
// with its image, title and folder. Add picks a folder and hands it to the observed-folder manager (which
// imports what the folder holds once and watches it); Remove marks the selected records deleted
// and has the manager watch the rest; a double-click opens the folder. The list is read again
// whenever the manager announces a change of the folders while it is shown. Main thread.
class QYSettingsTrackedFolders : public QWidget
{
    Q_OBJECT
public:
    QYSettingsTrackedFolders(const std::shared_ptr<QYTabrinoLibrary>& library, std::weak_ptr<QYSources> sources,
                             QWidget* parent = nullptr);
    ~QYSettingsTrackedFolders() override;

    // The folder a user picks; a dialog unless set (tests).
    using FolderChooser = std::function<QString(QWidget* parent)>;
    void setFolderChooser(FolderChooser choose) { m_choose = std::move(choose); }

    void doAddSource();
    void addFolder(const QString& path);
    void doRemoveSource();
    void doOpenHelp();
    // The uids of the listed records, in the list's order.
    QStringList listedUids() const;
    QListWidget* list() const { return m_list; }
    void reload();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void openFolder(int row);

    std::weak_ptr<QYTabrinoLibrary> m_library;
    std::weak_ptr<QYSources> m_sources;
    FolderChooser m_choose;
    QListWidget* m_list;
    QPushButton* m_remove;
    int m_observer = 0;
};
