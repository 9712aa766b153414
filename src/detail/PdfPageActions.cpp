#include "detail/PdfPageActions.h"

#include "foundation/MainThread.h"
#include "foundation/UndoManager.h"
#include "pdf/Image.h"
#include "pdf/SmartPDFDocument.h"
#include "pdf/SmartPDFDocumentManagerGeneric.h"
#include "pdf/SmartPDFPageMeta.h"

#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>

#include <utility>

QList<PdfPageActions::MenuItem> PdfPageActions::menu()
{
    return {
        {"Rotate page to the left", Action::RotateLeft},
        {"Rotate page to the right", Action::RotateRight},
        {"Remove page", Action::RemovePage},
        {"Append PDF document...", Action::AppendDocument},
        {"Remove PDF document", Action::RemoveDocument},
    };
}

PdfPageActions::PdfPageActions(SmartPDFDocumentManagerGeneric& model, WriteBack writeBack)
    : m_model(model), m_writeBack(std::move(writeBack)), m_self(std::make_shared<PdfPageActions*>(this))
{
}

PdfPageActions::~PdfPageActions() = default;

void PdfPageActions::rotate(int page, bool left)
{
    if (m_model.pdfDoc && page >= 0 && page < m_model.pdfDoc->pageCount())
        m_model.rotate(page, left);
    scheduleWriteBack();
}

bool PdfPageActions::removePage(int page)
{
    if (!m_model.pdfDoc || m_model.pdfDoc->pageCount() < 2 || page < 0 || page >= m_model.pdfDoc->pageCount())
        return false;
    m_model.remove(page);
    scheduleWriteBack();
    return true;
}

int PdfPageActions::appendFile(const QString& path)
{
    int added = 0;
    QFile file(path);
    QByteArray data;
    if (file.open(QIODevice::ReadOnly))
        data = file.readAll();
    if (data.startsWith("%PDF") || path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) {
        if (const SmartPDFDocument::Ptr other = SmartPDFDocument::fromData(data))
            added = static_cast<int>(m_model.append(*other).size());
    } else if (const std::optional<Image> image = Image::decode(data)) {
        if (!m_model.append(*image, SmartPDFPageMeta()).isEmpty())
            added = 1;
    }
    scheduleWriteBack();
    return added;
}

bool PdfPageActions::undo()
{
    if (!m_model.undoManager || !m_model.undoManager->canUndo())
        return false;
    m_model.undoManager->undo();
    scheduleWriteBack();
    return true;
}

bool PdfPageActions::redo()
{
    if (!m_model.undoManager || !m_model.undoManager->canRedo())
        return false;
    m_model.undoManager->redo();
    scheduleWriteBack();
    return true;
}

void PdfPageActions::scheduleWriteBack()
{
    const std::weak_ptr<PdfPageActions*> self = m_self;
    zqRunOnMainAsync([self] {
        const std::shared_ptr<PdfPageActions*> actions = self.lock();
        if (!actions || !(*actions)->m_writeBack)
            return;
        const std::optional<QByteArray> data = (*actions)->m_model.dataRepresentation();
        if (data && !data->isEmpty())
            (*actions)->m_writeBack(*data);
    });
}
