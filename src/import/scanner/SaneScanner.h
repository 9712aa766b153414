#pragma once

#include "import/scanner/ScanDevice.h"

#include <QImage>
#include <QObject>
#include <QThread>
#include <QVariantMap>

#include <atomic>
#include <memory>

// The scanners and cameras of the desktop through the SANE backends. Every backend call blocks and
// the backends are not made for several threads, so all of them run on one thread of this
// object's own; the calls here return at once and the answers come as signals on the thread that
// made the object (the main thread). One device is open at a time.
class SaneScanner : public QObject
{
    Q_OBJECT
public:
    explicit SaneScanner(QObject* parent = nullptr);
    // Stops a running scan, closes the device and leaves the backends.
    ~SaneScanner() override;

    // Asks the backends for their devices: devicesListed.
    void listDevices();
    // Opens the device (closing the one open before) and sets those of `initialValues` (option
    // name to value) that it has, each to its nearest allowed value: deviceOpened.
    void openDevice(const QString& name, const QVariantMap& initialValues = {});
    void closeDevice();
    // optionsChanged with every option read again (a value may change others), or optionFailed.
    void setOption(const QString& name, const QVariant& value);
    // Scans the pages of the open device: one from a flatbed, every page from a document feeder.
    // A preview scans one page at a low resolution and leaves the settings as they were.
    void scan(bool preview = false);
    // Stops the running scan after the block being read.
    void cancel();

    bool isScanning() const { return m_scanning; }
    QString openDeviceName() const { return m_openDevice; }

    // The resolution of previews: the device's allowed value nearest to it.
    static constexpr int kPreviewDpi = 75;
    // A page larger than this is refused rather than read into memory.
    static constexpr qint64 kMaxPageBytes = qint64(1) << 30;

signals:
    void devicesListed(const QList<ScanDevice>& devices);
    // `error` is empty when the device opened.
    void deviceOpened(const QString& name, const QList<ScanOption>& options, const QString& error);
    void optionsChanged(const QList<ScanOption>& options);
    void optionFailed(const QString& name, const QString& error);
    void scanStarted(bool preview);
    void pageScanned(const QImage& page, bool preview);
    void scanFinished(ScanOutcome outcome, const QString& message);

private:
    struct Worker;

    // Runs `work` on the backends' thread.
    void post(std::function<void(Worker&)> work);
    // Runs `answer` on this object's thread, unless this object has gone by then.
    void answer(std::function<void()> answer);

    QThread m_thread;
    QObject* m_threadContext = nullptr; // lives on m_thread
    std::unique_ptr<Worker> m_worker;   // touched only on m_thread
    std::atomic<bool> m_cancel{false};
    bool m_scanning = false; // main thread
    QString m_openDevice;    // main thread
};
