#include "export/QYReportController.h"

#include "export/ExportColumns.h"
#include "export/PdfExport.h"
#include "export/QYPrintDocumentSectionDefault.h"
#include "export/ReportLayout.h"
#include "export/ReportPdfJoin.h"

#include "print/YQPrintDocumentView.h"
#include "print/YQPrintPaper.h"

#include "kit/WindowEditing.h"

#include "library/QYTabrinoLibrary.h"

#include "model/DocumentSchema.h"
#include "model/LocalSchema.h"
#include "model/SettingsSchema.h"

#include "foundation/Identifiers.h"
#include "foundation/Localization.h"
#include "foundation/MainThread.h"
#include "foundation/MuraLogger.h"
#include "foundation/Trash.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <poppler-qt6.h>

namespace {

QString temporaryPdf()
{
    return QDir(QDir::tempPath()).filePath(QStringLiteral("papyrant-report-") + zqUUID() + QStringLiteral(".pdf"));
}

QString defaultSavePanel(QWidget* parent, const QString& proposedName)
{
    return QFileDialog::getSaveFileName(parent, lc(QStringLiteral("report.save")), QDir::home().filePath(proposedName),
                                        QStringLiteral("PDF (*.pdf)"));
}

} // namespace

QYReportController::QYReportController(QWidget* parent) : QDialog(parent), m_savePanel(&defaultSavePanel)
{
    setObjectName(QStringLiteral("QYReportController"));
    setWindowTitle(lc(QStringLiteral("report.title")));
    buildWindow();
}

QYReportController::~QYReportController()
{
    MuraLogger::verbose(QStringLiteral("Close QYReportController"));
    // A layout still running holds the document: it must not call this sheet once it is gone.
    if (m_printDocument) {
        m_printDocument->setDelegate(nullptr);
        m_printDocument->cancel();
    }
}

void QYReportController::buildWindow()
{
    m_title = new QLineEdit(this);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setPlaceholderText(lc(QStringLiteral("report.titlePlaceholder")));
    const auto box = [this](const char* key, const char* name) {
        auto* check = new QCheckBox(lc(QString::fromLatin1(key)), this);
        check->setObjectName(QString::fromLatin1(name));
        return check;
    };
    m_sum = box("report.sum", "sum");
    m_sign = box("report.sign", "sign");
    m_landscape = box("report.landscape", "landscape");
    m_attach = box("report.attach", "attach");
    m_attachFormatted = box("report.attachFormatted", "attachFormatted");
    m_columns = new QListWidget(this);
    m_columns->setObjectName(QStringLiteral("columns"));
    m_columns->setDragDropMode(QAbstractItemView::InternalMove);
    m_columns->setDefaultDropAction(Qt::MoveAction);

    auto* options = new QFormLayout;
    options->addRow(lc(QStringLiteral("report.titleLabel")), m_title);
    auto* switches = new QVBoxLayout;
    for (QCheckBox* check : {m_sum, m_sign, m_landscape, m_attach, m_attachFormatted})
        switches->addWidget(check);
    options->addRow(switches);
    options->addRow(new QLabel(lc(QStringLiteral("report.columns")), this));
    auto* left = new QVBoxLayout;
    left->addLayout(options);
    left->addWidget(m_columns, 1);

    m_scrollView = new QScrollArea(this);
    m_scrollView->setObjectName(QStringLiteral("preview"));
    m_scrollView->setWidgetResizable(false);
    m_scrollView->setMinimumSize(460, 420);
    m_pages = new QLabel(this);
    m_pages->setObjectName(QStringLiteral("pages"));
    auto* right = new QVBoxLayout;
    right->addWidget(m_scrollView, 1);
    right->addWidget(m_pages);

    auto* body = new QHBoxLayout;
    body->addLayout(left, 0);
    body->addLayout(right, 1);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* print = buttons->addButton(lc(QStringLiteral("report.print")), QDialogButtonBox::AcceptRole);
    print->setObjectName(QStringLiteral("print"));
    QPushButton* save = buttons->addButton(lc(QStringLiteral("report.savePdf")), QDialogButtonBox::ActionRole);
    save->setObjectName(QStringLiteral("save"));
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setText(lc(QStringLiteral("Cancel")));
    connect(print, &QPushButton::clicked, this, [this] { doPrintReport(); });
    connect(save, &QPushButton::clicked, this, [this] { doSaveDocument(); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(Cancelled); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addWidget(buttons);
    resize(980, 680);

    connect(m_title, &QLineEdit::editingFinished, this, [this] { setTitleString(m_title->text()); });
    connect(m_sum, &QCheckBox::toggled, this, [this](bool on) { setShowSum(on); });
    connect(m_sign, &QCheckBox::toggled, this, [this](bool on) { setShowSign(on); });
    connect(m_landscape, &QCheckBox::toggled, this, [this](bool on) { setShowLandscape(on); });
    connect(m_attach, &QCheckBox::toggled, this, [this](bool on) {
        setAttach(on);
        m_attachFormatted->setEnabled(on);
    });
    connect(m_attachFormatted, &QCheckBox::toggled, this, [this](bool on) { setAttachFormatted(on); });
    connect(m_columns, &QListWidget::itemChanged, this, [this] { didChangeColConfig(listedColumns()); });
    connect(m_columns->model(), &QAbstractItemModel::rowsMoved, this, [this] { didChangeColConfig(listedColumns()); });
}

void QYReportController::setLibrary(const std::shared_ptr<QYTabrinoLibrary>& library)
{
    m_library = library;
    if (!library)
        return;
    LocalSchema* local = library->settingsLocal();
    SettingsSchema* shared = library->settingsShare();
    const QList<Decimal> rates = shared ? shared->zqTaxRatesList() : QList<Decimal>();
    std::optional<QVariantList> stored;
    if (local) {
        const QVariant columns = local->zqReportColumns();
        if (columns.typeId() == QMetaType::QVariantList)
            stored = columns.toList();
    }
    const QVariantList columns = ExportColumns::merged(stored, library->currency(), rates);
    if (local)
        m_settings = ReportSettings::load(*local, library->currency(), columns);
    else
        m_settings.columns = columns;
    showSettings();
}

void QYReportController::showSettings()
{
    m_showing = true;
    m_title->setText(m_settings.titleString);
    m_sum->setChecked(m_settings.showSum);
    m_sign->setChecked(m_settings.showSign);
    m_landscape->setChecked(m_settings.showLandscape);
    m_attach->setChecked(m_settings.attach);
    m_attachFormatted->setChecked(m_settings.attachFormatted);
    m_attachFormatted->setEnabled(m_settings.attach);
    m_columns->clear();
    for (const QVariant& entry : m_settings.columns) {
        const QVariantMap column = entry.toMap();
        auto* item = new QListWidgetItem(column.value(QStringLiteral("title")).toString(), m_columns);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled);
        item->setCheckState(column.value(QStringLiteral("hidden")).toBool() ? Qt::Unchecked : Qt::Checked);
        item->setData(Qt::UserRole, column);
    }
    m_showing = false;
}

QVariantList QYReportController::listedColumns() const
{
    QVariantList columns;
    for (int i = 0; i < m_columns->count(); ++i) {
        const QListWidgetItem* item = m_columns->item(i);
        QVariantMap column = item->data(Qt::UserRole).toMap();
        column.insert(QStringLiteral("hidden"), item->checkState() != Qt::Checked);
        columns << column;
    }
    return columns;
}

void QYReportController::setRepresentedObject(const QList<DocumentSchema*>& documents)
{
    m_documents = documents;
    // A rate the library no longer lists keeps its column for the documents that carry it.
    const QVariantList columns = ExportColumns::withTaxRatesOf(m_settings.columns, documents);
    if (columns.size() != m_settings.columns.size()) {
        m_settings.columns = columns;
        showSettings();
    }
    // Their unique export names are remembered for the attachments.
    DocumentSchema::uniquePromisedFileNamesForDocumentEntities(documents, true);
    render();
}

void QYReportController::setTitleString(const QString& title)
{
    if (m_showing || title == m_settings.titleString)
        return;
    m_settings.titleString = title;
    update();
}

void QYReportController::setShowSum(bool on)
{
    changeSetting(m_settings.showSum, on);
}

void QYReportController::setShowSign(bool on)
{
    changeSetting(m_settings.showSign, on);
}

void QYReportController::setShowLandscape(bool on)
{
    changeSetting(m_settings.showLandscape, on);
}

void QYReportController::changeSetting(bool& setting, bool on)
{
    if (m_showing || on == setting)
        return;
    setting = on;
    update();
}

void QYReportController::didChangeColConfig(const QVariantList& columns)
{
    if (m_showing)
        return;
    m_settings.columns = columns;
    update();
}

void QYReportController::update()
{
    saveSettings();
    render();
}

void QYReportController::saveSettings()
{
    const auto library = m_library.lock();
    if (LocalSchema* local = library ? library->settingsLocal() : nullptr)
        m_settings.store(*local);
}

void QYReportController::render()
{
    try {
        const YQPrintPaper paper = YQPrintPaper::defaultPaper();
        auto section = ReportLayout::section(m_documents, m_settings, paper);
        // A layout nobody waits for any more stops; one with queued output finishes for it.
        if (m_printDocument && m_printDocument->operationCount() == 0)
            m_printDocument->cancel();
        m_printDocument = YQPrintDocument::create(this);
        m_printDocument->setParentWindow(this);
        m_printDocument->setPrintPanel(m_printPanel);
        m_printDocument->jobTitle = lc(QStringLiteral("report.jobTitle"));
        m_printDocument->setSections({section});
        m_printDocument->addToScrollView(m_scrollView);
        YQPrintDocumentView* view = m_printDocument->documentView();
        fitPreview();
        const std::weak_ptr<YQPrintDocument> weak = m_printDocument;
        connect(view, &YQPrintDocumentView::pageAdded, this, [this, weak](int count) {
            if (weak.lock() != m_printDocument)
                return;
            m_pages->setText(lcCount(QStringLiteral("report.pagesSoFar"), count));
            emit previewChanged(count, false);
        });
        const QString columnsNote = section->columnsNote;
        connect(view, &YQPrintDocumentView::completed, this, [this, weak, columnsNote] {
            if (weak.lock() != m_printDocument)
                return;
            const int count = int(m_printDocument->pages().size());
            QString pages = lcCount(QStringLiteral("report.pages"), count);
            // The sheet names the columns the pages had no room for, as the pages do.
            if (!columnsNote.isEmpty())
                pages += QStringLiteral(" \u00B7 ") + columnsNote;
            m_pages->setText(pages);
            emit previewChanged(count, true);
        });
    } catch (const std::exception& error) {
        MuraLogger::warning(QStringLiteral("Issue while rendering: ") + QString::fromUtf8(error.what()));
    }
}

void QYReportController::fitPreview()
{
    auto* view = qobject_cast<YQPrintDocumentView*>(m_scrollView->widget());
    if (!view)
        return;
    // The pages' width fills the preview (no wider than their size in points), beside the
    // vertical scroll bar.
    const double width = view->contentSize().width();
    const int available = m_scrollView->width() - m_scrollView->verticalScrollBar()->sizeHint().width() - 6;
    if (width > 0 && available > 100)
        view->setZoom(std::min(1.0, available / width));
}

void QYReportController::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    fitPreview();
}

void QYReportController::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    fitPreview();
}

void QYReportController::doPrintReport()
{
    doPDFToURL(QString());
}

void QYReportController::doSaveDocument()
{
    forceEndEditing(this);
    setTitleString(m_title->text());
    const QString path = m_savePanel(this, lc(QStringLiteral("report.fileName")));
    if (!path.isEmpty()) {
        if (QFileInfo::exists(path))
            moveItemToTrash(path);
        doPDFToURL(path);
    }
    done(Saved);
}

void QYReportController::doPDFToURL(const QString& path, std::function<void(bool written)> done)
{
    forceEndEditing(this);
    if (!m_printDocument)
        return;
    const bool printing = path.isEmpty();
    if (!m_settings.attach) {
        if (printing) {
            m_printDocument->printDocument();
            this->done(Printed);
        } else {
            m_printDocument->writeToURL(path, std::move(done));
        }
        return;
    }
    const QString target = printing ? temporaryPdf() : path;
    const QString table = temporaryPdf();
    QStringList sources{table};
    // Formatted: the PDF export's sheets of the documents, numbered, one-sided, in a file of their
    // own behind the table. The records are read here; the sheets are written on the queue.
    QString formatted;
    QList<PdfExport::SheetSource> sheets;
    QSizeF paper;
    if (m_settings.attachFormatted) {
        const auto library = m_library.lock();
        const SettingsSchema* shared = library ? library->settingsShare() : nullptr;
        const PdfExport exporter(shared ? PdfCornerTemplates::of(*shared) : PdfCornerTemplates(),
                                 PdfExport::defaultPaperSize());
        sheets = exporter.sheetSources(m_documents, true);
        paper = exporter.paper();
        formatted = temporaryPdf();
        sources << formatted;
    } else {
        for (const DocumentSchema* document : m_documents) {
            const QUrl file = document->zqAssetFileUrl();
            if (file.isLocalFile())
                sources << file.toLocalFile();
        }
    }
    m_printDocument->writeToURL(table);
    const QPointer<QYReportController> self(this);
    std::shared_ptr<YQPrintDocument> document = m_printDocument;
    document->addOperation(
        [self, sources, table, formatted, sheets, paper, target, printing, done = std::move(done), document] {
            if (!formatted.isEmpty())
                (void)PdfExport::writeFormattedPDF(formatted, sheets, paper, false, true);
            const int pages = ReportPdfJoin::join(sources, target);
            QFile::remove(table);
            if (!formatted.isEmpty())
                QFile::remove(formatted);
            zqRunOnMainSync([&] {
                document->dismissProgressWindow();
                if (printing && pages > 0 && self)
                    self->printJoined(target);
                else if (printing)
                    QFile::remove(target);
                if (done)
                    done(pages > 0);
            });
        });
}

void QYReportController::printJoined(const QString& path)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(lc(QStringLiteral("report.jobTitle")));
    printer.setFullPage(true);
    if (m_printPanel(printer, this) && !printPdfFile(path, printer))
        MuraLogger::warning(QStringLiteral("#print the report could not be printed on ") + printer.printerName());
    QFile::remove(path);
}

bool QYReportController::printPdfFile(const QString& path, QPrinter& printer)
{
    const std::unique_ptr<Poppler::Document> pdf = Poppler::Document::load(path);
    if (!pdf || pdf->isLocked() || pdf->numPages() == 0)
        return false;
    pdf->setRenderHint(Poppler::Document::Antialiasing);
    pdf->setRenderHint(Poppler::Document::TextAntialiasing);
    const double dpi = std::min(300, printer.resolution());
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    for (int i = 0; i < pdf->numPages(); ++i) {
        const std::unique_ptr<Poppler::Page> page = pdf->page(i);
        if (!page)
            continue;
        if (i > 0)
            printer.newPage();
        QImage image = page->renderToImage(dpi, dpi);
        const QRectF paper = printer.pageLayout().fullRectPixels(printer.resolution());
        // Turned when the page and the paper differ in orientation; scaled down to fit, centred.
        if ((image.width() > image.height()) != (paper.width() > paper.height()))
            image = image.transformed(QTransform().rotate(90));
        QSizeF size = QSizeF(image.size()) * (printer.resolution() / dpi);
        if (size.width() > paper.width() || size.height() > paper.height())
            size.scale(paper.size(), Qt::KeepAspectRatio);
        const QRectF target(paper.center() - QPointF(size.width() / 2, size.height() / 2), size);
        painter.drawImage(target, image);
    }
    return painter.end();
}
