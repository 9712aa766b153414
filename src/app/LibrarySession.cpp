#include "app/LibrarySession.h"

#include "app/MainWindow.h"
#include "app/MainWindowController.h"
#include "app/WebLinks.h"

#include "export/QYExport.h"
#include "export/QYReport.h"

#include "import/ImportAttachment.h"
#include "import/QYImport.h"
#include "import/folders/QYSources.h"

#include "library/LibraryInfo.h"
#include "library/QYTabrinoLibrary.h"

#include "foundation/Localization.h"
#include "foundation/MuraLogger.h"
#include "foundation/OperationQueue.h"

namespace {

// The session of the library being opened or open; written on the main thread only.
std::weak_ptr<LibrarySession>& latestSession()
{
    static std::weak_ptr<LibrarySession> session;
    return session;
}

} // namespace

LibrarySession::LibrarySession(std::shared_ptr<QYTabrinoLibrary> library, Modules modules)
    : m_library(std::move(library)),
      m_modules(std::move(modules)),
      m_counter(
          m_library,
          [this](qint64 count) {
              if (m_window && m_window->window())
                  m_window->window()->setDocumentCount(count);
          },
          [this] { logFirstSync(); })
{
}

std::shared_ptr<LibrarySession> LibrarySession::open(std::shared_ptr<QYTabrinoLibrary> library, Modules modules)
{
    std::shared_ptr<LibrarySession> session(new LibrarySession(std::move(library), std::move(modules)));
    session->m_library->setOwner(session);
    session->attachModules();
    latestSession() = session;
    return session;
}

LibrarySession::~LibrarySession()
{
    m_library->close();
}

std::shared_ptr<LibrarySession> LibrarySession::current()
{
    auto session = latestSession().lock();
    if (!session || session->m_library != QYTabrinoLibrary::currentLibraryQuietly())
        return nullptr;
    return session;
}

void LibrarySession::attachModules()
{
    m_import = QYImport::create(m_modules.importSteps);
    m_sources = QYSources::create(m_modules.clock);
    attachImport(*m_library, m_import, m_sources);
    m_exporter = std::make_unique<QYExport>(m_library);
    m_exporter->setHelp([] { WebLinks::zqOpenUrl(WebLinks::helpPage(QStringLiteral("export"))); });
    m_library->addPart(QStringLiteral("export"), [this, prefix = m_library->logPrefix()] {
        // A running export ends (cancelled) before the records it reads go.
        m_exporter.reset();
        MuraLogger::debug(prefix + QStringLiteral(" detached export"));
    });
    m_report = std::make_unique<QYReport>(m_library);
    m_library->addPart(QStringLiteral("report"), [this] { m_report.reset(); });
    // A new sample library renders its invoices on the import queue.
    if (m_modules.samplePdfRenderer)
        createFakePDFFiles(*m_library, m_import->importQueue(), m_modules.samplePdfRenderer);
}

void LibrarySession::showWindow()
{
    if (m_window || !m_modules.window)
        return;
    m_window = m_modules.window();
    if (!m_window)
        return;
    m_window->attach(shared_from_this());
    if (MainWindow* window = m_window->window()) {
        window->setDocumentCount(count());
        QObject::connect(window, &LibraryWindow::searchChanged, window,
                         [this](const QString& text) { m_searchString = text; });
    }
    if (m_loaded)
        m_window->finishLoading();
    m_library->addPart(QStringLiteral("window"), [this, prefix = m_library->logPrefix()] {
        // The detail lets go of its document while the records still live.
        m_window->clearRepresentedObject();
        m_window->detach();
        m_window.reset();
        MuraLogger::debug(prefix + QStringLiteral(" detached window"));
    });
    m_import->configure();
}

bool LibrarySession::commitEditing()
{
    return !m_window || m_window->forceEndEditing();
}

void LibrarySession::loadingFinished()
{
    m_loaded = true;
    if (m_window)
        m_window->finishLoading();
}

void LibrarySession::setSearchString(const QString& text)
{
    m_searchString = text;
    if (m_window && m_window->window())
        m_window->window()->setSearchString(text);
}

QVariantMap LibrarySession::libraryInfo() const
{
    LibraryInfo::Input input;
    input.count = count();
    input.packagePath = m_library->fileURL();
    input.observedFolders = m_sources ? m_sources->getSourceFilePaths().size() : 0;
    return LibraryInfo::libraryInfo(input);
}

void LibrarySession::logFirstSync() const
{
    QString info;
    const QVariantMap map = libraryInfo();
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        info += (info.isEmpty() ? QString() : QStringLiteral(", ")) + it.key() + QStringLiteral(" = ")
                + it.value().toString();
    MuraLogger::info(m_library->logPrefix() + QStringLiteral(" first sync info = {") + info + QLatin1Char('}'));
}

bool LibrarySession::windowShouldClose()
{
    OperationQueue* queue = m_import ? m_import->importQueue() : nullptr;
    if (queue && queue->operationCount() > 0) {
        libraryShell()->showErrorAlert(lc(QStringLiteral("l.closeButImport")));
        return false;
    }
    return true;
}
