#include "detail/QYInfoGross.h"

#include "detail/AmountRules.h"
#include "detail/PaneBinding.h"
#include "foundation/Localization.h"
#include "kit/QYPopUpButton.h"
#include "kit/QYTextField.h"
#include "library/QYTabrinoLibrary.h"
#include "model/AttributeKeys.h"
#include "model/DocumentSchema.h"
#include "model/ModelUtilities.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

const QString kAmount = QStringLiteral("QYAmountTransformer");
// The right part of the gross field that holds the currency pop-up (its code and arrow).
constexpr int kCurrencyWidth = 64;

} // namespace

void QYInfoGross::buildView(QWidget* view)
{
    QVBoxLayout* layout = paneLayout(view, {});
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(2);
    grid->addWidget(titleLabel(lc(QStringLiteral("Gross")), view), 0, 0);
    grid->addWidget(titleLabel(lc(QStringLiteral("Net")), view), 0, 1);
    m_gross = new QYTextField(view);
    m_gross->setValueTransformerName(kAmount);
    m_gross->setResponderDelegate(this);
    m_gross->setProperty("tag", 4);
    m_gross->setAlignment(Qt::AlignRight);
    // The right part of the field belongs to the currency, chosen where it is shown.
    m_gross->setTextMargins(0, 0, kCurrencyWidth, 0);
    m_currency = new QYPopUpButton(m_gross);
    m_currency->setObjectName(QStringLiteral("QYInfoGrossCurrencyButton"));
    m_currency->setFrame(false);
    m_currency->setCursor(Qt::ArrowCursor);
    m_gross->installEventFilter(this);
    m_net = new QYTextField(view);
    m_net->setValueTransformerName(kAmount);
    m_net->setReadOnly(true);
    m_net->setAlignment(Qt::AlignRight);
    grid->addWidget(m_gross, 1, 0);
    grid->addWidget(m_net, 1, 1);
    layout->addLayout(grid);

    m_amountRow = new QWidget(view);
    auto* row = new QHBoxLayout(m_amountRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(titleLabel(lc(QStringLiteral("Amount")), m_amountRow));
    m_amount = new QYTextField(m_amountRow);
    m_amount->setValueTransformerName(kAmount);
    m_amount->setResponderDelegate(this);
    m_amount->setProperty("tag", 5);
    m_amount->setAlignment(Qt::AlignRight);
    row->addWidget(m_amount, 1);
    layout->addWidget(m_amountRow);
    layout->addStretch(1);

    m_grossBinding = new PaneBinding(*this, m_gross, attr::gross, kAmount);
    m_netBinding = new PaneBinding(
        *this, m_net, {attr::gross, attr::tax}, [](const DocumentSchema& d) { return model::toVariant(d.net()); }, {},
        kAmount);
    m_amountBinding = new PaneBinding(*this, m_amount, attr::amount, kAmount);
    connect(m_amount, &QLineEdit::editingFinished, this, &QYInfoGross::doSetAmount);
    connect(m_currency, &QComboBox::activated, this, [this](int index) {
        if (!m_showingCurrency && document()) {
            document()->setZqCurrencyCode(m_currency->itemData(index).toString());
            saveEdit();
        }
    });
    setHighlightField(attr::gross, m_gross);
    view->setFixedHeight(AmountRules::paneHeight(true));
}

void QYInfoGross::documentChanged()
{
    m_grossBinding->attach();
    m_netBinding->attach();
    m_amountBinding->attach();
    showCurrency();
    updateHeight();
    observe({attr::currencyCode}, [this] {
        showCurrency();
        updateHeight();
    });
}

bool QYInfoGross::defaultCurrency() const
{
    return document() && document()->isDefaultCurrency();
}

void QYInfoGross::doSetAmount()
{
    if (document())
        AmountRules::applyConvertedAmount(*document());
    saveEdit();
}

void QYInfoGross::updateHeight()
{
    const bool isDefault = defaultCurrency();
    m_amountRow->setVisible(!isDefault);
    view()->setFixedHeight(AmountRules::paneHeight(isDefault));
}

void QYInfoGross::showCurrency()
{
    m_showingCurrency = true;
    m_currency->clear();
    const QString code = document() ? document()->stringValue(attr::currencyCode) : QString();
    QStringList codes;
    if (const auto lib = library())
        for (const QVariant& entry : lib->supportedCurrencies()) {
            const QString name = entry.toMap().value(QStringLiteral("name")).toString();
            if (!name.isEmpty() && name != QStringLiteral("---") && !codes.contains(name))
                codes << name;
        }
    if (!code.isEmpty() && !codes.contains(code))
        codes.prepend(code);
    for (const QString& c : codes)
        m_currency->addItem(c, c);
    m_currency->setCurrentIndex(m_currency->findData(code));
    m_showingCurrency = false;
    placeCurrency();
}

void QYInfoGross::placeCurrency()
{
    m_currency->setGeometry(m_gross->width() - kCurrencyWidth, 0, kCurrencyWidth, m_gross->height());
}

bool QYInfoGross::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_gross && event->type() == QEvent::Resize)
        placeCurrency();
    return PropertyPane::eventFilter(watched, event);
}
