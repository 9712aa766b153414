#include "detail/QYInfoReference.h"

#include "foundation/Localization.h"
#include "kit/QYTextField.h"
#include "library/QYTabrinoLibrary.h"
#include "model/AttributeKeys.h"

QYInfoReference::QYInfoReference(QObject* parent)
    : TextFieldPane(attr::name, lc(QStringLiteral("Reference")), 1, parent)
{
}

void QYInfoReference::documentChanged()
{
    // Renewed for every document, so that it follows the counter as documents are confirmed.
    const auto lib = library();
    const QString next = lib ? lib->nextReferenceNumber() : QString();
    QString format = lc(QStringLiteral("%@ (will be set on confirm)"));
    textField()->setPlaceholderText(format.replace(QStringLiteral("%@"), QStringLiteral("%1")).arg(next));
    TextFieldPane::documentChanged();
}
