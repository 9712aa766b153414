#pragma once

#include "import/scanner/ScanDevice.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>

class MuraScanDelegate;
class QListWidget;
class QStackedWidget;
class QTimer;
class SaneScanner;
class ScanDevicePane;
class UserDefaults;

// The scanner window's view: the scanners and cameras of the desktop in a list, and beside it the
// pane of the chosen device with its settings. Every scanned page or imported picture goes to the
// delegate as PNG data. The devices are looked for while the view is shown. Main thread.
class MuraScanViewController : public QWidget
{
    Q_OBJECT
public:
    explicit MuraScanViewController(QWidget* parent = nullptr);
    ~MuraScanViewController() override;

    // The scanner's user defaults: the first-use group once, the camera keys at every first use
    // in a run; then written to disk.
    static void initializeDefaults(UserDefaults& defaults);

    void setDelegate(MuraScanDelegate* delegate) { m_delegate = delegate; }
    MuraScanDelegate* delegate() const { return m_delegate; }
    // Scan results received, with or without data.
    qint64 pageCount() const { return m_pageCount; }
    // A scan or a preview of the shown device runs.
    bool busy() const;
    void cancel();

    // Counts the result and hands it to the delegate as PNG data; nothing goes out without data
    // or when the data is no image.
    void handleScanData(const QByteArray& data);
    // A scanner's result: its data, or the file it wrote (read, then removed).
    void scannerDidScan(const QString& file, QByteArray data, const QString& error);

    // The devices found now: new ones are appended, those gone are taken out; the shown device
    // going away empties its pane.
    void setDevices(const QList<ScanDevice>& devices);
    QList<ScanDevice> devices() const { return m_devices; }
    void selectDevice(const QString& name);
    // The device whose pane is shown; empty when the default pane is.
    QString selectedDevice() const { return m_selected.name; }
    // Looks for devices again.
    void refreshDevices();

    enum class Pane { Default, Scanner, Camera };
    Pane shownPane() const;
    ScanDevicePane* scannerPane() const { return m_scannerView; }
    ScanDevicePane* cameraPane() const { return m_cameraView; }
    QListWidget* deviceList() const { return m_table; }
    SaneScanner& scanner() const { return *m_scanner; }

    // How often the device list is looked at again while the view is shown.
    static constexpr int kBrowseIntervalMs = 5000;

signals:
    void busyChanged(bool busy);
    // The shown device's settings arrived.
    void optionsShown();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void deviceSelectionChanged();
    void showDevice(const ScanDevice& device);
    void pageScanned(const QImage& page, bool preview);
    void optionEdited(const QString& name, const QVariant& value);
    void scanFinished(ScanOutcome outcome, const QString& message);
    ScanDevicePane* activePane() const;
    void startBrowsing();
    void stopBrowsing();

    MuraScanDelegate* m_delegate = nullptr;
    qint64 m_pageCount = 0;
    std::unique_ptr<SaneScanner> m_scanner;
    QListWidget* m_table = nullptr;
    QStackedWidget* m_panes = nullptr;
    QWidget* m_defaultView = nullptr;
    ScanDevicePane* m_scannerView = nullptr;
    ScanDevicePane* m_cameraView = nullptr;
    QTimer* m_browse = nullptr;
    QList<ScanDevice> m_devices;
    ScanDevice m_selected;
    bool m_fileMode = false;
    bool m_browsing = false;
};
