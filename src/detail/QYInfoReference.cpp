#include "detail/QYInfoReference.h"

#include "kit/Localize.h"
#include "kit/QYTextField.h"
#include "library/QYTabrinoLibrary.h"

QYInfoReference::QYInfoReference(QObject* parent)
    : TextFieldPane(QStringLiteral("reference"), QStringLiteral("Reference"), 1, parent)
{
}

void QYInfoReference::documentChanged()
{
    // Renewed for every document, so that it follows the counter as documents are confirmed.
    const auto lib = library();
    const QString next = lib ? lib->nextReferenceNumber() : QString();
    QString format = zqLocalized(QStringLiteral("%@ (will be set on confirm)"));
    textField()->setPlaceholderText(format.replace(QStringLiteral("%@"), QStringLiteral("%1")).arg(next));
    TextFieldPane::documentChanged();
}
