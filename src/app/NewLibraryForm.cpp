#include "app/NewLibraryForm.h"

#include "app/CurrencyChoices.h"

#include "kit/FlowLayout.h"
#include "kit/NamedImage.h"

#include "library/LibraryCurrencies.h"

#include "foundation/Localization.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A chip: rounded, lightly filled with the text colour at low opacity, so that it works on light
// and dark palettes alike.
QWidget* makeCapsule(QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("chip"));
    box->setAttribute(Qt::WA_StyledBackground);
    QColor fill = box->palette().color(QPalette::WindowText);
    fill.setAlphaF(0.16f);
    box->setStyleSheet(QStringLiteral("#chip { background: rgba(%1,%2,%3,%4); border-radius: 11px; }")
                           .arg(fill.red())
                           .arg(fill.green())
                           .arg(fill.blue())
                           .arg(fill.alphaF()));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(8, 3, 8, 3);
    row->setSpacing(4);
    return box;
}

QToolButton* plainButton(const QString& themeIcon, const QString& fallbackText, const QString& text, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    // Without an icon theme (a bare X session) the button shows a plain sign.
    if (const QIcon icon = namedImage(themeIcon); !icon.isNull())
        button->setIcon(icon);
    else
        button->setText(fallbackText);
    button->setToolTip(text);
    button->setAccessibleName(text);
    return button;
}

} // namespace

NewLibraryForm::NewLibraryForm(QWidget* parent, StateCreate state) : QWidget(parent), m_model(std::move(state))
{
    auto* outer = new QVBoxLayout(this);
    auto* group = new QGroupBox(lc(QStringLiteral("new.dialogExtensionTitle")), this);
    group->setAlignment(Qt::AlignHCenter);
    outer->addWidget(group);
    auto* form = new QFormLayout(group);

    m_currency = new QComboBox(group);
    m_currency->setAccessibleName(lc(QStringLiteral("s.currencyLabel")));
    // The currencies in use first, each with its name; the withdrawn ones after a separator.
    const CurrencyChoices::Split codes = CurrencyChoices::split(LibraryCurrencies::currencyCodeTable());
    const QString language = QLocale().name();
    for (const QString& code : codes.current)
        m_currency->addItem(CurrencyChoices::label(code, language), code);
    m_currency->insertSeparator(m_currency->count());
    for (const QString& code : codes.withdrawn)
        m_currency->addItem(CurrencyChoices::label(code, language), code);
    const int index = m_currency->findData(m_model.currency());
    // A locale currency without an entry stays the choice until the user picks one.
    m_currency->setCurrentIndex(index);
    if (index < 0)
        m_currency->setPlaceholderText(m_model.currency());
    connect(m_currency, &QComboBox::activated, this,
            [this](int i) { m_model.setCurrency(m_currency->itemData(i).toString()); });
    form->addRow(lc(QStringLiteral("s.currencyLabel")), m_currency);

    m_chipArea = new QWidget(group);
    m_flow = new FlowLayout(m_chipArea);
    form->addRow(lc(QStringLiteral("s.taxRatesLabel")), m_chipArea);

    m_addBox = makeCapsule(m_chipArea);
    m_addBox->layout()->setContentsMargins(8, 0, 8, 4);
    m_addField = new QLineEdit(m_addBox);
    m_addField->setFrame(false);
    m_addField->setPlaceholderText(lc(QStringLiteral("s.taxRatesPlaceholder")));
    // Wide enough for its hint in every language, and for a rate.
    const int hint = m_addField->fontMetrics().horizontalAdvance(m_addField->placeholderText()) + 16;
    m_addField->setMinimumWidth(std::max(hint, 90));
    m_addField->setMaximumWidth(std::max(hint, 90));
    m_addField->setStyleSheet(QStringLiteral("background: transparent;"));
    m_addBox->layout()->addWidget(m_addField);
    auto* add =
        plainButton(QStringLiteral("list-add"), QStringLiteral("+"), lc(QStringLiteral("s.taxRatesAdd")), m_addBox);
    m_addBox->layout()->addWidget(add);
    connect(m_addField, &QLineEdit::textChanged, this, [this](const QString& text) { m_model.setNewTaxRate(text); });
    // Enter with a rate typed adds it; a line edit passes the key on, which would press the
    // dialog's default button and create the library without the rate.
    m_addField->installEventFilter(this);
    connect(add, &QToolButton::clicked, this, [this] { addRate(); });
    rebuildChips();
}

bool NewLibraryForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_addField && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !m_addField->text().trimmed().isEmpty()) {
            addRate();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void NewLibraryForm::addRate()
{
    if (!m_model.addTaxRate())
        return;
    m_addField->clear();
    rebuildChips();
}

QStringList NewLibraryForm::chipTexts() const
{
    QStringList texts;
    for (const QString& key : m_model.chipKeys())
        texts << m_model.chipText(key);
    return texts;
}

void NewLibraryForm::rebuildChips()
{
    while (QLayoutItem* item = m_flow->takeAt(0)) {
        if (item->widget() && item->widget() != m_addBox) {
            item->widget()->hide();
            item->widget()->deleteLater();
        }
        delete item;
    }
    for (const QString& key : m_model.chipKeys()) {
        QWidget* chip = makeCapsule(m_chipArea);
        chip->layout()->addWidget(new QLabel(m_model.chipText(key), chip));
        auto* remove = plainButton(QStringLiteral("window-close"), QStringLiteral("\u00d7"),
                                   lc(QStringLiteral("s.taxRatesRemove")), chip);
        chip->layout()->addWidget(remove);
        connect(remove, &QToolButton::clicked, this, [this, key] {
            m_model.removeRate(key);
            rebuildChips();
        });
        m_flow->addWidget(chip);
    }
    m_flow->addWidget(m_addBox);
    m_chipArea->updateGeometry();
}
