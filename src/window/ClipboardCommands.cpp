#include "window/ClipboardCommands.h"

#include "window/LibraryWindow.h"
#include "window/PasteboardHelper.h"
#include "window/SelectedDocuments.h"

#include "library/QYTabrinoLibrary.h"

#include "foundation/Localization.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

ClipboardCommands::ClipboardCommands(LibraryWindow* window, LibraryLookup library)
    : QObject(window),
      m_window(window),
      m_library(library ? std::move(library) : LibraryLookup(&currentWindowLibrary)),
      m_copy(new QAction(lc(QStringLiteral("Copy")), window)),
      m_paste(new QAction(lc(QStringLiteral("Paste")), window))
{
    // The keys are the Edit menu's, which hands them here when no text has the focus.
    connect(m_copy, &QAction::triggered, this, [this] { copy(); });
    connect(m_paste, &QAction::triggered, this, [this] { paste(); });
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] { updatePaste(); });
    updatePaste();
}

bool ClipboardCommands::copy()
{
    const auto library = m_library();
    if (!library || !library->moc())
        return false;
    const QList<DocumentSchema*> docs = selectedDocuments(*m_window, *library->moc());
    if (docs.isEmpty())
        return false;
    QGuiApplication::clipboard()->setMimeData(
        PasteboardHelper::shared().mimeDataForDocuments(docs, library.get()).release());
    return true;
}

bool ClipboardCommands::paste()
{
    const auto library = m_library();
    if (!library)
        return false;
    return PasteboardHelper::shared().read(QGuiApplication::clipboard()->mimeData(), *library,
                                           m_window->import().get());
}

void ClipboardCommands::updatePaste()
{
    m_paste->setEnabled(PasteboardHelper::containsSupportedType(QGuiApplication::clipboard()->mimeData()));
}
