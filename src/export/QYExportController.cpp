#include "export/QYExportController.h"

#include "export/QYColumnsConfigViewController.h"

#include "library/QYTabrinoLibrary.h"

#include "model/AttributeKeys.h"
#include "model/LocalSchema.h"
#include "model/SettingsSchema.h"

#include "store/ManagedObjectContext.h"

#include "foundation/Localization.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The formats; one of them chosen makes an export.
const QString kFormats[] = {attr::lExportPDF,  attr::lExportOriginal, attr::lExportXLS,
                            attr::lExportJSON, attr::lExportDATEV,    attr::lExportCSV};

QLabel* heading(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// A sub-option sits below its format, indented by the width of a check box.
QWidget* indented(QWidget* control, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(24, 0, 0, 0);
    layout->addWidget(control);
    layout->addStretch();
    return row;
}

} // namespace

QYExportController::QYExportController(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("exportSheet"));
    setWindowTitle(lc(QStringLiteral("Export")));
    setWindowModality(Qt::WindowModal);
    setSizeGripEnabled(true);

    auto* formats = new QWidget(this);
    auto* left = new QVBoxLayout(formats);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(6);
    left->addWidget(heading(lc(QStringLiteral("Formats")), formats));
    left->addWidget(addOption(attr::lExportCSV, lc(QStringLiteral("CSV table"))));
    left->addWidget(addOption(attr::lExportXLS, lc(QStringLiteral("Spreadsheet (Excel)"))));
    m_sheets = new QComboBox(formats);
    m_sheets->setObjectName(QStringLiteral("lExportXLSGrouped"));
    m_sheets->addItems({lc(QStringLiteral("One sheet")), lc(QStringLiteral("One sheet per category")),
                        lc(QStringLiteral("One sheet per contact"))});
    connect(m_sheets, &QComboBox::activated, this, [this](int index) { store(attr::lExportXLSGrouped, index); });
    left->addWidget(indented(m_sheets, formats));
    left->addWidget(addOption(attr::lExportJSON, lc(QStringLiteral("JSON file"))));
    left->addWidget(addOption(attr::lExportPDF, lc(QStringLiteral("PDF documents"))));
    m_pdfMode = new QComboBox(formats);
    m_pdfMode->setObjectName(QStringLiteral("lExportPDFMode"));
    m_pdfMode->addItems({lc(QStringLiteral("One file per document")), lc(QStringLiteral("All in one file"))});
    connect(m_pdfMode, &QComboBox::activated, this, [this](int index) { store(attr::lExportPDFMode, index); });
    left->addWidget(indented(m_pdfMode, formats));
    left->addWidget(indented(
        addOption(attr::lExportPDFFormatted, lc(QStringLiteral("Formatted with frame and corner texts"))), formats));
    left->addWidget(indented(
        addOption(attr::lExportPDFDuplex, lc(QStringLiteral("Even page counts for two-sided printing"))), formats));
    left->addWidget(addOption(attr::lExportOriginal, lc(QStringLiteral("Original files"))));
    left->addWidget(addOption(attr::lExportDATEV, lc(QStringLiteral("DATEV archive"))));
    left->addSpacing(12);
    left->addWidget(heading(lc(QStringLiteral("Options")), formats));
    left->addWidget(addOption(attr::lExportSign, lc(QStringLiteral("Expenses as negative amounts"))));
    left->addWidget(addOption(attr::lExportZIP, lc(QStringLiteral("Save as ZIP archive"))));
    left->addStretch();

    auto* columns = new QWidget(this);
    auto* right = new QVBoxLayout(columns);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(6);
    right->addWidget(heading(lc(QStringLiteral("Columns of the tables")), columns));
    m_columns = new QYColumnsConfigViewController(columns);
    m_columns->setDelegate([this](const QVariantList&) { update(); });
    right->addWidget(m_columns, 1);
    auto* hint =
        new QLabel(lc(QStringLiteral("Drag a column to move it; double-click its name to rename it.")), columns);
    hint->setWordWrap(true);
    hint->setForegroundRole(QPalette::PlaceholderText);
    right->addWidget(hint);

    m_scope = new QLabel(this);
    m_scope->setObjectName(QStringLiteral("exportScope"));

    auto* buttons = new QDialogButtonBox(this);
    m_export = buttons->addButton(lc(QStringLiteral("Export…")), QDialogButtonBox::AcceptRole);
    m_export->setObjectName(QStringLiteral("exportButton"));
    m_export->setDefault(true);
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setText(lc(QStringLiteral("Cancel")));
    QPushButton* help = buttons->addButton(QDialogButtonBox::Help);
    help->setText(lc(QStringLiteral("Help")));
    connect(m_export, &QPushButton::clicked, this, &QYExportController::doStartExport);
    connect(cancel, &QPushButton::clicked, this, &QYExportController::doCancel);
    connect(help, &QPushButton::clicked, this, &QYExportController::doHelp);

    auto* body = new QHBoxLayout;
    body->setSpacing(24);
    body->addWidget(formats);
    body->addWidget(columns, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 12);
    layout->setSpacing(12);
    layout->addWidget(m_scope);
    layout->addLayout(body, 1);
    layout->addWidget(buttons);
    resize(680, 520);
}

QCheckBox* QYExportController::addOption(const QString& attribute, const QString& text)
{
    auto* box = new QCheckBox(text, this);
    box->setObjectName(attribute);
    m_options.insert(attribute, box);
    connect(box, &QCheckBox::toggled, this, [this, attribute](bool on) { store(attribute, on); });
    return box;
}

LocalSchema* QYExportController::local() const
{
    const auto library = m_library.lock();
    return library ? library->settingsLocal() : nullptr;
}

void QYExportController::showFor(const std::shared_ptr<QYTabrinoLibrary>& library, qsizetype count)
{
    m_library = library;
    m_scope->setText(
        count == 1
            ? lc(QStringLiteral("One document is exported."))
            : lc(QStringLiteral("%@ documents are exported.")).replace(QStringLiteral("%@"), QString::number(count)));
    load();
}

void QYExportController::load()
{
    const auto library = m_library.lock();
    LocalSchema* record = local();
    if (!library || !record)
        return;
    m_loading = true;
    for (auto it = m_options.constBegin(); it != m_options.constEnd(); ++it)
        it.value()->setChecked(record->value(it.key()).toBool());
    m_sheets->setCurrentIndex(qBound(0, record->value(attr::lExportXLSGrouped).toInt(), 2));
    m_pdfMode->setCurrentIndex(record->value(attr::lExportPDFMode).toInt() == 1 ? 1 : 0);
    const QVariant stored = record->zqExportColumns();
    const SettingsSchema* settings = library->settingsShare();
    m_columns->setColumns(stored.isValid() ? std::optional<QVariantList>(stored.toList()) : std::nullopt,
                          library->currency(), settings ? settings->zqTaxRatesList() : QList<Decimal>{});
    m_loading = false;
    enableOptions();
}

void QYExportController::store(const QString& attribute, const QVariant& value)
{
    if (m_loading)
        return;
    if (LocalSchema* record = local())
        record->setValue(attribute, value);
    enableOptions();
}

bool QYExportController::canExport() const
{
    for (const QString& format : kFormats)
        if (m_options.value(format)->isChecked())
            return true;
    return false;
}

void QYExportController::enableOptions()
{
    const bool pdf = m_options.value(attr::lExportPDF)->isChecked();
    m_sheets->setEnabled(m_options.value(attr::lExportXLS)->isChecked());
    m_pdfMode->setEnabled(pdf);
    m_options.value(attr::lExportPDFFormatted)->setEnabled(pdf);
    // Only the one joined file is completed to even page counts.
    m_options.value(attr::lExportPDFDuplex)->setEnabled(pdf && m_pdfMode->currentIndex() == 1);
    const bool tables =
        m_options.value(attr::lExportCSV)->isChecked() || m_options.value(attr::lExportXLS)->isChecked();
    m_columns->setEnabled(tables);
    m_options.value(attr::lExportSign)->setEnabled(tables);
    m_export->setEnabled(canExport());
}

void QYExportController::update()
{
    const auto library = m_library.lock();
    LocalSchema* record = local();
    if (!library || !record || m_loading)
        return;
    record->setZqExportColumns(m_columns->columns());
    (void)library->moc()->zqSaveAndHandleError();
}

void QYExportController::doStartExport()
{
    accept();
}

void QYExportController::doCancel()
{
    reject();
}

void QYExportController::doHelp()
{
    emit helpRequested();
}

void QYExportController::done(int result)
{
    update();
    QDialog::done(result);
}
