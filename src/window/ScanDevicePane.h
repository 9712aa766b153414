#pragma once

#include "import/scanner/ScanDevice.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QPushButton;
class QScrollArea;

// The pane of one open scanner or camera: the settings its backend reports, a preview (scanners)
// and the buttons that scan, preview and stop. Edits go out as optionEdited; the pane shows the
// values the device answers with.
class ScanDevicePane : public QWidget
{
    Q_OBJECT
public:
    enum class Kind { Scanner, Camera };
    explicit ScanDevicePane(Kind kind, QWidget* parent = nullptr);

    Kind kind() const { return m_kind; }
    void setDevice(const ScanDevice& device);
    // Shows the settings; only their values change when the device still has the same ones.
    void setOptions(const QList<ScanOption>& options);
    void clear();
    void setBusy(bool busy);
    void setStatus(const QString& text);
    void setPreview(const QImage& page);
    // The file type and folder controls of the file mode (scanners only).
    void setFileMode(bool on);
    QString fileType() const;
    QString folder() const { return m_folder; }
    void setFolder(const QString& folder);

    // The editor of a setting, by its name (tests drive the pane through it).
    QWidget* editor(const QString& name) const { return m_editors.value(name); }
    QPushButton* scanButton() const { return m_scan; }
    QPushButton* previewButton() const { return m_previewButton; }
    QPushButton* cancelButton() const { return m_cancel; }

signals:
    void optionEdited(const QString& name, const QVariant& value);
    void scanRequested();
    void previewRequested();
    void cancelRequested();

private:
    void rebuild(const QList<ScanOption>& options);
    QWidget* makeEditor(const ScanOption& option);
    void showValue(QWidget* editor, const ScanOption& option);
    static QString signature(const QList<ScanOption>& options);

    Kind m_kind;
    QLabel* m_title = nullptr;
    QCheckBox* m_allSettings = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_form = nullptr;
    QFormLayout* m_formLayout = nullptr;
    QLabel* m_preview = nullptr;
    QWidget* m_fileControls = nullptr;
    QComboBox* m_fileType = nullptr;
    QPushButton* m_folderButton = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_previewButton = nullptr;
    QPushButton* m_scan = nullptr;
    QPushButton* m_cancel = nullptr;
    QHash<QString, QWidget*> m_editors;
    QList<ScanOption> m_options;
    QString m_signature;
    QString m_folder;
    QImage m_previewImage;
};
