#include "window/LibraryDragAndDrop.h"

#include "foundation/MainThread.h"
#include "window/DropTargets.h"
#include "window/LibraryWindow.h"
#include "window/PasteboardHelper.h"
#include "window/SelectedDocuments.h"
#include "window/SourceTreeModel.h"

#include "import/PasteboardTypes.h"

#include "library/QYTabrinoLibrary.h"

#include "foundation/Localization.h"
#include "foundation/MuraLogger.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QTableView>
#include <QTreeView>

namespace {

Qt::DropAction actionFor(DropTargets::Operation operation)
{
    switch (operation) {
    case DropTargets::Operation::link: return Qt::LinkAction;
    case DropTargets::Operation::remove: return Qt::MoveAction;
    case DropTargets::Operation::none: break;
    }
    return Qt::IgnoreAction;
}

// Takes the action when the drag allows it, else what the drag proposes.
void acceptAs(QDropEvent* event, Qt::DropAction action)
{
    if (event->possibleActions() & action)
        event->setDropAction(action);
    else
        event->setDropAction(event->proposedAction());
    event->accept();
}

bool isDragEvent(QEvent::Type type)
{
    return type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop;
}

} // namespace

LibraryDragAndDrop::LibraryDragAndDrop(LibraryWindow* window, LibraryLookup library, ErrorReporter report)
    : QObject(window),
      m_window(window),
      m_library(library ? std::move(library) : LibraryLookup(&currentWindowLibrary)),
      m_report(std::move(report))
{
    if (!m_report)
        m_report = [window](const QString& message) {
            QMessageBox::warning(window, lc(QStringLiteral("Library")), message);
        };
    m_sourceViewport = window->sourceList()->viewport();
    m_listViewport = window->documentList()->viewport();
    window->setAcceptDrops(true);
    window->installEventFilter(this);
    m_sourceViewport->setAcceptDrops(true);
    m_sourceViewport->installEventFilter(this);
    m_listViewport->installEventFilter(this);
}

std::unique_ptr<QMimeData> LibraryDragAndDrop::mimeDataForSelection() const
{
    const auto library = m_library();
    if (!library || !library->moc())
        return nullptr;
    const QList<DocumentSchema*> docs = selectedDocuments(*m_window, *library->moc());
    if (docs.isEmpty())
        return nullptr;
    return PasteboardHelper::shared().mimeDataForDocuments(docs, library.get());
}

bool LibraryDragAndDrop::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == m_sourceViewport.data() && isDragEvent(type))
        return handleSourceListDrag(static_cast<QDropEvent*>(event), type == QEvent::Drop);
    if (watched == m_window && isDragEvent(type))
        return handleWindowDrag(static_cast<QDropEvent*>(event), type == QEvent::Drop);
    if (watched == m_listViewport.data()) {
        if (type == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            m_pressPosition = mouse->position().toPoint();
            m_pressOnRow =
                mouse->button() == Qt::LeftButton && m_window->documentList()->indexAt(m_pressPosition).isValid();
        } else if (type == QEvent::MouseButtonRelease) {
            m_pressOnRow = false;
        } else if (type == QEvent::MouseMove && m_pressOnRow) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if ((mouse->buttons() & Qt::LeftButton)
                && (mouse->position().toPoint() - m_pressPosition).manhattanLength()
                       >= QApplication::startDragDistance()) {
                m_pressOnRow = false;
                startDrag();
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

bool LibraryDragAndDrop::handleSourceListDrag(QDropEvent* event, bool drop)
{
    const QMimeData* data = event->mimeData();
    if (!data || !data->hasFormat(PasteboardTypes::own3))
        return handleWindowDrag(event, drop);
    if (event->type() == QEvent::DragEnter) {
        // Rows decide as the pointer moves over them.
        acceptAs(event, Qt::LinkAction);
        return true;
    }
    QTreeView* tree = m_window->sourceList();
    const QYTreeObjectPtr node = m_window->tree()->nodeAt(tree->indexAt(event->position().toPoint()));
    const bool reverse = DropTargets::isReverse(event->modifiers());
    const DropTargets::Operation operation =
        node ? DropTargets::acceptsDrop(*node, data, reverse) : DropTargets::Operation::none;
    if (operation == DropTargets::Operation::none) {
        event->ignore();
        return true;
    }
    if (!drop) {
        acceptAs(event, actionFor(operation));
        return true;
    }
    const auto library = m_library();
    if (!library || !library->moc()) {
        event->ignore();
        return true;
    }
    switch (DropTargets::performDrop(*node, data, *library->moc(), library->uid(), reverse)) {
    case DropTargets::Result::changed: acceptAs(event, actionFor(operation)); break;
    case DropTargets::Result::nothingChanged: event->ignore(); break;
    case DropTargets::Result::saveFailed:
        event->ignore();
        // Told once the drop has been answered: an alert inside it holds up the drag's source.
        zqRunOnMainAsync(this, [this] { m_report(lc(QStringLiteral("The change could not be saved."))); });
        break;
    }
    return true;
}

bool LibraryDragAndDrop::handleWindowDrag(QDropEvent* event, bool drop)
{
    if (!PasteboardHelper::containsSupportedType(event->mimeData())) {
        MuraLogger::debug(QStringLiteral("••• [pboard types] = ")
                          + (event->mimeData() ? event->mimeData()->formats().join(QStringLiteral(", ")) : QString()));
        event->ignore();
        return true;
    }
    if (!drop) {
        acceptAs(event, Qt::CopyAction);
        return true;
    }
    const auto library = m_library();
    if (library && PasteboardHelper::shared().read(event->mimeData(), *library, m_window->import().get()))
        acceptAs(event, Qt::CopyAction);
    else
        event->ignore();
    return true;
}

void LibraryDragAndDrop::startDrag()
{
    std::unique_ptr<QMimeData> data = mimeDataForSelection();
    if (!data)
        return;
    auto* drag = new QDrag(m_window->documentList());
    drag->setMimeData(data.release());
    drag->exec(Qt::CopyAction | Qt::LinkAction | Qt::MoveAction, Qt::CopyAction);
}
