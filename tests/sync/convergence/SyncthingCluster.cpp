#include "SyncthingCluster.h"

#include "support/MainLoop.h"

#include "foundation/JsonReader.h"
#include "foundation/JsonWriter.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTcpServer>
#include <QUrl>

#include <csignal>
#include <sys/prctl.h>
#include <sys/types.h>

struct SyncthingCluster::Instance
{
    int number = 0;
    QString home;
    quint16 guiPort = 0;
    quint16 syncPort = 0;
    QString deviceId;
    std::unique_ptr<QProcess> process;
};

namespace {

QString program()
{
    return QStandardPaths::findExecutable(QStringLiteral("syncthing"));
}

// A port the system hands out for 127.0.0.1, given back at once for Syncthing to take.
quint16 freePort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    return server.serverPort();
}

// The generated configuration with this test's settings: loopback only, nothing announced, no
// relays, NAT, upgrades, usage or crash reports.
QByteArray configured(QByteArray config, quint16 syncPort)
{
    const auto set = [&config](const QByteArray& tag, const QByteArray& value) {
        const QByteArray open = '<' + tag + '>';
        const QByteArray close = "</" + tag + '>';
        const qsizetype begin = config.indexOf(open);
        const qsizetype end = begin < 0 ? -1 : config.indexOf(close, begin);
        if (end >= 0)
            config.replace(begin + open.size(), end - begin - open.size(), value);
    };
    set("listenAddress", "tcp://127.0.0.1:" + QByteArray::number(syncPort));
    set("globalAnnounceEnabled", "false");
    set("localAnnounceEnabled", "false");
    set("relaysEnabled", "false");
    set("natEnabled", "false");
    set("startBrowser", "false");
    set("urAccepted", "-1");
    set("autoUpgradeIntervalH", "0");
    set("crashReportingEnabled", "false");
    set("reconnectionIntervalS", "1");
    set("progressUpdateIntervalS", "1");
    return config;
}

} // namespace

SyncthingCluster::SyncthingCluster(QString root)
    : m_root(std::move(root)),
      m_apiKey(QStringLiteral("papyrant-test-") + QString::number(QRandomGenerator::global()->generate64(), 36)),
      m_network(std::make_unique<QNetworkAccessManager>())
{
}

SyncthingCluster::~SyncthingCluster()
{
    for (int i = 0; i < size(); ++i)
        stop(i, true);
}

bool SyncthingCluster::available()
{
    return !program().isEmpty();
}

bool SyncthingCluster::start(int count, QString* error)
{
    for (int i = 0; i < count; ++i) {
        auto instance = std::make_shared<Instance>();
        instance->number = i;
        instance->home = m_root + QStringLiteral("/syncthing-") + QString::number(i);
        QProcess generate;
        generate.start(program(), {QStringLiteral("generate"), QStringLiteral("--home=") + instance->home,
                                   QStringLiteral("--no-default-folder")});
        if (!generate.waitForFinished(60000) || generate.exitCode() != 0) {
            *error = QStringLiteral("syncthing generate failed: ") + QString::fromUtf8(generate.readAllStandardError());
            return false;
        }
        // A port taken by someone else between the look and the start makes the start fail: another try.
        bool up = false;
        for (int attempt = 0; attempt < 3 && !up; ++attempt)
            up = launch(*instance, error);
        if (!up)
            return false;
        const auto status = call(*instance, "GET", QStringLiteral("/rest/system/status"), {}, error);
        if (!status)
            return false;
        instance->deviceId = parseJson(*status).value_or(QVariant()).toMap().value(QStringLiteral("myID")).toString();
        if (instance->deviceId.isEmpty()) {
            *error = QStringLiteral("no device id from instance ") + QString::number(i);
            return false;
        }
        m_instances.append(instance);
    }
    for (const auto& instance : std::as_const(m_instances))
        for (const auto& peer : std::as_const(m_instances)) {
            if (peer == instance)
                continue;
            const QVariantMap device{
                {QStringLiteral("deviceID"), peer->deviceId},
                {QStringLiteral("name"), QStringLiteral("computer-") + QString::number(peer->number)},
                {QStringLiteral("addresses"),
                 QVariantList{QStringLiteral("tcp://127.0.0.1:") + QString::number(peer->syncPort)}},
            };
            if (!call(*instance, "POST", QStringLiteral("/rest/config/devices"), jsonData(device), error))
                return false;
        }
    return true;
}

bool SyncthingCluster::launch(Instance& instance, QString* error)
{
    instance.guiPort = freePort();
    instance.syncPort = freePort();
    QFile config(instance.home + QStringLiteral("/config.xml"));
    if (!config.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("no configuration in ") + instance.home;
        return false;
    }
    const QByteArray text = configured(config.readAll(), instance.syncPort);
    config.close();
    if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate) || config.write(text) != text.size()) {
        *error = QStringLiteral("cannot write the configuration in ") + instance.home;
        return false;
    }
    config.close();

    return spawn(instance, error);
}

bool SyncthingCluster::spawn(Instance& instance, QString* error)
{
    instance.process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("STNOUPGRADE"), QStringLiteral("1"));
    env.insert(QStringLiteral("STNODEFAULTFOLDER"), QStringLiteral("1"));
    // Without it Syncthing runs as a monitor process with the real one as its child, and stopping
    // the monitor by its id would leave the child running.
    env.insert(QStringLiteral("STMONITORED"), QStringLiteral("yes"));
    instance.process->setProcessEnvironment(env);
    // An instance ends with the test process, also one killed at its time limit.
    instance.process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    instance.process->setProcessChannelMode(QProcess::MergedChannels);
    instance.process->setStandardOutputFile(instance.home + QStringLiteral("/syncthing.log"), QIODevice::Append);
    instance.process->start(
        program(), {QStringLiteral("serve"), QStringLiteral("--home=") + instance.home, QStringLiteral("--no-browser"),
                    QStringLiteral("--no-restart"), QStringLiteral("--no-upgrade"),
                    QStringLiteral("--gui-address=http://127.0.0.1:") + QString::number(instance.guiPort),
                    QStringLiteral("--gui-apikey=") + m_apiKey});
    if (!instance.process->waitForStarted(30000)) {
        *error = QStringLiteral("syncthing did not start");
        return false;
    }
    QString last;
    const bool up = testsupport::pumpUntil([&] {
        if (instance.process->state() == QProcess::NotRunning)
            return true;
        const auto pong = call(instance, "GET", QStringLiteral("/rest/system/ping"), {}, &last, 2000);
        return pong && pong->contains("pong");
    });
    if (!up || instance.process->state() == QProcess::NotRunning) {
        *error = QStringLiteral("syncthing instance ") + QString::number(instance.number)
                 + QStringLiteral(" did not answer: ") + last + u'\n' + logOf(instance);
        if (instance.process->state() != QProcess::NotRunning) {
            instance.process->kill();
            instance.process->waitForFinished(30000);
        }
        return false;
    }
    return true;
}

std::optional<QByteArray> SyncthingCluster::call(const Instance& instance, const QByteArray& method,
                                                 const QString& path, const QByteArray& body, QString* error,
                                                 int timeoutMs)
{
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:") + QString::number(instance.guiPort) + path));
    request.setRawHeader("X-API-Key", m_apiKey.toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setTransferTimeout(timeoutMs);
    QNetworkReply* reply = m_network->sendCustomRequest(request, method, body);
    const bool done = testsupport::pumpUntil([reply] { return reply->isFinished(); }, timeoutMs + 1000);
    std::optional<QByteArray> answer;
    if (!done) {
        *error = QStringLiteral("no answer to ") + path;
        reply->abort();
    } else if (reply->error() != QNetworkReply::NoError) {
        *error = path + QStringLiteral(": ") + reply->errorString() + u' ' + QString::fromUtf8(reply->readAll());
    } else {
        answer = reply->readAll();
    }
    reply->deleteLater();
    return answer;
}

bool SyncthingCluster::shareFolder(const QString& folderId, const QStringList& paths, QString* error, int slowInstance,
                                   int maxRecvKiBps)
{
    if (paths.size() != size()) {
        *error = QStringLiteral("one path per instance");
        return false;
    }
    QVariantList devices;
    for (const auto& instance : std::as_const(m_instances))
        devices.append(QVariantMap{{QStringLiteral("deviceID"), instance->deviceId}});
    for (int i = 0; i < size(); ++i) {
        QDir().mkpath(paths[i]);
        const QVariantMap folder{
            {QStringLiteral("id"), folderId},           {QStringLiteral("label"), folderId},
            {QStringLiteral("path"), paths[i]},         {QStringLiteral("type"), QStringLiteral("sendreceive")},
            {QStringLiteral("devices"), devices},       {QStringLiteral("rescanIntervalS"), 2},
            {QStringLiteral("fsWatcherEnabled"), true}, {QStringLiteral("fsWatcherDelayS"), 1},
        };
        if (!call(*m_instances[i], "POST", QStringLiteral("/rest/config/folders"), jsonData(folder), error))
            return false;
        if (i == slowInstance && maxRecvKiBps > 0
            && !call(*m_instances[i], "PATCH", QStringLiteral("/rest/config/options"),
                     jsonData(QVariantMap{{QStringLiteral("maxRecvKbps"), maxRecvKiBps},
                                          {QStringLiteral("limitBandwidthInLan"), true}}),
                     error))
            return false;
    }
    return true;
}

bool SyncthingCluster::pause(int i, QString* error)
{
    return call(*m_instances[i], "POST", QStringLiteral("/rest/system/pause"), {}, error).has_value();
}

bool SyncthingCluster::resume(int i, QString* error)
{
    return call(*m_instances[i], "POST", QStringLiteral("/rest/system/resume"), {}, error).has_value();
}

void SyncthingCluster::stop(int i, bool hard)
{
    Instance& instance = *m_instances[i];
    if (!instance.process || instance.process->state() == QProcess::NotRunning)
        return;
    const qint64 pid = instance.process->processId();
    if (pid > 0)
        ::kill(pid_t(pid), hard ? SIGKILL : SIGTERM);
    if (!instance.process->waitForFinished(30000) && pid > 0) {
        ::kill(pid_t(pid), SIGKILL);
        instance.process->waitForFinished(30000);
    }
}

bool SyncthingCluster::restart(int i, QString* error)
{
    // The ports stay: the other instances know this one by them.
    return running(i) || spawn(*m_instances[i], error);
}

bool SyncthingCluster::running(int i) const
{
    const Instance& instance = *m_instances[i];
    return instance.process && instance.process->state() != QProcess::NotRunning;
}

bool SyncthingCluster::inSync(const QString& folderId)
{
    QString error;
    for (const auto& instance : std::as_const(m_instances))
        for (const auto& peer : std::as_const(m_instances)) {
            if (peer == instance)
                continue;
            const auto answer = call(*instance, "GET",
                                     QStringLiteral("/rest/db/completion?folder=") + folderId
                                         + QStringLiteral("&device=") + peer->deviceId,
                                     {}, &error);
            if (!answer)
                return false;
            const QVariantMap completion = parseJson(*answer).value_or(QVariant()).toMap();
            if (completion.value(QStringLiteral("completion")).toDouble() < 100.0
                || completion.value(QStringLiteral("needItems")).toLongLong() != 0
                || completion.value(QStringLiteral("needDeletes")).toLongLong() != 0)
                return false;
        }
    return true;
}

QString SyncthingCluster::logTail(int i) const
{
    return i >= 0 && i < size() ? logOf(*m_instances[i]) : QString();
}

QString SyncthingCluster::logOf(const Instance& instance)
{
    QFile file(instance.home + QStringLiteral("/syncthing.log"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    if (file.size() > 3000)
        file.seek(file.size() - 3000);
    return QString::fromUtf8(file.readAll());
}
