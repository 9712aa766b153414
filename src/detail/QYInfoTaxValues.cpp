#include "detail/QYInfoTaxValues.h"

#include "detail/PaneBinding.h"
#include "foundation/Localization.h"
#include "foundation/MainThread.h"
#include "foundation/MuraLogger.h"
#include "foundation/QYAmountTransformer.h"
#include "foundation/SoftAssert.h"
#include "kit/QYTextField.h"
#include "kit/WindowEditing.h"
#include "model/AttributeKeys.h"
#include "model/DocumentSchema.h"
#include "model/SettingsSchema.h"
#include "model/TaxRate.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kAmount = QStringLiteral("QYAmountTransformer");

} // namespace

QYInfoTaxValues::~QYInfoTaxValues() = default;

void QYInfoTaxValues::buildView(QWidget* view)
{
    QVBoxLayout* layout = paneLayout(view, lc(QStringLiteral("Tax")));
    m_rows = new QWidget(view);
    m_rows->setObjectName(QStringLiteral("valueContainer"));
    auto* rows = new QVBoxLayout(m_rows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    layout->addWidget(m_rows);
    auto* sum = new QHBoxLayout;
    m_sumLabel = new QLabel(lc(QStringLiteral("Total Tax")), view);
    m_total = new QYTextField(view);
    m_total->setValueTransformerName(kAmount);
    m_total->setReadOnly(true);
    m_total->setAlignment(Qt::AlignRight);
    sum->addWidget(m_sumLabel);
    sum->addWidget(m_total, 1);
    layout->addLayout(sum);
    layout->addStretch(1);
    m_totalBinding = new PaneBinding(*this, m_total, attr::tax, kAmount);
    setHighlightField(attr::tax, m_total);
}

QList<Decimal> QYInfoTaxValues::shownRates() const
{
    const SettingsSchema* settings = shared();
    QList<Decimal> rates = settings ? settings->zqTaxRatesList() : QList<Decimal>();
    // A rate taken off the library's list keeps its row where the document carries tax at it.
    if (const DocumentSchema* shown = document())
        for (const Decimal& rate : shown->zqTaxDetailRates())
            if (!rates.contains(rate))
                rates << rate;
    std::sort(rates.begin(), rates.end());
    return rates;
}

void QYInfoTaxValues::removeRows()
{
    for (QWidget* row : rowViews())
        delete row;
    m_fields.clear();
    m_currencies.clear();
}

QList<QWidget*> QYInfoTaxValues::rowViews() const
{
    return m_rows->findChildren<QWidget*>(QStringLiteral("taxRow"), Qt::FindDirectChildrenOnly);
}

QYTextField* QYInfoTaxValues::rowField(int row) const
{
    return row >= 0 && row < m_fields.size() ? m_fields[row] : nullptr;
}

void QYInfoTaxValues::documentChanged()
{
    removeRows();
    m_values.reset();
    m_totalBinding->attach();
    if (!document())
        return;
    m_values = std::make_unique<TaxValues>(shownRates());
    handleUpdateTaxes();
    m_sumLabel->setVisible(!m_values->rates().isEmpty());
    view()->setFixedHeight(m_values->paneHeight(kRowHeight));
    const QString currency = document()->stringValue(attr::currencyCode);
    for (qsizetype i = 0; i < m_values->rowCount(); ++i) {
        auto* row = new QWidget(m_rows);
        row->setObjectName(QStringLiteral("taxRow"));
        row->setFixedHeight(kRowHeight);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 1, 0, 1);
        // The rate as the settings show it: in the user's number format.
        auto* button =
            new QPushButton(QStringLiteral("%1 %").arg(TaxRate::displayString(m_values->rates()[i].toDouble())), row);
        button->setProperty("tag", static_cast<int>(i) + 1);
        button->setCursor(Qt::ArrowCursor);
        button->setFixedWidth(64);
        auto* field = new QYTextField(row);
        field->setValueTransformerName(kAmount);
        field->setResponderDelegate(this);
        field->setAlignment(Qt::AlignRight);
        field->setProperty(PaneBinding::kKeyPathProperty, attr::tax);
        auto* code = new QLabel(currency, row);
        code->setFixedWidth(40);
        line->addWidget(button);
        line->addWidget(field, 1);
        line->addWidget(code);
        static_cast<QVBoxLayout*>(m_rows->layout())->addWidget(row);
        m_fields << field;
        m_currencies << code;
        const int index = static_cast<int>(i);
        connect(button, &QPushButton::clicked, this, [this, index] { doQuickSet(index); });
        connect(field, &QLineEdit::editingFinished, this, [this, index, field] {
            if (!m_values || m_showing)
                return;
            const QVariant amount = QYAmountTransformer().reverseTransformedValue(field->text());
            m_values->setLocalTax(index, amount.isValid() && !amount.isNull()
                                             ? std::optional<Decimal>(amount.value<Decimal>())
                                             : std::nullopt);
            doRefreshTaxes();
            saveEdit();
        });
    }
    handleUpdateTaxes();
    observe({attr::tax, attr::taxDetailsJson}, [this] { handleUpdateTaxes(); });
    observe({attr::currencyCode}, [this] {
        for (QLabel* code : m_currencies)
            code->setText(document() ? document()->stringValue(attr::currencyCode) : QString());
    });
}

void QYInfoTaxValues::handleUpdateTaxes()
{
    SOFT_ASSERT(isMainThread(), QStringLiteral("Code running outside of main thread."));
    if (!m_values || !document() || m_writing)
        return;
    m_values->refresh(*document());
    m_showing = true;
    for (int i = 0; i < m_fields.size(); ++i) {
        const std::optional<Decimal> amount = m_values->localTax(i);
        m_fields[i]->setText(amount ? QYAmountTransformer().transformedValue(QVariant::fromValue(*amount)).toString()
                                    : QString());
    }
    m_showing = false;
}

void QYInfoTaxValues::doRefreshTaxes()
{
    if (!m_values || !document())
        return;
    for (int i = 0; i < m_values->rowCount(); ++i)
        MuraLogger::verbose(QStringLiteral("%1 %2 %3")
                                .arg(m_values->rates()[i].toString(), TaxValues::rowKey(m_values->rates()[i]),
                                     m_values->localTax(i) ? m_values->localTax(i)->toString() : QStringLiteral("-")));
    m_writing = true;
    m_values->writeInto(*document());
    m_writing = false;
    handleUpdateTaxes();
}

void QYInfoTaxValues::doQuickSet(int row)
{
    if (!m_values || !document())
        return;
    forceEndEditing(view());
    m_writing = true;
    m_values->quickSet(*document(), row);
    m_writing = false;
    handleUpdateTaxes();
    saveEdit();
}
