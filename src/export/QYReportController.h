#pragma once

#include "export/ReportSettings.h"

#include "print/YQPrintDocument.h"
#include "print/YQPrintDocumentDelegate.h"

#include <QDialog>
#include <QList>
#include <QPointer>

#include <functional>
#include <memory>

class DocumentSchema;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QResizeEvent;
class QShowEvent;
class QScrollArea;
class QYTabrinoLibrary;

// The report sheet: a table of the chosen documents with the columns the user picks, a title, an
// optional sum row, signed amounts, portrait or landscape paper, and optionally the documents' own
// PDFs after the table. The preview is laid out anew at each change; Print and Save as PDF work on
// the layout shown. The choices are this computer's, kept in the library's settings record.
class QYReportController : public QDialog, public YQPrintDocumentDelegate
{
    Q_OBJECT
public:
    // How the sheet was closed.
    enum Code { Cancelled = 0, Printed = 1, Saved = 2 };

    explicit QYReportController(QWidget* parent = nullptr);
    ~QYReportController() override;

    void setLibrary(const std::shared_ptr<QYTabrinoLibrary>& library);
    // The documents of the report: remembers their unique export names and lays the table out.
    void setRepresentedObject(const QList<DocumentSchema*>& documents);
    const QList<DocumentSchema*>& documents() const { return m_documents; }

    const ReportSettings& settings() const { return m_settings; }
    void setTitleString(const QString& title);
    void setShowSum(bool on);
    void setShowSign(bool on);
    void setShowLandscape(bool on);
    // The attachment switches count at output time and are stored with the next change.
    void setAttach(bool on) { m_settings.attach = on; }
    void setAttachFormatted(bool on) { m_settings.attachFormatted = on; }
    void didChangeColConfig(const QVariantList& columns);

    // Stores every choice, then lays out anew.
    void update();
    void render();
    const std::shared_ptr<YQPrintDocument>& printDocument() const { return m_printDocument; }

    void doPrintReport();
    // The save dialog, then saving; the sheet closes after the dialog either way.
    void doSaveDocument();
    // Writes the report (with the documents' PDFs when chosen) to `path`, or prints it when `path`
    // is empty. `done` (optional) runs on the main thread when a file has been written (or not).
    void doPDFToURL(const QString& path, std::function<void(bool written)> done = {});

    // Replaces the print dialog (the tests print to a printer they name).
    void setPrintPanel(YQPrintDocument::PrintPanel panel) { m_printPanel = std::move(panel); }
    // Replaces the save dialog: the chosen path, or empty when cancelled.
    using SavePanel = std::function<QString(QWidget* parent, const QString& proposedName)>;
    void setSavePanel(SavePanel panel) { m_savePanel = std::move(panel); }

    // Prints a PDF file's pages on a printer chosen with the print panel, scaled to fit the paper.
    static bool printPdfFile(const QString& path, QPrinter& printer);

    QScrollArea* scrollView() const { return m_scrollView; }
    QLabel* pageCountLabel() const { return m_pages; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

signals:
    // Pages of the preview (the count while the layout runs).
    void previewChanged(int pages, bool completed);

private:
    void buildWindow();
    void fitPreview();
    void showSettings();
    void saveSettings();
    void changeSetting(bool& setting, bool on);
    QVariantList listedColumns() const;
    void printJoined(const QString& path);

    std::weak_ptr<QYTabrinoLibrary> m_library;
    QList<DocumentSchema*> m_documents;
    ReportSettings m_settings;
    std::shared_ptr<YQPrintDocument> m_printDocument;
    YQPrintDocument::PrintPanel m_printPanel = &YQPrintDocument::runPrintDialog;
    SavePanel m_savePanel;
    bool m_showing = false;

    QLineEdit* m_title = nullptr;
    QCheckBox* m_sum = nullptr;
    QCheckBox* m_sign = nullptr;
    QCheckBox* m_landscape = nullptr;
    QCheckBox* m_attach = nullptr;
    QCheckBox* m_attachFormatted = nullptr;
    QListWidget* m_columns = nullptr;
    QScrollArea* m_scrollView = nullptr;
    QLabel* m_pages = nullptr;
};
