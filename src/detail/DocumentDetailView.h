#pragma once

#include "detail/PdfPageCache.h"
#include "detail/ValueAssignment.h"

#include <QWidget>

#include <functional>
#include <memory>

class DocumentSchema;
class PdfPageActions;
class PdfView;
class QScrollArea;
class QYInfoViewController;
class SmartPDFDocumentManagerGeneric;
class UndoManager;

// The detail of one document: its PDF with the found values over the first pages, and the
// assignment of a clicked value to the record, saved at once.
class DocumentDetailView : public QWidget
{
    Q_OBJECT
public:
    using RatesSource = std::function<QList<Decimal>()>;
    DocumentDetailView(PdfPageCache::FoundSource foundSource, RatesSource rates, QWidget* parent = nullptr);
    ~DocumentDetailView() override;

    // The record and the path of its PDF file; nullptr shows nothing. Showing the same record
    // again changes nothing.
    void setRecord(DocumentSchema* record, const QString& pdfPath);
    DocumentSchema* record() const { return m_record; }

    // The key path of the pane field that has the focus ("tax" turns clicks into tax values).
    void setActiveKeyPath(const QString& keyPath);

    PdfView& pdfView() const { return *m_pdfView; }
    QYInfoViewController* infoController() const { return m_info; }
    PdfPageCache& pageCache() { return m_cache; }
    PdfPageActions* pageActions() const { return m_actions.get(); }
    SmartPDFDocumentManagerGeneric* pdfModel() const { return m_model.get(); }

    // What a click on the value does, with the modifiers held now.
    ValueAssignment::Outcome assign(const QYFoundElement& element);

signals:
    void recordChanged();
    // The edited PDF, to be stored as the record's new file.
    void pdfEdited(const QByteArray& pdf);

private:
    PdfPageCache m_cache;
    RatesSource m_rates;
    DocumentSchema* m_record = nullptr;
    QString m_activeKeyPath = QStringLiteral("-");
    std::unique_ptr<UndoManager> m_undo;
    std::unique_ptr<SmartPDFDocumentManagerGeneric> m_model;
    std::unique_ptr<PdfPageActions> m_actions;
    QScrollArea* m_scroll = nullptr;
    PdfView* m_pdfView = nullptr;
    QYInfoViewController* m_info = nullptr;
};
