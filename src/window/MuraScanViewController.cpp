#include "window/MuraScanViewController.h"

#include "window/MuraScanDelegate.h"
#include "window/ScanDevicePane.h"

#include "kit/NamedImage.h"

#include "import/scanner/SaneScanner.h"

#include "foundation/Localization.h"
#include "foundation/MuraLogger.h"
#include "foundation/UserDefaults.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <mutex>

namespace {

const QString kSetupKey = QStringLiteral("ScannerSetup3");
const QString kResolutionKey = QStringLiteral("IK_ScanResolution");
const QString kBitDepthKey = QStringLiteral("IK_ScanBitDepth");
const QString kFileModeKey = QStringLiteral("ScannerShowFileType");
const QString kResolution = QStringLiteral("resolution");
const QString kDepth = QStringLiteral("depth");

QByteArray pngData(const QImage& image)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        data.clear();
    return data;
}

} // namespace

void MuraScanViewController::initializeDefaults(UserDefaults& defaults)
{
    if (!defaults.boolForKey(kSetupKey)) {
        defaults.setValue(kSetupKey, true);
        defaults.setValue(QStringLiteral("IK_DocumentKind_0"), 0);
        defaults.setValue(QStringLiteral("IK_DetectSeparateItemsScanMode"), 0);
        defaults.setValue(kBitDepthKey, 8);
        defaults.setValue(kResolutionKey, 300);
        defaults.setValue(QStringLiteral("IK_UseCustomScanSize"), 0);
        defaults.setValue(QStringLiteral("IK_ScannerDocumentType"), 1);
    }
    defaults.setValue(QStringLiteral("IK_Camera_selectedPathType"), 2);
    defaults.setValue(QStringLiteral("IK_Camera_preferPostPocessingApp"), 0);
    defaults.setValue(QStringLiteral("IK_Camera_selectedTag"), 1000);
    defaults.synchronize();
}

MuraScanViewController::MuraScanViewController(QWidget* parent)
    : QWidget(parent), m_scanner(std::make_unique<SaneScanner>())
{
    static std::once_flag once;
    std::call_once(once, [] { initializeDefaults(UserDefaults::standard()); });

    auto* layout = new QHBoxLayout(this);
    auto* split = new QSplitter(Qt::Horizontal, this);
    auto* left = new QWidget(split);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto* heading = new QLabel(lc(QStringLiteral("scanner.devices")), left);
    leftLayout->addWidget(heading);
    m_table = new QListWidget(left);
    m_table->setObjectName(QStringLiteral("scanDevices"));
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setIconSize(QSize(22, 22));
    leftLayout->addWidget(m_table, 1);
    split->addWidget(left);

    m_panes = new QStackedWidget(split);
    m_defaultView = new QLabel(lc(QStringLiteral("scanner.chooseDevice")), m_panes);
    static_cast<QLabel*>(m_defaultView)->setAlignment(Qt::AlignCenter);
    static_cast<QLabel*>(m_defaultView)->setWordWrap(true);
    m_scannerView = new ScanDevicePane(ScanDevicePane::Kind::Scanner, m_panes);
    m_cameraView = new ScanDevicePane(ScanDevicePane::Kind::Camera, m_panes);
    m_panes->addWidget(m_defaultView);
    m_panes->addWidget(m_scannerView);
    m_panes->addWidget(m_cameraView);
    split->addWidget(m_panes);
    split->setStretchFactor(1, 3);
    split->setSizes({220, 660});
    layout->addWidget(split);

    m_browse = new QTimer(this);
    m_browse->setInterval(kBrowseIntervalMs);
    connect(m_browse, &QTimer::timeout, this, [this] {
        if (!busy())
            refreshDevices();
    });

    connect(m_table, &QListWidget::itemSelectionChanged, this, &MuraScanViewController::deviceSelectionChanged);
    connect(m_scanner.get(), &SaneScanner::devicesListed, this, &MuraScanViewController::setDevices);
    connect(m_scanner.get(), &SaneScanner::deviceOpened, this,
            [this](const QString& name, const QList<ScanOption>& options, const QString& error) {
                if (name != m_selected.name)
                    return;
                MuraLogger::info(QStringLiteral("didOpenSessionWithError ")
                                 + (error.isEmpty() ? QStringLiteral("(null)") : error));
                if (ScanDevicePane* pane = activePane()) {
                    pane->setOptions(options);
                    pane->setStatus(error.isEmpty() ? QString() : lc(QStringLiteral("scanner.openFailed")).arg(error));
                    if (!error.isEmpty())
                        pane->scanButton()->setEnabled(false);
                }
                emit optionsShown();
            });
    connect(m_scanner.get(), &SaneScanner::optionsChanged, this, [this](const QList<ScanOption>& options) {
        if (ScanDevicePane* pane = activePane())
            pane->setOptions(options);
        emit optionsShown();
    });
    connect(m_scanner.get(), &SaneScanner::optionFailed, this, [this](const QString& name, const QString& error) {
        MuraLogger::warning(QStringLiteral("Scanner error: ") + name + QStringLiteral(": ") + error);
        if (ScanDevicePane* pane = activePane())
            pane->setStatus(lc(QStringLiteral("scanner.settingFailed")).arg(name, error));
    });
    connect(m_scanner.get(), &SaneScanner::scanStarted, this, [this] {
        for (ScanDevicePane* pane : {m_scannerView, m_cameraView})
            pane->setBusy(true);
        m_table->setEnabled(false);
        if (ScanDevicePane* pane = activePane())
            pane->setStatus(lc(QStringLiteral("scanner.scanning")));
        emit busyChanged(true);
    });
    connect(m_scanner.get(), &SaneScanner::pageScanned, this, &MuraScanViewController::pageScanned);
    connect(m_scanner.get(), &SaneScanner::scanFinished, this, &MuraScanViewController::scanFinished);

    for (ScanDevicePane* pane : {m_scannerView, m_cameraView}) {
        connect(pane, &ScanDevicePane::optionEdited, this, &MuraScanViewController::optionEdited);
        connect(pane, &ScanDevicePane::scanRequested, this, [this] { m_scanner->scan(false); });
        connect(pane, &ScanDevicePane::previewRequested, this, [this] { m_scanner->scan(true); });
        connect(pane, &ScanDevicePane::cancelRequested, this, &MuraScanViewController::cancel);
    }
}

MuraScanViewController::~MuraScanViewController() = default;

bool MuraScanViewController::busy() const
{
    return m_scanner->isScanning();
}

void MuraScanViewController::cancel()
{
    m_scanner->cancel();
}

void MuraScanViewController::handleScanData(const QByteArray& data)
{
    ++m_pageCount;
    if (data.isEmpty())
        return;
    const QImage image = QImage::fromData(data);
    const QByteArray png = image.isNull() ? QByteArray() : pngData(image);
    if (png.isEmpty()) {
        MuraLogger::warning(QStringLiteral("#scan the scanned data is no image"));
        return;
    }
    if (m_delegate)
        m_delegate->handleScanData(png);
}

void MuraScanViewController::scannerDidScan(const QString& file, QByteArray data, const QString& error)
{
    if (!error.isEmpty())
        MuraLogger::warning(QStringLiteral("Scanner empty result error: ") + error);
    MuraLogger::info(QStringLiteral("didScanToURL %1 fileData.length %2, extract: %3")
                         .arg(file.isEmpty() ? QStringLiteral("(null)") : file)
                         .arg(data.size())
                         .arg(QString::fromLatin1(data.left(80).toHex())));
    if (!file.isEmpty() && data.isEmpty()) {
        QFile stored(file);
        if (stored.open(QIODevice::ReadOnly))
            data = stored.readAll();
        stored.close();
        QFile::remove(file);
    }
    if (data.isEmpty())
        MuraLogger::warning(QStringLiteral("Did not receive any data from ") + m_selected.name);
    handleScanData(data);
}

void MuraScanViewController::pageScanned(const QImage& page, bool preview)
{
    if (preview) {
        m_scannerView->setPreview(page);
        return;
    }
    if (activePane() == m_cameraView) {
        handleScanData(pngData(page));
        return;
    }
    m_scannerView->setPreview(page);
    if (!m_fileMode) {
        scannerDidScan({}, pngData(page), {});
        return;
    }
    // Into a file of the chosen type in the chosen folder, read back from there.
    const QString type = m_scannerView->fileType();
    const QDir folder(m_scannerView->folder());
    const QString stem =
        QStringLiteral("Scan ") + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"));
    QString path = folder.filePath(stem + QLatin1Char('.') + type);
    for (int n = 2; QFile::exists(path); ++n)
        path = folder.filePath(stem + QStringLiteral(" %1.").arg(n) + type);
    if (!page.save(path, type == QLatin1String("jpg") ? "JPEG" : "PNG", type == QLatin1String("jpg") ? 90 : -1)) {
        scannerDidScan({}, {}, lc(QStringLiteral("scanner.writeFailed")).arg(path));
        return;
    }
    scannerDidScan(path, {}, {});
}

void MuraScanViewController::scanFinished(ScanOutcome outcome, const QString& message)
{
    for (ScanDevicePane* pane : {m_scannerView, m_cameraView})
        pane->setBusy(false);
    m_table->setEnabled(true);
    if (ScanDevicePane* pane = activePane()) {
        if (outcome == ScanOutcome::failed) {
            MuraLogger::warning(QStringLiteral("Scanner error: ") + message);
            pane->setStatus(lc(QStringLiteral("scanner.failed")).arg(message));
        } else
            pane->setStatus(outcome == ScanOutcome::cancelled ? lc(QStringLiteral("scanner.cancelled")) : QString());
    }
    emit busyChanged(false);
}

void MuraScanViewController::optionEdited(const QString& name, const QVariant& value)
{
    // Resolution and bit depth are kept for the next scans, in this run and later ones.
    if (name == kResolution)
        UserDefaults::standard().setValue(kResolutionKey, int(std::lround(value.toDouble())));
    else if (name == kDepth)
        UserDefaults::standard().setValue(kBitDepthKey, int(std::lround(value.toDouble())));
    m_scanner->setOption(name, value);
}

void MuraScanViewController::setDevices(const QList<ScanDevice>& devices)
{
    // The list's own selection must not wander to a neighbour of a device that went away.
    const QSignalBlocker block(m_table);
    for (qsizetype i = m_devices.size() - 1; i >= 0; --i) {
        const ScanDevice gone = m_devices.at(i);
        const bool kept = std::any_of(devices.begin(), devices.end(),
                                      [&](const ScanDevice& device) { return device.name == gone.name; });
        if (kept)
            continue;
        m_devices.removeAt(i);
        delete m_table->takeItem(int(i));
        if (gone.name == m_selected.name) {
            m_table->clearSelection();
            m_scanner->closeDevice();
            m_scannerView->clear();
            m_cameraView->clear();
            showDevice({});
        }
    }
    for (const ScanDevice& device : devices) {
        const bool known = std::any_of(m_devices.begin(), m_devices.end(),
                                       [&](const ScanDevice& shown) { return shown.name == device.name; });
        if (known)
            continue;
        m_devices.append(device);
        const QString icon = device.isCamera() ? QStringLiteral("camera-photo") : QStringLiteral("scanner");
        auto* item = new QListWidgetItem(device.displayName(), m_table);
        item->setIcon(namedImage(icon));
        item->setToolTip(device.name + QStringLiteral(" (") + device.type + QLatin1Char(')'));
        item->setData(Qt::UserRole, device.name);
    }
}

void MuraScanViewController::selectDevice(const QString& name)
{
    for (int i = 0; i < m_table->count(); ++i)
        if (m_table->item(i)->data(Qt::UserRole).toString() == name)
            m_table->setCurrentRow(i);
}

void MuraScanViewController::deviceSelectionChanged()
{
    const QList<QListWidgetItem*> items = m_table->selectedItems();
    ScanDevice device;
    if (!items.isEmpty()) {
        const QString name = items.first()->data(Qt::UserRole).toString();
        for (const ScanDevice& known : m_devices)
            if (known.name == name)
                device = known;
    }
    showDevice(device);
}

void MuraScanViewController::showDevice(const ScanDevice& device)
{
    MuraLogger::info(QStringLiteral("selected device: ")
                     + (device.name.isEmpty() ? QStringLiteral("(null)") : device.name));
    if (device.name == m_selected.name && !device.name.isEmpty())
        return;
    m_selected = device;
    if (device.name.isEmpty()) {
        m_scanner->closeDevice();
        m_panes->setCurrentWidget(m_defaultView);
        return;
    }
    ScanDevicePane* pane = device.isCamera() ? m_cameraView : m_scannerView;
    pane->clear();
    pane->setDevice(device);
    pane->setFileMode(m_fileMode);
    pane->setStatus(lc(QStringLiteral("scanner.opening")));
    m_panes->setCurrentWidget(pane);
    QVariantMap initial;
    if (!device.isCamera()) {
        initial.insert(kResolution, UserDefaults::standard().integerForKey(kResolutionKey));
        initial.insert(kDepth, UserDefaults::standard().integerForKey(kBitDepthKey));
    }
    m_scanner->openDevice(device.name, initial);
    MuraLogger::info(QStringLiteral("selected device: ") + device.name);
}

ScanDevicePane* MuraScanViewController::activePane() const
{
    if (m_panes->currentWidget() == m_scannerView)
        return m_scannerView;
    if (m_panes->currentWidget() == m_cameraView)
        return m_cameraView;
    return nullptr;
}

MuraScanViewController::Pane MuraScanViewController::shownPane() const
{
    const ScanDevicePane* pane = activePane();
    return pane == m_scannerView ? Pane::Scanner : pane == m_cameraView ? Pane::Camera : Pane::Default;
}

void MuraScanViewController::refreshDevices()
{
    m_scanner->listDevices();
}

void MuraScanViewController::startBrowsing()
{
    if (m_browsing)
        return;
    m_browsing = true;
    refreshDevices();
    m_browse->start();
}

void MuraScanViewController::stopBrowsing()
{
    m_browsing = false;
    m_browse->stop();
}

void MuraScanViewController::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_fileMode = UserDefaults::standard().boolForKey(kFileModeKey);
    m_scannerView->setFileMode(m_fileMode);
    startBrowsing();
}

void MuraScanViewController::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    stopBrowsing();
}
