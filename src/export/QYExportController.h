#pragma once

#include <QDialog>
#include <QHash>

#include <memory>

class LocalSchema;
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QYColumnsConfigViewController;
class QYTabrinoLibrary;

// The export sheet: which formats an export writes, how, and which columns its tables have. Every
// choice is stored at once in this computer's settings record of the library, where the export
// reads it; the columns also when the sheet closes, by Export or by Cancel. Window-modal.
class QYExportController : public QDialog
{
    Q_OBJECT
public:
    explicit QYExportController(QWidget* parent = nullptr);

    // Shows the choices stored in the library for an export of `count` documents.
    void showFor(const std::shared_ptr<QYTabrinoLibrary>& library, qsizetype count);
    // At least one format is chosen: Export is enabled.
    bool canExport() const;

    QYColumnsConfigViewController* colConfigController() const { return m_columns; }
    QCheckBox* option(const QString& attribute) const { return m_options.value(attribute); }
    QComboBox* spreadsheetSheets() const { return m_sheets; }
    QComboBox* pdfMode() const { return m_pdfMode; }
    QPushButton* exportButton() const { return m_export; }
    QLabel* scopeLabel() const { return m_scope; }

    // The actions: Export ends with Accepted, Cancel with Rejected; both store the columns first.
    void doStartExport();
    void doCancel();
    void doHelp();

    // However the sheet ends (Export, Cancel, Escape, closing its window), the columns are stored.
    void done(int result) override;

signals:
    void helpRequested();

private:
    QCheckBox* addOption(const QString& attribute, const QString& text);
    LocalSchema* local() const;
    void load();
    void store(const QString& attribute, const QVariant& value);
    void enableOptions();
    // Writes the columns to the settings record and saves the library's context.
    void update();

    std::weak_ptr<QYTabrinoLibrary> m_library;
    QHash<QString, QCheckBox*> m_options;
    QComboBox* m_sheets = nullptr;
    QComboBox* m_pdfMode = nullptr;
    QYColumnsConfigViewController* m_columns = nullptr;
    QLabel* m_scope = nullptr;
    QPushButton* m_export = nullptr;
    bool m_loading = false;
};
