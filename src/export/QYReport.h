#pragma once

#include <QList>
#include <QPointer>

#include <functional>
#include <memory>

class DocumentSchema;
class QPrinter;
class QWidget;
class QYReportController;
class QYTabrinoLibrary;

// The library's report module: opens the report sheet for the documents the library window offers
// (its one sheet, kept with its choices for later reports), and prints documents' own PDFs.
class QYReport
{
public:
    explicit QYReport(std::weak_ptr<QYTabrinoLibrary> library);
    ~QYReport();
    QYReport(const QYReport&) = delete;
    QYReport& operator=(const QYReport&) = delete;

    // Opens the sheet on the window; always true.
    bool reportForPositions(const QList<DocumentSchema*>& documents, QWidget* parentWindow);
    // Joins the documents' PDF files and prints them through the print dialog; false when none
    // of them has a PDF.
    bool printForPositions(const QList<DocumentSchema*>& documents, QWidget* parentWindow);
    // Replaces the print dialog of printing documents (the tests name their printer).
    void setPrintPanel(std::function<bool(QPrinter& printer, QWidget* parent)> panel)
    {
        m_printPanel = std::move(panel);
    }
    // The sheet, made on first use.
    QYReportController* reportController(QWidget* parentWindow = nullptr);

private:
    std::weak_ptr<QYTabrinoLibrary> m_library;
    QPointer<QYReportController> m_controller;
    std::function<bool(QPrinter& printer, QWidget* parent)> m_printPanel;
};
