#include "detail/QYInfoBank.h"

#include "detail/PaymentPane.h"

#include "foundation/Localization.h"

#include <QVBoxLayout>

QYInfoBank::QYInfoBank(QString scriptsFolder, QObject* parent)
    : PropertyPane(parent), m_scriptsFolder(std::move(scriptsFolder))
{
}

void QYInfoBank::buildView(QWidget* view)
{
    QVBoxLayout* layout = paneLayout(view, lc(QStringLiteral("IBAN")));
    m_pane = new PaymentPane(m_scriptsFolder, PaymentDialogs::standard(), view);
    layout->addWidget(m_pane);
}

void QYInfoBank::documentChanged()
{
    m_pane->setRecord(document());
}
