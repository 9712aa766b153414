#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class MuraScanDelegate;
class MuraScanViewController;
class QLabel;

// The scanner window: the scan view with a line of information above it. It does not close while
// a scan runs unless the user agrees to stop the scan. Main thread.
class ScannerWindowController : public QWidget
{
    Q_OBJECT
public:
    explicit ScannerWindowController(QWidget* parent = nullptr);
    ~ScannerWindowController() override;

    QString infoString() const;
    MuraScanViewController* scanViewController() const { return m_scanViewController; }
    void setDelegate(MuraScanDelegate* delegate);
    MuraScanDelegate* delegate() const;

    // Whether the window may close now; asks first while a scan runs, and stops the scan when
    // the user agrees.
    bool windowShouldClose();
    // The question "interrupt and close?": true to interrupt. Tests answer it.
    std::function<bool(QWidget* window)> askInterrupt;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    MuraScanViewController* m_scanViewController = nullptr;
    QLabel* m_infoLabel = nullptr;
};
