#include "window/QYDashboardViewController.h"

#include "kit/QYButton.h"
#include "window/DashboardPageGuard.h"
#include "window/DashboardReceiptCache.h"
#include "window/DashboardSnapshot.h"
#include "window/DashboardSummary.h"
#include "window/VatHandOff.h"

#include "import/ImportThumbnail.h"
#include "import/WebTrafficGuard.h"

#include "library/QYTabrinoLibrary.h"

#include "model/AttributeKeys.h"
#include "model/DocumentSchema.h"
#include "model/LocalSchema.h"
#include "model/SettingsSchema.h"

#include "store/ManagedObjectContext.h"

#include "foundation/Executor.h"
#include "foundation/JsonWriter.h"
#include "foundation/Localization.h"
#include "foundation/MainThread.h"
#include "foundation/MuraLogger.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Notifications.h"
#include "foundation/UserDefaults.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QEvent>
#include <QHBoxLayout>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QOpenGLContext>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QQuickWindow>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <mutex>

#include <unistd.h>

namespace {

constexpr qsizetype kMaxJsonBytes = 1048576;

// Web views draw through the graphics card; where it cannot be used (no OpenGL on the display),
// through the processor instead of not at all. Chosen once, before the first web view exists.
void chooseWebViewGraphics()
{
    static std::once_flag once;
    std::call_once(once, [] {
        QOpenGLContext context;
        if (context.create())
            return;
        MuraLogger::info(QStringLiteral("#win No OpenGL: web views draw in software"));
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    });
}

} // namespace

QYDashboardViewController::QYDashboardViewController(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(10, 6, 10, 6);
    m_net = new QCheckBox(lc(QStringLiteral("dashboard.net")));
    m_net->setToolTip(lc(QStringLiteral("dashboard.net.tooltip")));
    bar->addWidget(m_net);
    bar->addStretch();
    QPushButton* print = new QYButton(lc(QStringLiteral("dashboard.print")));
    QPushButton* exporting = new QYButton(lc(QStringLiteral("dashboard.export")));
    QPushButton* report = new QYButton(lc(QStringLiteral("dashboard.report")));
    m_taxButton = new QYButton(lc(QStringLiteral("dashboard.tax")));
    m_taxButton->setToolTip(lc(QStringLiteral("dashboard.tax.tooltip")));
    // The hand-off reads German VAT forms.
    m_taxButton->setVisible(VatHandOff::isTaxProgramInstalled() || QLocale().territory() == QLocale::Germany);
    for (QPushButton* button : {print, exporting, report, m_taxButton})
        bar->addWidget(button);
    layout->addLayout(bar);

    connect(m_net, &QCheckBox::toggled, this, [this](bool net) { setDashboardAmountsNet(net); });
    connect(print, &QPushButton::clicked, this, [this] { doPrint(); });
    connect(exporting, &QPushButton::clicked, this, [this] { emit exportRequested(m_uids); });
    connect(report, &QPushButton::clicked, this, [this] { emit reportRequested(m_uids); });
    connect(m_taxButton, &QPushButton::clicked, this, [this] { doTax(); });

    NotificationCenter& center = NotificationCenter::defaultCenter();
    m_observers << center.addObserver(NOTIFICATION_shouldUpdateDashboard, nullptr, [this](const Notification&) {
        if (m_needsUpdate)
            updateValuesInWebView();
    });
    m_observers << center.addObserver(NOTIFICATION_shouldUpdateBadge, nullptr,
                                      [this](const Notification&) { m_needsUpdate = true; });
}

QYDashboardViewController::~QYDashboardViewController()
{
    ++*m_generation;
    // The page goes before its profile, which the web engine requires.
    if (m_webView) {
        QWebEnginePage* page = m_webView->page();
        delete m_webView;
        delete page;
    }
    for (int token : std::as_const(m_observers))
        NotificationCenter::defaultCenter().removeObserver(token);
}

void QYDashboardViewController::ensurePage()
{
    if (m_webView)
        return;
    // The web engine's sandbox refuses to start as root; an ordinary user keeps it.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    chooseWebViewGraphics();
    // The web engine reads its proxy when it starts, whichever page starts it.
    (void)WebTrafficGuard::shared().install();
    // A profile of its own, in memory only, whose page reaches nothing beyond itself.
    auto* profile = new QWebEngineProfile(this);
    profile->setUrlRequestInterceptor(new DashboardPageGuard(profile));
    auto* page = new QWebEnginePage(profile, this);
    QWebEngineSettings* settings = page->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::PrintElementBackgrounds, true);
    m_webView = new QWebEngineView(this);
    m_webView->setPage(page);
    // Drops reach the window, which imports them, instead of the page.
    m_webView->setAcceptDrops(false);
    m_webView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_webView, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu* menu = m_webView->createStandardContextMenu();
        menu->removeAction(m_webView->pageAction(QWebEnginePage::Reload));
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_webView->mapToGlobal(at));
    });
    static_cast<QVBoxLayout*>(layout())->addWidget(m_webView, 1);
    connect(page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        m_loaded = ok;
        if (!ok)
            MuraLogger::error(QStringLiteral("#win The dashboard page did not load"));
        updateValuesInWebView();
    });
    page->load(QUrl(QStringLiteral("qrc:/dashboard/index.html")));
}

void QYDashboardViewController::setRepresentedObject(const std::weak_ptr<QYTabrinoLibrary>& library,
                                                     const QString& title, const QStringList& uids)
{
    ++*m_generation;
    m_library = library;
    m_title = title;
    m_uids = uids;
    m_needsUpdate = true;
    ensurePage();
    const auto lib = library.lock();
    const QSignalBlocker block(m_net);
    m_net->setChecked(lib && lib->settingsLocal()
                      && lib->settingsLocal()->flagValue(attr::lDashboardAmountsNet).value_or(false));
    // A new set of documents is summed at once, coalesced with others of the same turn, rather
    // than at the next tick of the window's timer.
    if (m_updateQueued)
        return;
    m_updateQueued = true;
    zqRunOnMainAsync(this, [this] {
        m_updateQueued = false;
        updateValuesInWebView();
    });
}

bool QYDashboardViewController::dashboardAmountsNet() const
{
    return m_net->isChecked();
}

void QYDashboardViewController::setDashboardAmountsNet(bool net)
{
    const auto library = m_library.lock();
    LocalSchema* local = library ? library->settingsLocal() : nullptr;
    if (local) {
        local->setValue(attr::lDashboardAmountsNet, net);
        if (library->moc())
            library->moc()->zqSaveAndHandleError();
    }
    if (m_net->isChecked() != net) {
        const QSignalBlocker block(m_net);
        m_net->setChecked(net);
    }
    updateValuesInWebView();
}

void QYDashboardViewController::updateValuesInWebView()
{
    m_needsUpdate = false;
    const quint64 generation = ++*m_generation;
    const auto library = m_library.lock();
    if (!library || !library->moc())
        return;
    if (!m_loaded) {
        MuraLogger::warning(QStringLiteral("WebView is still loading, skipping JS update"));
        return;
    }
    SettingsSchema* share = library->settingsShare();
    const bool paymentDateSignificant = share && share->flagValue(attr::sPaymentDateSignificant).value_or(false);
    DashboardSummary::Settings settings;
    settings.showNet = m_net->isChecked();
    settings.currency = library->currency();
    settings.locale = QLocale().name();
    settings.monthNames = DashboardSummary::localizedMonthNames();
    const std::shared_ptr<ManagedObjectContext> main = library->moc();
    if (!m_receiptCache || !m_receiptCache->isFor(*main))
        m_receiptCache = std::make_shared<DashboardReceiptCache>(main);
    // Unsaved changes of the main context take part in a reading, but their change events may not
    // have come yet: such a reading neither takes the kept receipts nor keeps its own.
    const std::shared_ptr<DashboardReceiptCache> cache = main->hasChanges() ? nullptr : m_receiptCache;
    const QStringList uids = m_uids;
    const QString title = m_title;
    const auto current = m_generation;
    QPointer<QYDashboardViewController> self(this);
    Executor::store().start([=] {
        const auto cancelled = [&] { return current->load() != generation; };
        const auto snapshot =
            DashboardSnapshot::read(*main, uids, paymentDateSignificant, settings.currency, cancelled, cache.get());
        if (!snapshot || cancelled())
            return;
        const auto summary =
            DashboardSummary(settings, snapshot->tags).calculateValuesWithTitle(title, snapshot->receipts, cancelled);
        if (!summary || cancelled())
            return;
        const QString json = zqJSONString(*summary);
        zqRunOnMainAsync([self, generation, json] {
            if (self)
                self->deliver(generation, json);
        });
    });
}

void QYDashboardViewController::deliver(quint64 generation, const QString& json)
{
    if (generation != m_generation->load() || json == m_prevJSONString)
        return;
    m_prevJSONString = json;
    if (!m_loaded) {
        MuraLogger::warning(QStringLiteral("WebView is still loading, skipping JS update"));
        return;
    }
    if (json.isEmpty()) {
        MuraLogger::warning(QStringLiteral("JS update skipped: jsonString is nil or empty"));
        return;
    }
    const qsizetype bytes = json.toUtf8().size();
    if (bytes > kMaxJsonBytes) {
        MuraLogger::warning(QStringLiteral("JS update skipped: jsonString too large (%1 bytes)").arg(bytes));
        return;
    }
    QWebEnginePage* page = m_webView->page();
    page->runJavaScript(
        QStringLiteral("setDarkMode(%1)").arg(isDark() ? QStringLiteral("true") : QStringLiteral("false")));
    QElapsedTimer timer;
    timer.start();
    page->runJavaScript(QStringLiteral("setRepresentedObject(") + json + QStringLiteral(")"),
                        [self = QPointer<QYDashboardViewController>(this), timer, bytes, json](const QVariant&) {
                            if (timer.elapsed() > 500)
                                MuraLogger::warning(QStringLiteral("JS evaluation took %1s (json length: %2)")
                                                        .arg(double(timer.elapsed()) / 1000.0, 0, 'f', 2)
                                                        .arg(bytes));
                            if (self)
                                emit self->summaryShown(json);
                        });
}

bool QYDashboardViewController::isDark() const
{
    return palette().color(QPalette::Window).lightness() < 128;
}

void QYDashboardViewController::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The appearance changed: the same summary again, after the page's colours.
    if (event->type() == QEvent::PaletteChange && m_webView && m_loaded) {
        m_prevJSONString.clear();
        updateValuesInWebView();
    }
}

void QYDashboardViewController::doPrint()
{
    if (!m_webView)
        return;
    QWebEnginePage* page = m_webView->page();
    page->runJavaScript(QStringLiteral("setDarkMode(false)"));
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(lc(QStringLiteral("Tabrino Dashboard")));
    printer->setPageMargins(QMarginsF(20, 10, 10, 10), QPageLayout::Millimeter);
    QPrintDialog dialog(printer.get(), this);
    if (dialog.exec() != QDialog::Accepted) {
        page->runJavaScript(
            QStringLiteral("setDarkMode(%1)").arg(isDark() ? QStringLiteral("true") : QStringLiteral("false")));
        return;
    }
    connect(
        m_webView, &QWebEngineView::printFinished, this,
        [this, printer](bool) {
            m_webView->page()->runJavaScript(
                QStringLiteral("setDarkMode(%1)").arg(isDark() ? QStringLiteral("true") : QStringLiteral("false")));
        },
        Qt::SingleShotConnection);
    m_webView->print(printer.get());
}

namespace {

// Accepted once in a run of the program, asked again in the next.
bool& disclaimerAcceptedThisRun()
{
    static bool accepted = false;
    return accepted;
}

bool askDisclaimer(QWidget* parent)
{
    const QString term = lc(
        QStringLiteral("Tabrino is trying its best to create reasonable values for the tax report. But it cannot be "
                       "made responsible for the correctness and completeness of data! In any case you have to verify "
                       "and complete the data personally again. For open questions please contact your accountant."));
    QMessageBox box(QMessageBox::Warning, lc(QStringLiteral("VAT-Tax")), lc(QStringLiteral("Disclaimer of Liability")),
                    QMessageBox::NoButton, parent);
    QPushButton* accept = box.addButton(lc(QStringLiteral("Accept")), QMessageBox::AcceptRole);
    box.addButton(lc(QStringLiteral("Decline")), QMessageBox::RejectRole);
    box.setDefaultButton(accept);
    box.setInformativeText(term);
    box.exec();
    UserDefaults& defaults = UserDefaults::standard();
    if (box.clickedButton() != accept) {
        defaults.setValue(QStringLiteral("SteuerAppDisclaimerAccepted"), false);
        MuraLogger::info(QStringLiteral("User declined the following term: ") + term);
        return false;
    }
    MuraLogger::info(QStringLiteral("User accepted the following term: ") + term);
    disclaimerAcceptedThisRun() = true;
    if (!defaults.boolForKey(QStringLiteral("SteuerAppDisclaimerAccepted"))) {
        defaults.setValue(QStringLiteral("SteuerAppDisclaimerAccepted"), true);
        defaults.setValue(QStringLiteral("SteuerAppDisclaimerAcceptedDate"), QDateTime::currentDateTime());
        defaults.setValue(QStringLiteral("SteuerAppDisclaimerAcceptedTerm"), term);
        defaults.synchronize();
    }
    return true;
}

} // namespace

void QYDashboardViewController::doTax()
{
    if (!VatHandOff::isTaxProgramInstalled()) {
        // The address of the tax program's home page is a setting; without one there is nothing to open.
        const QString homepage = UserDefaults::standard().stringForKey(QStringLiteral("TaxProgramHomepage"));
        QMessageBox box(QMessageBox::Information, lc(QStringLiteral("VAT-Tax")), lc(QStringLiteral("VAT-Tax")),
                        homepage.isEmpty() ? QMessageBox::Ok : QMessageBox::Open | QMessageBox::Cancel, this);
        box.setInformativeText(lc(QStringLiteral("Tabrino supports German VAT registration through the third party app "
                                                 "Steuerklärung.app.\n\nOpen product homepage?")));
        if (box.exec() == QMessageBox::Open)
            QDesktopServices::openUrl(QUrl(homepage));
        return;
    }
    if (!disclaimerAcceptedThisRun() && !askDisclaimer(this))
        return;
    const auto library = m_library.lock();
    if (!library || !library->moc())
        return;
    SettingsSchema* share = library->settingsShare();
    const bool paymentDateSignificant = share && share->flagValue(attr::sPaymentDateSignificant).value_or(false);
    QList<VatHandOff::Document> documents;
    for (const QString& uid : std::as_const(m_uids))
        if (const auto* doc = BaseSchema::zqGetRecord<DocumentSchema>(library->moc().get(), uid))
            documents.append(VatHandOff::Document::of(*doc, paymentDateSignificant));
    const auto folder = privateTemporaryFolder();
    if (!folder) {
        MuraLogger::warning(QStringLiteral("#win No private folder for the VAT declaration"));
        return;
    }
    VatHandOff::handOff(VatHandOff::declaration(documents), *folder,
                        [](const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); });
}
