#include "window/ScanDevicePane.h"

#include "foundation/Localization.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The unit after a number, as the backends name them.
QString unitSuffix(int unit)
{
    switch (unit) {
    case 1: return QStringLiteral(" px");
    case 2: return QStringLiteral(" bit");
    case 3: return QStringLiteral(" mm");
    case 4: return QStringLiteral(" dpi");
    case 5: return QStringLiteral(" %");
    case 6: return QStringLiteral(" µs");
    default: return {};
    }
}

QString numberText(double value, ScanOption::Type type)
{
    return type == ScanOption::Type::Int ? QString::number(std::lround(value)) : QString::number(value, 'g', 6);
}

} // namespace

ScanDevicePane::ScanDevicePane(Kind kind, QWidget* parent) : QWidget(parent), m_kind(kind)
{
    auto* layout = new QVBoxLayout(this);
    m_title = new QLabel(this);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    layout->addWidget(m_title);

    auto* body = new QHBoxLayout;
    auto* settings = new QVBoxLayout;
    auto* scroll = new QScrollArea(this);
    m_scroll = scroll;
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    m_form = new QWidget(scroll);
    m_formLayout = new QFormLayout(m_form);
    m_formLayout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    scroll->setWidget(m_form);
    settings->addWidget(scroll, 1);
    m_allSettings = new QCheckBox(lc(QStringLiteral("scanner.allSettings")), this);
    connect(m_allSettings, &QCheckBox::toggled, this, [this] {
        const QList<ScanOption> options = m_options;
        m_signature.clear();
        rebuild(options);
    });
    settings->addWidget(m_allSettings);

    m_fileControls = new QWidget(this);
    auto* file = new QFormLayout(m_fileControls);
    file->setContentsMargins(0, 0, 0, 0);
    m_fileType = new QComboBox(m_fileControls);
    m_fileType->addItem(QStringLiteral("PNG"), QStringLiteral("png"));
    m_fileType->addItem(QStringLiteral("JPEG"), QStringLiteral("jpg"));
    file->addRow(lc(QStringLiteral("scanner.fileType")), m_fileType);
    m_folderButton = new QPushButton(m_fileControls);
    connect(m_folderButton, &QPushButton::clicked, this, [this] {
        const QString chosen = QFileDialog::getExistingDirectory(this, lc(QStringLiteral("scanner.folder")), m_folder);
        if (!chosen.isEmpty())
            setFolder(chosen);
    });
    file->addRow(lc(QStringLiteral("scanner.folder")), m_folderButton);
    setFolder(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    m_fileControls->setVisible(false);
    settings->addWidget(m_fileControls);
    scroll->setMinimumWidth(380);
    body->addLayout(settings, 3);

    if (kind == Kind::Scanner) {
        m_preview = new QLabel(this);
        m_preview->setObjectName(QStringLiteral("scanPreview"));
        m_preview->setAlignment(Qt::AlignCenter);
        m_preview->setMinimumSize(240, 320);
        m_preview->setFrameShape(QFrame::StyledPanel);
        m_preview->setText(lc(QStringLiteral("scanner.noPreview")));
        m_preview->setWordWrap(true);
        body->addWidget(m_preview, 2);
    }
    layout->addLayout(body, 1);

    m_status = new QLabel(this);
    m_status->setWordWrap(true);
    layout->addWidget(m_status);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(lc(QStringLiteral("scanner.stop")), this);
    connect(m_cancel, &QPushButton::clicked, this, &ScanDevicePane::cancelRequested);
    buttons->addWidget(m_cancel);
    if (kind == Kind::Scanner) {
        m_previewButton = new QPushButton(lc(QStringLiteral("scanner.preview")), this);
        connect(m_previewButton, &QPushButton::clicked, this, &ScanDevicePane::previewRequested);
        buttons->addWidget(m_previewButton);
    }
    m_scan = new QPushButton(
        lc(kind == Kind::Scanner ? QStringLiteral("scanner.scan") : QStringLiteral("scanner.importPicture")), this);
    m_scan->setDefault(true);
    connect(m_scan, &QPushButton::clicked, this, &ScanDevicePane::scanRequested);
    buttons->addWidget(m_scan);
    layout->addLayout(buttons);
    setBusy(false);
}

void ScanDevicePane::setDevice(const ScanDevice& device)
{
    m_title->setText(device.displayName());
    m_title->setToolTip(device.name);
}

void ScanDevicePane::clear()
{
    m_title->clear();
    m_options.clear();
    m_signature.clear();
    rebuild({});
    setPreview({});
    setStatus({});
}

QString ScanDevicePane::signature(const QList<ScanOption>& options)
{
    QString text;
    for (const ScanOption& option : options)
        text += option.name + QLatin1Char('|') + QString::number(int(option.type)) + QLatin1Char('|')
                + QString::number(option.isOffered()) + QString::number(option.minimum)
                + QString::number(option.maximum) + option.strings.join(QLatin1Char(','))
                + QString::number(option.numbers.size()) + QLatin1Char(';');
    return text;
}

void ScanDevicePane::setOptions(const QList<ScanOption>& options)
{
    const QString shape = signature(options);
    m_options = options;
    if (shape != m_signature) {
        m_signature = shape;
        rebuild(options);
        return;
    }
    for (const ScanOption& option : options)
        if (QWidget* editor = m_editors.value(option.name))
            showValue(editor, option);
}

void ScanDevicePane::rebuild(const QList<ScanOption>& options)
{
    // Old editors go later: one of them may be the sender of the edit that led here.
    while (m_formLayout->rowCount() > 0) {
        const QFormLayout::TakeRowResult row = m_formLayout->takeRow(0);
        for (QLayoutItem* item : {row.labelItem, row.fieldItem})
            if (item) {
                if (QWidget* widget = item->widget()) {
                    widget->hide();
                    widget->deleteLater();
                }
                delete item;
            }
    }
    m_editors.clear();
    m_scroll->verticalScrollBar()->setValue(0);
    QString group;
    bool groupShown = false;
    for (const ScanOption& option : options) {
        if (option.type == ScanOption::Type::Group) {
            group = option.title;
            groupShown = false;
            continue;
        }
        if (!option.isOffered() || option.name.isEmpty() || (option.advanced && !m_allSettings->isChecked()))
            continue;
        if (!groupShown && !group.isEmpty()) {
            auto* header = new QLabel(group, m_form);
            QFont font = header->font();
            font.setBold(true);
            header->setFont(font);
            m_formLayout->addRow(header);
            groupShown = true;
        }
        QWidget* editor = makeEditor(option);
        editor->setObjectName(option.name);
        editor->setToolTip(option.description);
        showValue(editor, option);
        m_editors.insert(option.name, editor);
        if (option.type == ScanOption::Type::Bool)
            m_formLayout->addRow(QString(), editor);
        else
            m_formLayout->addRow(option.title, editor);
    }
    // Rows added to a form already on screen are shown at once, not only at its next showing.
    for (int i = 0; i < m_formLayout->count(); ++i)
        if (QWidget* widget = m_formLayout->itemAt(i)->widget())
            widget->setVisible(true);
}

QWidget* ScanDevicePane::makeEditor(const ScanOption& option)
{
    const QString name = option.name;
    if (option.type == ScanOption::Type::Bool) {
        auto* box = new QCheckBox(option.title, m_form);
        connect(box, &QCheckBox::toggled, this, [this, name](bool on) { emit optionEdited(name, on); });
        return box;
    }
    if (option.constraint == ScanOption::Constraint::Strings || option.constraint == ScanOption::Constraint::Numbers) {
        auto* box = new QComboBox(m_form);
        // Long entries of a list do not widen the pane.
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(12);
        if (option.constraint == ScanOption::Constraint::Strings)
            for (const QString& text : option.strings)
                box->addItem(text, text);
        else
            for (double number : option.numbers)
                box->addItem(numberText(number, option.type) + unitSuffix(option.unit), number);
        connect(box, &QComboBox::activated, this,
                [this, name, box](int index) { emit optionEdited(name, box->itemData(index)); });
        return box;
    }
    if (option.type == ScanOption::Type::String) {
        auto* line = new QLineEdit(m_form);
        connect(line, &QLineEdit::editingFinished, this, [this, name, line] {
            if (line->isModified()) {
                line->setModified(false);
                emit optionEdited(name, line->text());
            }
        });
        return line;
    }
    const bool ranged = option.constraint == ScanOption::Constraint::Range;
    if (option.type == ScanOption::Type::Int) {
        auto* box = new QSpinBox(m_form);
        box->setRange(ranged ? int(option.minimum) : std::numeric_limits<int>::min(),
                      ranged ? int(option.maximum) : std::numeric_limits<int>::max());
        if (ranged && option.quantum > 0)
            box->setSingleStep(int(option.quantum));
        box->setSuffix(unitSuffix(option.unit));
        box->setKeyboardTracking(false);
        connect(box, &QSpinBox::valueChanged, this, [this, name](int value) { emit optionEdited(name, value); });
        return box;
    }
    auto* box = new QDoubleSpinBox(m_form);
    box->setDecimals(2);
    box->setRange(ranged ? option.minimum : -1e9, ranged ? option.maximum : 1e9);
    if (ranged && option.quantum > 0)
        box->setSingleStep(option.quantum);
    box->setSuffix(unitSuffix(option.unit));
    box->setKeyboardTracking(false);
    connect(box, &QDoubleSpinBox::valueChanged, this, [this, name](double value) { emit optionEdited(name, value); });
    return box;
}

void ScanDevicePane::showValue(QWidget* editor, const ScanOption& option)
{
    const QSignalBlocker block(editor);
    editor->setEnabled(option.isOffered());
    if (auto* box = qobject_cast<QCheckBox*>(editor))
        box->setChecked(option.value.toBool());
    else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        int index = -1;
        for (int i = 0; i < combo->count() && index < 0; ++i)
            if (option.constraint == ScanOption::Constraint::Strings
                    ? combo->itemData(i).toString() == option.value.toString()
                    : combo->itemData(i).toDouble() == option.value.toDouble())
                index = i;
        combo->setCurrentIndex(index);
    } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        if (!line->hasFocus())
            line->setText(option.value.toString());
    } else if (auto* spin = qobject_cast<QSpinBox*>(editor))
        spin->setValue(int(std::lround(option.value.toDouble())));
    else if (auto* number = qobject_cast<QDoubleSpinBox*>(editor))
        number->setValue(option.value.toDouble());
}

void ScanDevicePane::setBusy(bool busy)
{
    m_cancel->setEnabled(busy);
    m_scan->setEnabled(!busy);
    if (m_previewButton)
        m_previewButton->setEnabled(!busy);
    m_form->setEnabled(!busy);
    m_fileControls->setEnabled(!busy);
}

void ScanDevicePane::setStatus(const QString& text)
{
    m_status->setText(text);
}

void ScanDevicePane::setPreview(const QImage& page)
{
    m_previewImage = page;
    if (!m_preview)
        return;
    if (page.isNull()) {
        m_preview->setPixmap({});
        m_preview->setText(lc(QStringLiteral("scanner.noPreview")));
        return;
    }
    const QSize room = m_preview->size().shrunkBy({4, 4, 4, 4});
    m_preview->setPixmap(
        QPixmap::fromImage(page.scaled(room.expandedTo({40, 40}), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void ScanDevicePane::setFileMode(bool on)
{
    m_fileControls->setVisible(on && m_kind == Kind::Scanner);
}

QString ScanDevicePane::fileType() const
{
    return m_fileType->currentData().toString();
}

void ScanDevicePane::setFolder(const QString& folder)
{
    m_folder = folder;
    m_folderButton->setText(folder.isEmpty() ? lc(QStringLiteral("scanner.chooseFolder")) : folder);
}
