#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QListWidget;

// Shown when there is no library to open: create a new library, open one, or pick a recent one.
class FirstLaunchWindow : public QWidget
{
public:
    struct Handlers
    {
        std::function<void()> create;
        std::function<void()> open;
        std::function<void(const QString& path)> openRecent;
    };

    explicit FirstLaunchWindow(Handlers handlers);
    void setRecentDocuments(const QStringList& paths);

private:
    Handlers m_handlers;
    QListWidget* m_recent = nullptr;
    QLabel* m_recentLabel = nullptr;
};
