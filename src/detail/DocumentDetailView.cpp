#include "detail/DocumentDetailView.h"

#include "detail/KindColors.h"
#include "detail/PdfPageActions.h"
#include "detail/PdfView.h"
#include "detail/QYInfoViewController.h"

#include "kit/QYSplitViewCollapsable.h"
#include "kit/QYView.h"
#include "kit/ViewGeometry.h"

#include "foundation/Localization.h"
#include "foundation/MainThread.h"
#include "foundation/MuraLogger.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Notifications.h"
#include "foundation/OperationQueue.h"
#include "foundation/UndoManager.h"
#include "import/QYImport.h"
#include "import/analyze/QYFoundDate.h"
#include "import/analyze/QYFoundNumber.h"
#include "library/QYTabrinoLibrary.h"
#include "model/AttributeKeys.h"
#include "model/DocumentSchema.h"
#include "model/TaxRate.h"
#include "pdf/SmartPDFDocumentManagerGeneric.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QMimeData>
#include <QMimeDatabase>
#include <QScrollArea>

#include <utility>

namespace {

// The narrowest page and values sides the divider leaves.
constexpr double kMinPageWidth = 200;
constexpr int kMinValuesWidth = 300;

// The files a drop may bring: PDFs and images, as the import takes them.
bool isPdfOrImage(const QUrl& url)
{
    if (!url.isLocalFile())
        return false;
    const QMimeType type = QMimeDatabase().mimeTypeForFile(url.toLocalFile());
    return type.inherits(QStringLiteral("application/pdf")) || type.name().startsWith(u"image/");
}

QString chooseFile(QWidget* parent)
{
    return QFileDialog::getOpenFileName(
        parent, lc(QStringLiteral("Append PDF document…")), QString(),
        lc(QStringLiteral("PDF documents and images"))
            + QStringLiteral(" (*.pdf *.png *.jpg *.jpeg *.tif *.tiff *.gif *.bmp *.webp)"));
}

// The shown title of a context-menu row; the rows keep their keys.
QString menuTitle(const PdfContextMenu::Item& item)
{
    switch (item.row) {
    case PdfContextMenu::Row::SetAmount: return lc(QStringLiteral("Set Amount"));
    case PdfContextMenu::Row::SetTax:
        return lc(QStringLiteral("Set Tax as %1%")).arg(item.rate ? zqKeyForTaxRate(item.rate->toDouble()) : QString());
    case PdfContextMenu::Row::SetDate: return lc(QStringLiteral("Set Date"));
    case PdfContextMenu::Row::SetPaymentDate: return lc(QStringLiteral("Set Payment Date"));
    case PdfContextMenu::Row::SetIban: return lc(QStringLiteral("Set IBAN"));
    case PdfContextMenu::Row::SetIbanForContact: return lc(QStringLiteral("Set IBAN for Contact"));
    case PdfContextMenu::Row::SetTitle: return lc(QStringLiteral("Set Title"));
    case PdfContextMenu::Row::SetReference: return lc(QStringLiteral("Set Reference"));
    case PdfContextMenu::Row::Separator: return QString();
    case PdfContextMenu::Row::SelectionAsContact: return lc(QStringLiteral("Set selection as contact"));
    case PdfContextMenu::Row::SelectionAsReference: return lc(QStringLiteral("Set selection as reference"));
    case PdfContextMenu::Row::SelectionAsTitle: return lc(QStringLiteral("Set selection as title"));
    case PdfContextMenu::Row::SelectionToNote: return lc(QStringLiteral("Add selection to note"));
    case PdfContextMenu::Row::PaymentWithPurpose: return lc(QStringLiteral("Payment with purpose"));
    case PdfContextMenu::Row::PdfDocument: return lc(QStringLiteral("PDF Document"));
    }
    return item.title;
}

} // namespace

DocumentDetailView::DocumentDetailView(PdfPageCache::FoundSource foundSource, RatesSource rates, QWidget* parent)
    : QWidget(parent),
      m_cache(std::move(foundSource)),
      m_rates(std::move(rates)),
      m_fileChooser(chooseFile),
      m_undo(std::make_unique<UndoManager>()),
      m_loader(std::make_unique<OperationQueue>(QStringLiteral("detail loading"), 1)),
      m_self(std::make_shared<DocumentDetailView*>(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The page and the values side by side; the page takes what the values leave, and the divider
    // moves either way.
    m_split = new QYSplitViewCollapsable(Qt::Horizontal, this);
    layout->addWidget(m_split);
    m_scroll = new QScrollArea;
    m_scroll->setWidgetResizable(true);
    m_pdfView = new PdfView(m_cache);
    m_scroll->setWidget(m_pdfView);
    m_pdfSide = new QYViewFlipped;
    fillWithView(m_pdfSide, m_scroll);
    // The page stays wide enough to read: a narrow window takes the room from the list beside the
    // detail, not from the page.
    m_pdfSide->setMinimumWidth(static_cast<int>(kMinPageWidth));
    m_split->addWidget(m_pdfSide);
    setAcceptDrops(true);
    m_info = new QYInfoViewController(this);
    m_info->view()->setMinimumWidth(kMinValuesWidth);
    m_split->addWidget(m_info->view());
    // The values keep their width as the detail grows; the page takes the rest.
    m_split->setFixRight(true);
    m_split->setStoredLimits(SplitLimits{kMinPageWidth, kMinValuesWidth, 0, 0});
    m_split->setInitialPaneSizes({560, kMinValuesWidth});
    connect(m_split, &QYSplitViewCollapsable::collapsedChanged, this,
            [this] { emit footerHiddenChanged(isFooterHidden()); });
    connect(m_pdfView, &PdfView::valueClicked, this, [this](const std::shared_ptr<const QYFoundElement>& element) {
        if (element)
            assign(*element);
    });
    connect(m_pdfView, &PdfView::hoveredChanged, this, [this](const std::shared_ptr<const QYFoundElement>& element) {
        m_hovered = element;
        postHighlight(element.get());
    });
    connect(m_pdfView, &PdfView::contextMenuRequested, this, [this](const QPoint& point) {
        if (std::unique_ptr<QMenu> menu = contextMenu(point))
            menu->exec(m_pdfView->mapToGlobal(point));
    });
    m_pdfView->setOwnStepsSource(
        [this](bool undo) { return m_actions && (undo ? m_undo->canUndo() : m_undo->canRedo()); });
    connect(m_pdfView, &PdfView::undoRequested, this, [this] { undoPageEdit(); });
    connect(m_pdfView, &PdfView::redoRequested, this, [this] { redoPageEdit(); });
}

DocumentDetailView::~DocumentDetailView()
{
    stopObserving();
    m_actions.reset();
    // A load still queued is dropped; one running ends on its own and finds the view gone.
    m_loader->cancelAllOperations();
    m_self.reset();
    m_loader.reset();
}

void DocumentDetailView::setRecord(DocumentSchema* record)
{
    setRecord(record, record ? record->zqAssetFileUrl().toLocalFile() : QString());
}

void DocumentDetailView::setRecord(DocumentSchema* record, const QString& pdfPath)
{
    if (record == m_record)
        return;
    stopObserving();
    m_record = record;
    m_hovered.reset();
    m_shownAsset = record ? record->zqAsset() : QString();
    load(record ? pdfPath : QString());
    m_pdfView->setRecord(record);
    m_info->setDocument(record);
    if (record)
        observe();
}

void DocumentDetailView::load(const QString& pdfPath)
{
    m_actions.reset();
    m_model.reset();
    m_undo->removeAllActions();
    m_currentPageIndex = 0;
    const quint64 generation = ++m_loadGeneration;
    m_loading = !pdfPath.isEmpty();
    m_cache.setDocument(nullptr);
    m_pdfView->setPlaceholder(m_loading ? lc(QStringLiteral("Loading…")) : QString());
    m_pdfView->documentChanged();
    m_scroll->ensureVisible(0, 0);
    if (!m_loading)
        return;
    // The file is read and parsed on the loader, which never waits for the main thread: a long
    // or hostile document must not hold the window. What comes too late for the record shown
    // then is dropped.
    const std::weak_ptr<DocumentDetailView*> self = m_self;
    m_loader->addOperation([self, pdfPath, generation] {
        QFile file(pdfPath);
        QByteArray data;
        if (file.open(QIODevice::ReadOnly))
            data = file.readAll();
        else
            MuraLogger::warning(QStringLiteral("Error loading document from ") + pdfPath);
        SmartPDFDocument::Ptr document = data.isEmpty() ? nullptr : SmartPDFDocument::fromData(data);
        const qint64 bytes = data.size();
        zqRunOnMainAsync([self, document, bytes, generation] {
            if (const std::shared_ptr<DocumentDetailView*> view = self.lock())
                if ((*view)->m_loadGeneration == generation)
                    (*view)->showDocument(document, bytes);
        });
    });
}

void DocumentDetailView::showDocument(const SmartPDFDocument::Ptr& document, qint64 bytes)
{
    m_loading = false;
    // A model that could not read its file holds the empty document.
    m_model = std::make_unique<SmartPDFDocumentManagerGeneric>();
    m_model->adopt(document, bytes);
    m_model->undoManager = m_undo.get();
    m_actions = std::make_unique<PdfPageActions>(*m_model, [this](const QByteArray& pdf) { writeBack(pdf); });
    m_cache.setDocument(m_model->pdfDoc);
    m_pdfView->setPlaceholder(QString());
    m_pdfView->documentChanged();
    m_scroll->ensureVisible(0, 0);
    emit documentShown();
}

void DocumentDetailView::observe()
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    const std::weak_ptr<DocumentDetailView*> self = m_self;
    auto on = [self](void (*handler)(DocumentDetailView&, const Notification&)) {
        return [self, handler](const Notification& notification) {
            if (const std::shared_ptr<DocumentDetailView*> view = self.lock())
                handler(**view, notification);
        };
    };
    const auto keyPathOf = [](const Notification& n) {
        QString keyPath = n.userInfo.value(QStringLiteral("keyPath")).toString();
        if (keyPath.isEmpty())
            if (const QObject* field = n.userInfo.value(QStringLiteral("field")).value<QObject*>())
                keyPath = field->property("keyPath").toString();
        return keyPath;
    };
    // The focused field says which value it edits ("tax" turns clicks into tax values).
    m_observers.append(
        center.addObserver(NOTIFICATION_didActivateTextField, nullptr, [self, keyPathOf](const Notification& n) {
            if (const std::shared_ptr<DocumentDetailView*> view = self.lock()) {
                const QString keyPath = keyPathOf(n);
                (*view)->setActiveKeyPath(keyPath.isEmpty() ? QStringLiteral("-") : keyPath.split(u'.').last());
            }
        }));
    m_observers.append(center.addObserver(
        NOTIFICATION_didDeactivateTextField, nullptr,
        on([](DocumentDetailView& view, const Notification&) { view.setActiveKeyPath(QStringLiteral("-")); })));
    m_observers.append(center.addObserver(NOTIFICATION_shouldUpdateConfirmButton, nullptr,
                                          on([](DocumentDetailView& view, const Notification&) {
                                              // The modifier keys changed: the mode and the hover tint follow.
                                              view.setActiveKeyPath(view.m_activeKeyPath);
                                              view.postHighlight(view.m_hovered.get());
                                          })));
    m_observers.append(center.addObserver(NOTIFICATION_shouldUpdatePDFView, nullptr,
                                          on([](DocumentDetailView& view, const Notification&) {
                                              view.followRecordFile();
                                              view.m_pdfView->update();
                                          })));
    m_observers.append(center.addObserver(
        NOTIFICATION_didImportItem, nullptr, on([](DocumentDetailView& view, const Notification& n) {
            QVariantMap info = n.value.toMap();
            if (info.isEmpty())
                info = n.userInfo;
            if (view.m_record && info.value(QStringLiteral("docUID")).toString() == view.m_record->uid())
                view.followRecordFile();
        })));
}

void DocumentDetailView::stopObserving()
{
    for (const int token : std::as_const(m_observers))
        NotificationCenter::defaultCenter().removeObserver(token);
    m_observers.clear();
}

void DocumentDetailView::followRecordFile()
{
    // A new file of the record from elsewhere (an import into it, another computer) is shown;
    // the file of our own write-back is what is shown already, with its undo steps.
    if (!m_record || m_record->zqAsset() == m_shownAsset)
        return;
    m_shownAsset = m_record->zqAsset();
    load(m_record->zqAssetFileUrl().toLocalFile());
}

void DocumentDetailView::setActiveKeyPath(const QString& keyPath)
{
    m_activeKeyPath = keyPath.isEmpty() ? QStringLiteral("-") : keyPath;
    m_pdfView->setTaxMode(ValueAssignment::modeFor(QGuiApplication::keyboardModifiers(), m_activeKeyPath).tax);
}

void DocumentDetailView::postHighlight(const QYFoundElement* element)
{
    const QColor background = palette().color(QPalette::Base);
    QVariantMap info{{QStringLiteral("name"), QString()},
                     {QStringLiteral("color"), background},
                     {QStringLiteral("defaultColor"), background}};
    if (element) {
        const ValueAssignment::Mode mode =
            ValueAssignment::modeFor(QGuiApplication::keyboardModifiers(), m_activeKeyPath);
        if (dynamic_cast<const QYFoundNumber*>(element)) {
            info[QStringLiteral("name")] = mode.tax ? QStringLiteral("tax") : QStringLiteral("gross");
            info[QStringLiteral("color")] = KindColors::withAlpha(
                mode.tax ? KindColors::tabrinoTaxColor() : KindColors::tabrinoAmountColor(), KindColors::kHoverAlpha);
            if (mode.tax)
                info[QStringLiteral("action")] = mode.add ? QStringLiteral("add") : QStringLiteral("set");
        } else if (dynamic_cast<const QYFoundDate*>(element)) {
            info[QStringLiteral("name")] = QStringLiteral("date");
            info[QStringLiteral("color")] =
                KindColors::withAlpha(KindColors::tabrinoDateColor(), KindColors::kHoverAlpha);
        } else {
            return; // IBANs and title candidates tint no field
        }
    }
    NotificationCenter::defaultCenter().post(NOTIFICATION_shouldUpdateValueHighlights, nullptr, info);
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

std::unique_ptr<QMenu> DocumentDetailView::contextMenu(const QPoint& viewPoint)
{
    const std::shared_ptr<const QYFoundElement> element = m_pdfView->elementAt(viewPoint);
    m_currentPageIndex = std::max(0, m_pdfView->pageAt(viewPoint));
    PdfContextMenu::State state;
    state.onValue = element != nullptr;
    state.element = element.get();
    state.document = m_record;
    state.rates = m_rates ? m_rates() : QList<Decimal>();
    std::sort(state.rates.begin(), state.rates.end());
    state.selection = PdfContextMenu::normalizedSelection(m_pdfView->selectedText());

    auto menu = std::make_unique<QMenu>(this);
    for (const PdfContextMenu::Item& item : PdfContextMenu::items(state)) {
        if (item.row == PdfContextMenu::Row::Separator) {
            menu->addSeparator();
            continue;
        }
        const QString title = menuTitle(item);
        if (item.row == PdfContextMenu::Row::PdfDocument) {
            QMenu* pages = menu->addMenu(title);
            const auto add = [&](const QString& text, auto action) {
                pages->addAction(text, this, action)->setEnabled(m_model != nullptr);
            };
            add(lc(QStringLiteral("Rotate page to the left")), [this] { rotatePage(true); });
            add(lc(QStringLiteral("Rotate page to the right")), [this] { rotatePage(false); });
            add(lc(QStringLiteral("Remove page")), [this] { removePage(); });
            pages->addSeparator();
            add(lc(QStringLiteral("Append PDF document…")), [this] { appendFile(); });
            pages->addAction(lc(QStringLiteral("Remove PDF document")), this, [this] { removePdfDocument(); })
                ->setEnabled(m_record != nullptr);
            continue;
        }
        const QString selection = state.selection;
        QAction* action =
            menu->addAction(title, this, [this, item, element, selection] { perform(item, element, selection); });
        action->setEnabled(item.enabled && m_record);
    }
    // The view's own choices follow the last separator: how the pages are laid out and scaled.
    const std::pair<QString, int> modes[] = {
        {lc(QStringLiteral("Single Page")), PdfView::SinglePage},
        {lc(QStringLiteral("Single Page Continuous")), PdfView::SinglePageContinuous},
        {lc(QStringLiteral("Two Pages")), PdfView::TwoUp},
        {lc(QStringLiteral("Two Pages Continuous")), PdfView::TwoUpContinuous},
    };
    for (const auto& [text, mode] : modes) {
        QAction* action = menu->addAction(text, this, [this, mode] { m_pdfView->setDisplayMode(mode); });
        action->setCheckable(true);
        action->setChecked(m_pdfView->displayMode() == mode);
    }
    menu->addSeparator();
    QAction* fit = menu->addAction(lc(QStringLiteral("Automatically Resize")), this,
                                   [this] { m_pdfView->setAutoScales(!m_pdfView->autoScales()); });
    fit->setCheckable(true);
    fit->setChecked(m_pdfView->autoScales());
    return menu;
}

void DocumentDetailView::perform(const PdfContextMenu::Item& item, const std::shared_ptr<const QYFoundElement>& element,
                                 const QString& selection)
{
    if (!m_record)
        return;
    const PdfContextMenu::Effect effect = PdfContextMenu::apply(item, *m_record, element.get(), selection);
    if (effect == PdfContextMenu::Effect::Nothing)
        return;
    if (effect == PdfContextMenu::Effect::Payment) {
        // The payment pane of this detail pays with the selected text as the reason.
        NotificationCenter::defaultCenter().postValue(NOTIFICATION_shouldPerformPayment,
                                                      PdfContextMenu::normalizedSelection(selection));
        return;
    }
    if (effect == PdfContextMenu::Effect::ChangedAndSave)
        if (ManagedObjectContext* moc = m_record->managedObjectContext())
            moc->zqSaveAndHandleError();
    m_pdfView->update();
    emit recordChanged();
}

void DocumentDetailView::pageEdited()
{
    // The shown document changed at once; what was made of pages that went is dropped now, and
    // the edited pages are drawn anew (the cache keeps results by page object).
    m_cache.prune();
    m_pdfView->documentChanged();
}

void DocumentDetailView::rotatePage(bool left)
{
    if (!m_actions)
        return;
    m_actions->rotate(m_currentPageIndex, left);
    pageEdited();
}

bool DocumentDetailView::removePage()
{
    if (!m_actions || !m_actions->removePage(m_currentPageIndex))
        return false;
    m_currentPageIndex = std::min(m_currentPageIndex, m_model->pdfDoc->pageCount() - 1);
    pageEdited();
    return true;
}

void DocumentDetailView::appendFile()
{
    if (!m_actions || !m_fileChooser)
        return;
    const QString path = m_fileChooser(this);
    if (path.isEmpty())
        return;
    m_actions->appendFile(path);
    pageEdited();
}

void DocumentDetailView::removePdfDocument()
{
    if (!m_record)
        return;
    m_record->setZqAsset(QString());
    m_record->setZqAssetOriginal(QString());
    m_shownAsset.clear();
    load(QString());
    emit recordChanged();
}

bool DocumentDetailView::undoPageEdit()
{
    if (!m_actions || !m_actions->undo())
        return false;
    pageEdited();
    return true;
}

bool DocumentDetailView::redoPageEdit()
{
    if (!m_actions || !m_actions->redo())
        return false;
    pageEdited();
    return true;
}

bool DocumentDetailView::pagesHaveFocus() const
{
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == m_scroll || m_scroll->isAncestorOf(focus));
}

bool DocumentDetailView::canUndoEdit() const
{
    return pagesHaveFocus() && m_actions && m_undo->canUndo();
}

bool DocumentDetailView::canRedoEdit() const
{
    return pagesHaveFocus() && m_actions && m_undo->canRedo();
}

QString DocumentDetailView::selectedEditText() const
{
    return pagesHaveFocus() ? m_pdfView->selectedText() : QString();
}

void DocumentDetailView::writeBack(const QByteArray& pdf)
{
    emit pdfEdited(pdf);
    if (!m_record)
        return;
    const std::weak_ptr<DocumentDetailView*> self = m_self;
    const QString uid = m_record->uid();
    m_record->zqAssetSet(pdf, QString(), QStringLiteral("application/pdf"), [self, uid](bool stored) {
        const std::shared_ptr<DocumentDetailView*> view = self.lock();
        if (!view || !(*view)->m_record || (*view)->m_record->uid() != uid)
            return;
        if (stored)
            (*view)->m_shownAsset = (*view)->m_record->zqAsset(); // our own file: no reload
        else
            MuraLogger::warning(QStringLiteral("#detail the edited PDF could not be stored"));
        emit(*view)->pdfStored(stored);
    });
}

bool DocumentDetailView::acceptsFiles(const QList<QUrl>& files)
{
    return files.size() == 1 && isPdfOrImage(files.first());
}

void DocumentDetailView::setSearchTextSource(std::function<QString()> source)
{
    m_pdfView->setSearchTextSource(std::move(source));
}

DocumentDetailView::DropImport DocumentDetailView::importThrough(std::weak_ptr<QYImport> import)
{
    return [import](const QList<QUrl>& files, const QString& documentUid) {
        const std::shared_ptr<QYImport> module = import.lock();
        if (!module || files.isEmpty() || documentUid.isEmpty())
            return false;
        module->addFileToDocument(files.first(), documentUid);
        return true;
    };
}

void DocumentDetailView::dragEnterEvent(QDragEnterEvent* event)
{
    dragMoveEvent(event);
}

void DocumentDetailView::dragMoveEvent(QDragMoveEvent* event)
{
    // A link: the file goes into the shown document, not into a new one.
    if (m_record && m_dropImport && event->mimeData()->hasUrls() && acceptsFiles(event->mimeData()->urls())) {
        event->setDropAction(Qt::LinkAction);
        event->accept();
        return;
    }
    event->ignore();
}

void DocumentDetailView::dropEvent(QDropEvent* event)
{
    const QList<QUrl> files = event->mimeData()->urls();
    if (!m_record || !m_dropImport || !acceptsFiles(files) || !m_dropImport(files, m_record->uid())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::LinkAction);
    event->accept();
}

bool DocumentDetailView::isFooterHidden() const
{
    // A record still being imported is busy: it has nothing to confirm yet.
    const bool busy = m_record && m_record->flagValue(attr::busy).value_or(false);
    return busy || m_split->isCollapsed();
}
