#include "detail/DocumentDetailView.h"

#include "detail/PdfPageActions.h"
#include "detail/PdfView.h"
#include "detail/QYInfoViewController.h"
#include "foundation/UndoManager.h"
#include "model/DocumentSchema.h"
#include "pdf/SmartPDFDocumentManagerGeneric.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScrollArea>

#include <utility>

DocumentDetailView::DocumentDetailView(PdfPageCache::FoundSource foundSource, RatesSource rates, QWidget* parent)
    : QWidget(parent),
      m_cache(std::move(foundSource)),
      m_rates(std::move(rates)),
      m_undo(std::make_unique<UndoManager>())
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_pdfView = new PdfView(m_cache);
    m_scroll->setWidget(m_pdfView);
    layout->addWidget(m_scroll, 3);
    m_info = new QYInfoViewController(this);
    m_info->view()->setMinimumWidth(300);
    layout->addWidget(m_info->view(), 2);
    connect(m_pdfView, &PdfView::valueClicked, this, [this](const std::shared_ptr<const QYFoundElement>& element) {
        if (element)
            assign(*element);
    });
}

DocumentDetailView::~DocumentDetailView()
{
    m_actions.reset();
}

void DocumentDetailView::setRecord(DocumentSchema* record, const QString& pdfPath)
{
    if (record == m_record)
        return;
    m_record = record;
    m_actions.reset();
    m_model.reset();
    m_undo->removeAllActions();
    if (record && !pdfPath.isEmpty()) {
        m_model = std::make_unique<SmartPDFDocumentManagerGeneric>(pdfPath);
        m_model->undoManager = m_undo.get();
        m_actions = std::make_unique<PdfPageActions>(*m_model, [this](const QByteArray& pdf) {
            m_cache.invalidateAll();
            m_pdfView->documentChanged();
            emit pdfEdited(pdf);
        });
    }
    m_cache.setDocument(m_model ? m_model->pdfDoc : nullptr);
    m_pdfView->setRecord(record);
    m_info->setDocument(record);
    m_pdfView->documentChanged();
}

void DocumentDetailView::setActiveKeyPath(const QString& keyPath)
{
    m_activeKeyPath = keyPath.isEmpty() ? QStringLiteral("-") : keyPath;
    m_pdfView->setTaxMode(ValueAssignment::modeFor(QGuiApplication::keyboardModifiers(), m_activeKeyPath).tax);
}

ValueAssignment::Outcome DocumentDetailView::assign(const QYFoundElement& element)
{
    if (!m_record)
        return ValueAssignment::Outcome::Unchanged;
    const ValueAssignment::Mode mode = ValueAssignment::modeFor(QGuiApplication::keyboardModifiers(), m_activeKeyPath);
    const ValueAssignment::Outcome outcome =
        ValueAssignment::assign(*m_record, element, mode, m_rates ? m_rates() : QList<Decimal>());
    if (outcome == ValueAssignment::Outcome::Unchanged)
        return outcome;
    if (ManagedObjectContext* moc = m_record->managedObjectContext())
        moc->zqSaveAndHandleError();
    m_pdfView->update();
    emit recordChanged();
    return outcome;
}
