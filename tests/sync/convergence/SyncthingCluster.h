#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QNetworkAccessManager;
class QProcess;

// Real Syncthing instances on this computer that keep one folder equal between the computers of a
// test, as a user's cloud folder does. Each instance has its own home, its GUI and sync ports on
// 127.0.0.1 (free ports the system picks), global and local discovery, relays and NAT off, a short
// rescan interval and the file watcher on. They are connected to each other through their REST
// interface and stopped by their process ids.
class SyncthingCluster
{
public:
    // The homes go below `root`.
    explicit SyncthingCluster(QString root);
    ~SyncthingCluster(); // stops every instance still running
    SyncthingCluster(const SyncthingCluster&) = delete;
    SyncthingCluster& operator=(const SyncthingCluster&) = delete;

    // The syncthing program is installed.
    static bool available();

    // Starts `count` instances and makes each one know every other; false (with `error`) when one
    // does not come up.
    bool start(int count, QString* error);
    int size() const { return int(m_instances.size()); }

    // Shares one folder: `paths[i]` on instance i. `maxRecvKiBps` > 0 slows what instance
    // `slowInstance` receives, so that a transfer can be caught in the middle.
    bool shareFolder(const QString& folderId, const QStringList& paths, QString* error, int slowInstance = -1,
                     int maxRecvKiBps = 0);

    // Pauses or resumes every connection of instance i (the computer goes off line and back).
    bool pause(int i, QString* error);
    bool resume(int i, QString* error);

    // Ends instance i by its process id: SIGTERM and a wait, or (`hard`) SIGKILL.
    void stop(int i, bool hard = false);
    // Starts a stopped instance again with its home and ports.
    bool restart(int i, QString* error);
    bool running(int i) const;

    // The folder on every instance is up to date with every other (Syncthing's own view).
    bool inSync(const QString& folderId);

    // The instance's log, for failure messages.
    QString logTail(int i) const;

private:
    struct Instance;

    // New ports and the test's configuration, then spawn.
    bool launch(Instance& instance, QString* error);
    // Starts the process with its home and waits until its REST interface answers.
    bool spawn(Instance& instance, QString* error);
    static QString logOf(const Instance& instance);
    // One REST call; the answer's body, or nothing (with `error`).
    std::optional<QByteArray> call(const Instance& instance, const QByteArray& method, const QString& path,
                                   const QByteArray& body, QString* error, int timeoutMs = 15000);

    QString m_root;
    QString m_apiKey;
    std::unique_ptr<QNetworkAccessManager> m_network;
    QList<std::shared_ptr<Instance>> m_instances;
};
